// The Keyboard tab over a real editor session: the shortcut labels' settings with their fallbacks
// and clamps, the key-sound pack, its preview heard on a sound output, the key sounds' own track
// with the piece kept selected, and that no write touches the presses the user hid.
#include "editor/inspectors/audio/KeyboardInspector.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "platform/audio/AudioOutput.h"

#include "AudioInspectorFixture.h"

#include <QCoreApplication>
#include <QPointer>

#include <cmath>

namespace pal {
namespace {

using Slot = EditorSelection::Slot;

class KeyboardInspectorTest : public testing::InspectorSessionFixture {
protected:
    KeyboardInspector& inspect(RecordingProject project, AudioOutput::Backend backend = AudioOutput::Backend::nullManual)
    {
        project.keyboardOverlaySettings.hiddenEventIDs = {hiddenPress};
        project.keyboardOverlaySettings.hiddenSignatures = {"⇧⌘S"};
        open(std::move(project), {.keyEvents = true});
        output = AudioOutput::create(backend);
        panel = std::make_unique<KeyboardInspector>(session->context(), *output);
        panel->resize(320, 1200);
        return *panel;
    }
    const KeyboardOverlaySettings& settings() { return current().keyboardOverlaySettings; }
    QStringList notes()
    {
        QStringList texts;
        for (InspectorNote* note : panel->findChildren<InspectorNote*>())
            texts << note->text();
        return texts;
    }
    OptionTileGrid* packs() { return panel->findChild<OptionTileGrid*>(); }
    // The key sounds' switch and level come after the shortcuts' ones of the same title.
    SettingToggle* keySoundTrackSwitch()
    {
        SettingToggle* last = nullptr;
        for (SettingToggle* t : panel->findChildren<SettingToggle*>())
            if (t->titleLabel()->text() == "Show as Separate Track")
                last = t;
        return last;
    }
    SettingSlider* pieceVolume()
    {
        const auto all = panel->findChildren<SettingSlider*>();
        return !all.empty() && all.back()->title() == "Volume" ? all.back() : nullptr;
    }
    void choosePack(KeySoundPack pack) { packs()->tiles()[std::size_t(pack)]->click(); }
    // The loudest sample of the next `seconds` of the output.
    double loudestOver(double seconds)
    {
        std::vector<float> frames(std::size_t(audioOutputSampleRate * seconds) * audioOutputChannels);
        output->pull(frames.data(), frames.size() / audioOutputChannels);
        double loudest = 0;
        for (const float sample : frames)
            loudest = std::max(loudest, double(std::abs(sample)));
        return loudest;
    }

    Uuid hiddenPress = Uuid::random();
    std::unique_ptr<AudioOutput> output;
    std::unique_ptr<KeyboardInspector> panel;
};

TEST_F(KeyboardInspectorTest, LabelSizeShowsClampedAndKeepsTheStoredValueUntilMoved)
{
    RecordingProject p = project();
    p.keyboardOverlaySettings.labelScale = 3.0;
    inspect(p);
    SettingSlider* size = slider(*panel, "Label Size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->formattedValue(), "220%");
    EXPECT_DOUBLE_EQ(settings().labelScale, 3.0);
    drag(size, 1.5);
    EXPECT_DOUBLE_EQ(settings().labelScale, 1.5);
    EXPECT_EQ(undoSteps(), 1u) << "one drag, one step";
    size->resetButton()->click();
    EXPECT_DOUBLE_EQ(settings().labelScale, 1.0);
    EXPECT_EQ(size->formattedValue(), "100%");
}

TEST_F(KeyboardInspectorTest, DurationShowsItsFallbackAndClamp)
{
    const struct {
        std::optional<double> stored;
        const char* shown;
        bool resettable;
    } cases[] = {{std::nullopt, "1.2s", false}, {0.1, "0.3s", true}, {9.0, "5.0s", true}, {2.46, "2.5s", true}};
    for (const auto& c : cases) {
        RecordingProject p = project();
        p.keyboardOverlaySettings.displayDuration = c.stored;
        inspect(p);
        SettingSlider* duration = slider(*panel, "Duration");
        ASSERT_NE(duration, nullptr);
        EXPECT_EQ(duration->formattedValue(), c.shown);
        EXPECT_EQ(settings().displayDuration, c.stored) << "showing writes nothing";
        ASSERT_EQ(duration->resetButton()->isEnabled(), c.resettable) << "shown at the reset value already";
        duration->resetButton()->click();
        EXPECT_EQ(settings().displayDuration, c.resettable ? std::optional(1.2) : c.stored);
        panel.reset();
        session.reset();
    }
}

TEST_F(KeyboardInspectorTest, HidingShortcutsKeepsTheirSettingsAndNoWriteTouchesHiddenPresses)
{
    RecordingProject p = project();
    p.keyboardOverlaySettings.labelScale = 1.4;
    p.keyboardOverlaySettings.showsSingleKeys = true;
    inspect(p);
    flip(toggle(*panel, "Show as Separate Track"));
    EXPECT_EQ(settings().shortcutsIsDetached, true);
    EXPECT_TRUE(current().keySoundSegments.empty()) << "the shortcuts' row makes no piece";
    flip(toggle(*panel, "Show Shortcuts"));
    EXPECT_FALSE(settings().isVisible);
    EXPECT_EQ(slider(*panel, "Label Size"), nullptr);
    EXPECT_EQ(toggle(*panel, "Show Single Keys"), nullptr);
    EXPECT_TRUE(notes().contains("Recorded key presses stay in the project — turn this back on to label them again in "
                                 "the preview and the export."));
    flip(toggle(*panel, "Show Shortcuts"));
    EXPECT_EQ(slider(*panel, "Label Size")->formattedValue(), "140%");
    EXPECT_TRUE(toggle(*panel, "Show Single Keys")->isOn());
    EXPECT_TRUE(toggle(*panel, "Show as Separate Track")->isOn());

    flip(toggle(*panel, "Show Single Keys"));
    choosePack(KeySoundPack::blue);
    drag(slider(*panel, "Volume"), 0.3);
    const RecordingProject onDisk = saved();
    for (const KeyboardOverlaySettings& s : {settings(), onDisk.keyboardOverlaySettings}) {
        EXPECT_EQ(s.hiddenEventIDs, std::set<Uuid>{hiddenPress});
        EXPECT_EQ(s.hiddenSignatures, std::set<std::string>{"⇧⌘S"});
        EXPECT_EQ(s.keySoundPack, KeySoundPack::blue);
        EXPECT_EQ(s.keySoundVolume, 0.3);
        EXPECT_FALSE(s.showsSingleKeys);
    }
}

TEST_F(KeyboardInspectorTest, APackShowsItsPreviewVolumeAndTrackSwitch)
{
    inspect(project());
    ASSERT_NE(packs(), nullptr);
    EXPECT_EQ(packs()->tiles().size(), 18u);
    EXPECT_EQ(packs()->tiles()[8]->option().title, "Black PBT");
    EXPECT_EQ(packs()->selection(), QVariant("none"));
    EXPECT_EQ(button(*panel, "Preview None"), nullptr);
    EXPECT_EQ(slider(*panel, "Volume"), nullptr);
    EXPECT_TRUE(notes().contains("Plays a mechanical key sound for every recorded key press, baked into the export."));
    EXPECT_EQ(panel->findChild<InspectorEmptyState*>(), nullptr);

    choosePack(KeySoundPack::brown);
    EXPECT_EQ(settings().keySoundPack, KeySoundPack::brown);
    EXPECT_NE(button(*panel, "Preview Brown"), nullptr);
    EXPECT_EQ(slider(*panel, "Volume")->formattedValue(), "80%");
    ASSERT_NE(keySoundTrackSwitch(), toggle(*panel, "Show as Separate Track"));
    EXPECT_FALSE(keySoundTrackSwitch()->isOn());

    // "None" is stored as a choice, not by removing the field.
    choosePack(KeySoundPack::none);
    EXPECT_EQ(settings().keySoundPack, KeySoundPack::none);
    EXPECT_EQ(slider(*panel, "Volume"), nullptr);

    RecordingProject stored = project();
    stored.keyboardOverlaySettings.keySoundPack = KeySoundPack::red;
    stored.keyboardOverlaySettings.keySoundVolume = 0.555;
    panel.reset();
    session.reset();
    inspect(stored);
    EXPECT_EQ(slider(*panel, "Volume")->formattedValue(), "55%");
}

TEST_F(KeyboardInspectorTest, EachPreviewPressPlaysOneSoundAndChangesNothing)
{
    RecordingProject p = project();
    p.keyboardOverlaySettings.keySoundPack = KeySoundPack::brown;
    inspect(p);
    const RecordingProject before = current();
    EXPECT_EQ(loudestOver(0.2), 0) << "silent until pressed";
    QAbstractButton* preview = button(*panel, "Preview Brown");
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->isEnabled());
    for (int press = 0; press < 3; ++press) {
        preview->click();
        EXPECT_GT(loudestOver(1.0), 0.01) << "press " << press;
        EXPECT_EQ(loudestOver(0.2), 0) << "the sound ends by itself";
    }
    EXPECT_EQ(current(), before);
    settle();
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(KeyboardInspectorTest, WithoutASoundServerThePreviewIsDisabledAndSaysWhy)
{
    RecordingProject p = project();
    p.keyboardOverlaySettings.keySoundPack = KeySoundPack::topre;
    inspect(p, AudioOutput::Backend::nullRealtime);
    QAbstractButton* preview = button(*panel, "Preview Topre");
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->isEnabled());
    EXPECT_EQ(preview->toolTip(), previewUnavailableText);
    EXPECT_TRUE(notes().contains(previewUnavailableText));
}

TEST_F(KeyboardInspectorTest, TheKeySoundsOwnTrackKeepsOnePieceSelected)
{
    RecordingProject p = project(60);
    p.keyboardOverlaySettings.keySoundPack = KeySoundPack::brown;
    inspect(p);
    const auto [start, end] = panel->keySoundRange();
    EXPECT_DOUBLE_EQ(start, 0);
    EXPECT_DOUBLE_EQ(end, 60);
    EXPECT_EQ(panel->findChild<InspectorEmptyState*>(), nullptr) << "no piece area before the track is on";

    flip(keySoundTrackSwitch());
    ASSERT_EQ(current().keySoundSegments.size(), 1u);
    const ClipSegment piece = current().keySoundSegments[0];
    EXPECT_DOUBLE_EQ(piece.sourceStart, 0);
    EXPECT_DOUBLE_EQ(piece.sourceEnd, 60);
    EXPECT_EQ(piece.timelineStart, 0.0);
    EXPECT_DOUBLE_EQ(piece.speed, 1.0);
    EXPECT_FALSE(piece.keySoundVolume || piece.keySoundIsMuted || piece.cameraStyle || piece.linksStartToPrevious);
    EXPECT_EQ(selection().selectedKeySoundSegmentID(), piece.id);
    EXPECT_TRUE(sections(*panel).contains("Selected Key Sound Piece"));
    settle();
    EXPECT_EQ(undoSteps(), 1u) << "the flag and its piece are one step";

    // The piece's own level, over the pack's volume.
    ASSERT_NE(pieceVolume(), slider(*panel, "Volume"));
    EXPECT_EQ(pieceVolume()->formattedValue(), "80%");
    drag(pieceVolume(), 0.4);
    EXPECT_EQ(current().keySoundSegments[0].keySoundVolume, 0.4);
    EXPECT_EQ(settings().keySoundVolume, std::nullopt);
    flip(toggle(*panel, "Mute"));
    EXPECT_EQ(current().keySoundSegments[0].keySoundIsMuted, true);

    // Choosing "None" hides the area but keeps the pieces; a pack brings them back as they were.
    choosePack(KeySoundPack::none);
    EXPECT_FALSE(sections(*panel).contains("Selected Key Sound Piece"));
    EXPECT_EQ(current().keySoundSegments.size(), 1u);
    choosePack(KeySoundPack::cream);
    EXPECT_TRUE(sections(*panel).contains("Selected Key Sound Piece"));
    EXPECT_EQ(selection().selectedKeySoundSegmentID(), piece.id);

    // Off: every piece and the selection go. On again: a fresh piece without the old mute.
    flip(keySoundTrackSwitch());
    EXPECT_TRUE(current().keySoundSegments.empty());
    EXPECT_EQ(selection().selectedKeySoundSegmentID(), std::nullopt);
    flip(keySoundTrackSwitch());
    ASSERT_EQ(current().keySoundSegments.size(), 1u);
    EXPECT_NE(current().keySoundSegments[0].id, piece.id);
    EXPECT_FALSE(current().keySoundSegments[0].keySoundIsMuted.has_value());

    // Deleting the last piece with nothing selected brings a new one at once.
    selection().setSelected(Slot::keySoundPiece, std::nullopt);
    document().modify([](RecordingProject& project) { project.keySoundSegments = {}; });
    ASSERT_EQ(current().keySoundSegments.size(), 1u);
    EXPECT_EQ(selection().selectedKeySoundSegmentID(), current().keySoundSegments[0].id);
}

TEST_F(KeyboardInspectorTest, TheSelectedPieceGetsTheSharedPieceControlsOverTheKeySoundRange)
{
    RecordingProject p = project(60);
    p.keyboardOverlaySettings.keySoundPack = KeySoundPack::brown;
    p.keyboardOverlaySettings.keySoundIsDetached = true;
    // One stretch cut in two: the cut between them can be removed again.
    ClipSegment first, second;
    first.id = Uuid::random();
    first.sourceStart = 0;
    first.sourceEnd = 25;
    first.timelineStart = 0;
    second.id = Uuid::random();
    second.sourceStart = 25;
    second.sourceEnd = 60;
    second.timelineStart = 25;
    p.keySoundSegments = {first, second};
    inspect(p);
    EXPECT_EQ(selection().selectedKeySoundSegmentID(), std::nullopt) << "two pieces: the timeline chooses";
    selection().setSelected(Slot::keySoundPiece, first.id);

    const QStringList shown = sections(*panel);
    EXPECT_TRUE(shown.contains("Selected Key Sound Piece"));
    EXPECT_TRUE(shown.contains("Piece Boundaries"));
    EXPECT_EQ(slider(*panel, "Speed"), nullptr);
    EXPECT_EQ(toggle(*panel, "Hide Mouse Cursor"), nullptr);
    EXPECT_EQ(button(*panel, "Remove Cut Before"), nullptr) << "nothing before the first piece";

    // A piece without its own level shows the pack's, and follows it while the pack's slider moves.
    QPointer<SettingSlider> packVolume = slider(*panel, "Volume");
    ASSERT_NE(pieceVolume(), packVolume.data());
    EXPECT_EQ(pieceVolume()->formattedValue(), "80%");
    move(packVolume, 0.5);
    ASSERT_FALSE(packVolume.isNull()) << "the pack's slider stays under the pointer";
    // Controls that were replaced go, so the look-ups below find only what shows.
    const auto dropReplaced = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    dropReplaced();
    EXPECT_EQ(pieceVolume()->formattedValue(), "50%");
    emit packVolume->dragEnded();
    EXPECT_FALSE(current().keySoundSegments[0].keySoundVolume.has_value());
    const std::size_t steps = undoSteps();

    // Removing the cut joins the pieces, selects the joined one and is its own undo step.
    QAbstractButton* joinAfter = button(*panel, "Remove Cut After");
    ASSERT_NE(joinAfter, nullptr);
    ASSERT_TRUE(joinAfter->isEnabled()) << joinAfter->toolTip().toStdString();
    joinAfter->click();
    ASSERT_EQ(current().keySoundSegments.size(), 1u);
    EXPECT_DOUBLE_EQ(current().keySoundSegments[0].sourceStart, 0);
    EXPECT_DOUBLE_EQ(current().keySoundSegments[0].sourceEnd, 60);
    EXPECT_EQ(selection().selectedKeySoundSegmentID(), current().keySoundSegments[0].id);
    EXPECT_EQ(undoSteps(), steps + 1);
    dropReplaced();
    QAbstractButton* remove = button(*panel, "Delete This Piece");
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isEnabled()) << "the only piece stays";
}

TEST_F(KeyboardInspectorTest, SeveralPiecesOrAStaleSelectionAreLeftToTheTimeline)
{
    RecordingProject p = project(60);
    p.keyboardOverlaySettings.keySoundPack = KeySoundPack::brown;
    p.keyboardOverlaySettings.keySoundIsDetached = true;
    ClipSegment late;
    late.id = Uuid::random();
    late.sourceStart = 10;
    late.sourceEnd = 20;
    late.timelineStart = 10; // a gap run lies before it
    p.keySoundSegments = {late};
    inspect(p);
    EXPECT_EQ(selection().selectedKeySoundSegmentID(), std::nullopt);
    auto* empty = panel->findChild<InspectorEmptyState*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->message(), "Select a Key Sound piece on the timeline to mute it or change its volume.");

    // A selection naming a piece that is gone shows the empty state and stays.
    const Uuid gone = Uuid::random();
    selection().setSelected(Slot::keySoundPiece, gone);
    document().modify([](RecordingProject& project) { project.keySoundSegments = {}; });
    EXPECT_TRUE(current().keySoundSegments.empty());
    EXPECT_EQ(selection().selectedKeySoundSegmentID(), gone);
    EXPECT_NE(panel->findChild<InspectorEmptyState*>(), nullptr);
}

} // namespace
} // namespace pal
