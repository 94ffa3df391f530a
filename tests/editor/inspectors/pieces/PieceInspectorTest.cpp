// The controls of a selected piece over an open project: which rows show, what they read and what
// they write (clamped, present or removed), the cut buttons and their reasons, the delete buttons
// in the preferred order, and the Pieces tab's own empty state.
#include "editor/screen/EditorScreenFixture.h"
#include "support/ManualScheduler.h"

#include "editor/inspectors/pieces/PieceInspectorControls.h"
#include "editor/inspectors/pieces/SpeedInspector.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace std::chrono_literals;
using testing::EditorScreenFixture;

ClipSegment piece(double sourceStart, double sourceEnd, double timelineStart, double speed = 1.0)
{
    ClipSegment p;
    p.id = Uuid::random();
    p.sourceStart = sourceStart;
    p.sourceEnd = sourceEnd;
    p.timelineStart = timelineStart;
    p.speed = speed;
    return p;
}

AudioTrack captured(AudioTrackKind kind, bool detached = false)
{
    AudioTrack track;
    track.id = Uuid::random();
    track.kind = kind;
    track.isDetached = detached;
    track.mediaPath = "audio.m4a";
    return track;
}

class PieceInspectorTest : public ::testing::Test {
protected:
    void open(RecordingProject project)
    {
        project.trimRange = {0, 6};
        const auto package = fixture.package("Pieces", project, 0);
        session = fixture.session(EditorScreenFixture::loaded(project), package, clock);
        inspector = std::make_unique<SpeedInspector>(session->context());
    }
    RecordingProject threePieces()
    {
        RecordingProject project = EditorScreenFixture::recordingProject(6);
        project.clipSegments = std::vector<ClipSegment>{piece(0, 2, 0), piece(2, 4, 2), piece(4, 6, 4)};
        return project;
    }
    void select(std::size_t index)
    {
        session->selection().setSelected(EditorSelection::Slot::clipPiece, project().clipSegments[index].id);
    }
    const RecordingProject& project() { return session->document().project(); }

    // Lets the controls that were replaced go (they leave once the change that replaced them is done).
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QStringList sliderTitles() const
    {
        settle();
        QStringList titles;
        for (const SettingSlider* slider : inspector->findChildren<SettingSlider*>())
            titles << slider->title();
        return titles;
    }
    SettingSlider* slider(const QString& title) const
    {
        settle();
        for (SettingSlider* s : inspector->findChildren<SettingSlider*>()) {
            if (s->title() == title)
                return s;
        }
        return nullptr;
    }
    QAbstractButton* button(const QString& title) const
    {
        settle();
        for (QAbstractButton* b : inspector->findChildren<QAbstractButton*>()) {
            if (b->text() == title && b->isVisibleTo(inspector.get()))
                return b;
        }
        return nullptr;
    }
    QStringList deleteButtons() const
    {
        settle();
        QStringList titles;
        for (const QAbstractButton* b : inspector->findChildren<QAbstractButton*>()) {
            if (b->text().contains(QStringLiteral("Delete")))
                titles << b->text();
        }
        return titles;
    }
    // The slider moved to a value (as the user's drag leaves it) and let go.
    void drag(SettingSlider& row, double value)
    {
        row.slider()->setValueFromAssistant(value);
        emit row.slider()->dragEnded();
    }

    EditorScreenFixture fixture;
    pal::testing::ManualScheduler clock;
    std::unique_ptr<EditorSession> session;
    std::unique_ptr<SpeedInspector> inspector;
};

TEST_F(PieceInspectorTest, WithoutASelectedPieceTheTabSaysWhatToDo)
{
    open(threePieces());
    ASSERT_EQ(inspector->controls(), nullptr);
    const auto* empty = inspector->findChild<InspectorEmptyState*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->message(), QStringLiteral("Select a Clip piece on the timeline to change its speed or remove it."));
    select(1);
    EXPECT_NE(inspector->controls(), nullptr);
    session->selection().setSelected(EditorSelection::Slot::clipPiece, Uuid::random());
    EXPECT_EQ(inspector->controls(), nullptr) << "a piece that isn't there";
}

TEST_F(PieceInspectorTest, OnlyCapturedSourcesThatFollowTheRecordingGetAVolumeRowInAFixedOrder)
{
    RecordingProject recording = threePieces();
    recording.audioTracks = std::vector<AudioTrack>{captured(AudioTrackKind::microphone)};
    open(recording);
    select(1);
    EXPECT_EQ(sliderTitles(), (QStringList{QStringLiteral("Speed"), QStringLiteral("Microphone Volume")}));
    session->document().modify([](RecordingProject& p) { p.audioTracks.edit()[0].isDetached = true; });
    EXPECT_EQ(sliderTitles(), QStringList{QStringLiteral("Speed")});
    settle();
    EXPECT_EQ(inspector->findChildren<InspectorSectionDivider*>().size(), 2u) << "before the boundaries and the delete";

    session->document().modify([](RecordingProject& p) {
        p.audioTracks = std::vector<AudioTrack>{captured(AudioTrackKind::device), captured(AudioTrackKind::imported),
                                                captured(AudioTrackKind::system)};
    });
    EXPECT_EQ(sliderTitles(), (QStringList{QStringLiteral("Speed"), QStringLiteral("System Audio Volume"),
                                           QStringLiteral("Device Audio Volume")}));
}

TEST_F(PieceInspectorTest, VolumesReadTruncatedAndAreStoredClampedAndPresent)
{
    RecordingProject recording = threePieces();
    recording.audioTracks = std::vector<AudioTrack>{captured(AudioTrackKind::system)};
    open(recording);
    select(1);
    SettingSlider& volume = *slider(QStringLiteral("System Audio Volume"));
    EXPECT_EQ(volume.formattedValue(), QStringLiteral("100%")) << "no stored volume is full volume";
    drag(volume, 0.296);
    EXPECT_EQ(volume.formattedValue(), QStringLiteral("29%"));
    EXPECT_DOUBLE_EQ(*project().clipSegments[1].systemAudioVolume, 0.296);
    EXPECT_EQ(session->document().history().undoEntries().size(), 1u) << "the drag's end is one step";
    // Values beyond the range reach the document only clamped.
    emit volume.valueEdited(1.7);
    EXPECT_DOUBLE_EQ(*project().clipSegments[1].systemAudioVolume, 1.0) << "kept present at full volume";
    emit volume.valueEdited(-0.2);
    EXPECT_DOUBLE_EQ(*project().clipSegments[1].systemAudioVolume, 0.0);
    EXPECT_FALSE(project().clipSegments[0].systemAudioVolume.has_value()) << "only the selected piece";
}

TEST_F(PieceInspectorTest, SpeedReadsWithTwoDigitsAndMovesWhatFollowsThePiece)
{
    RecordingProject recording = threePieces();
    recording.mediaOverlays = std::vector<MediaOverlay>{MediaOverlay{.id = Uuid::random(), .startTime = 5, .duration = 1}};
    open(recording);
    select(0);
    SettingSlider& speed = *slider(QStringLiteral("Speed"));
    EXPECT_EQ(speed.resetButton(), nullptr);
    drag(speed, 1.5);
    EXPECT_EQ(speed.formattedValue(), QStringLiteral("1.5\u00D7"));
    drag(speed, 2.0);
    EXPECT_EQ(speed.formattedValue(), QStringLiteral("2\u00D7"));
    EXPECT_DOUBLE_EQ(project().clipSegments[0].speed, 2.0);
    EXPECT_DOUBLE_EQ(*project().clipSegments[1].timelineStart, 1) << "the later pieces follow the shorter piece";
    EXPECT_DOUBLE_EQ(project().mediaOverlays[0].startTime, 4) << "and so does the timed content after it";
}

TEST_F(PieceInspectorTest, SwitchingHideMouseCursorOffRemovesTheField)
{
    open(threePieces());
    select(1);
    auto* toggle = inspector->findChild<SettingToggle*>(QStringLiteral("pieceHidesCursor"));
    ASSERT_NE(toggle, nullptr);
    emit toggle->isOnEdited(true);
    EXPECT_EQ(project().clipSegments[1].hidesCursor, true);
    emit toggle->isOnEdited(false);
    EXPECT_FALSE(project().clipSegments[1].hidesCursor.has_value());
}

TEST_F(PieceInspectorTest, CutButtonsShowOnTheSidesThatHaveANeighbourAndSayWhyTheyCannotAct)
{
    open(threePieces());
    select(0);
    EXPECT_EQ(button(QStringLiteral("Remove Cut Before")), nullptr);
    ASSERT_NE(button(QStringLiteral("Remove Cut After")), nullptr);
    select(2);
    EXPECT_NE(button(QStringLiteral("Remove Cut Before")), nullptr);
    EXPECT_EQ(button(QStringLiteral("Remove Cut After")), nullptr);

    // Two halves of one split with speeds 1 and 2 can't join; once apart, for another reason.
    session->document().modify([](RecordingProject& p) { p.clipSegments.edit()[1].speed = 2; });
    select(0);
    QAbstractButton* after = button(QStringLiteral("Remove Cut After"));
    EXPECT_FALSE(after->isEnabled());
    EXPECT_EQ(after->toolTip(), QStringLiteral("Make both pieces use compatible speed, crop, and 3D Motion settings "
                                               "before removing the cut"));
    session->document().modify([](RecordingProject& p) {
        auto& pieces = p.clipSegments.edit();
        pieces[1].timelineStart = 3;
        pieces[2].timelineStart = 5;
    });
    after = button(QStringLiteral("Remove Cut After"));
    EXPECT_EQ(after->toolTip(), QStringLiteral("Move the pieces together on the timeline before removing this cut"));

    // Joined pieces: the merged one is selected and the join is one undo step at once.
    session->document().modify([](RecordingProject& p) {
        auto& pieces = p.clipSegments.edit();
        pieces[1].speed = 1;
        pieces[1].timelineStart = 2;
        pieces[2].timelineStart = 4;
    });
    const std::size_t steps = session->document().history().undoEntries().size();
    after = button(QStringLiteral("Remove Cut After"));
    ASSERT_TRUE(after->isEnabled());
    const Uuid first = project().clipSegments[0].id;
    after->click();
    ASSERT_EQ(project().clipSegments.size(), 2u);
    EXPECT_DOUBLE_EQ(project().clipSegments[0].sourceEnd, 4);
    EXPECT_EQ(session->selection().selectedSegmentID(), first);
    EXPECT_EQ(session->document().history().undoEntries().size(), steps + 1);
}

TEST_F(PieceInspectorTest, TheDeleteButtonsComeInThePreferredOrderAndTheLastPieceStays)
{
    open(threePieces());
    ASSERT_TRUE(fixture.appSettings.setSliceDeleteMode(SliceDeleteMode::lift).has_value());
    select(1);
    EXPECT_EQ(deleteButtons(), (QStringList{QStringLiteral("Delete, Leave Gap"), QStringLiteral("Ripple Delete This Piece")}));
    button(QStringLiteral("Delete, Leave Gap"))->click();
    ASSERT_EQ(project().clipSegments.size(), 2u);
    EXPECT_DOUBLE_EQ(*project().clipSegments[1].timelineStart, 4) << "the gap stays";
    EXPECT_FALSE(session->selection().selectedSegmentID().has_value());
    settle();
    EXPECT_EQ(inspector->controls(), nullptr) << "the tab shows its empty state again";
    EXPECT_EQ(session->document().history().undoEntries().size(), 1u);

    select(0);
    button(QStringLiteral("Ripple Delete This Piece"))->click();
    ASSERT_EQ(project().clipSegments.size(), 1u);
    select(0);
    QAbstractButton* last = button(QStringLiteral("Delete, Leave Gap"));
    EXPECT_FALSE(last->isEnabled());
    EXPECT_EQ(last->toolTip(), QStringLiteral("This is the only piece left \u2014 it can't be deleted"));
    EXPECT_EQ(button(QStringLiteral("Remove Cut Before")), nullptr);
}

TEST_F(PieceInspectorTest, KeySoundPiecesShowTheirClickVolumeAndMuteAndOnePlainDelete)
{
    RecordingProject recording = threePieces();
    recording.keySoundSegments = recording.clipSegments;
    open(recording);
    PieceInspectorConfiguration keys;
    keys.segments = &RecordingProject::keySoundSegments;
    keys.sectionTitle = QStringLiteral("Selected Key Sound Piece");
    keys.keySoundBaseVolume = 0.8;
    std::vector<std::string> calls;
    keys.clearSelection = [&] { calls.push_back("clear"); };
    const Uuid id = recording.keySoundSegments[1].id;
    PieceInspectorControls controls(session->document(), id, keys);
    QStringList titles;
    SettingSlider* volume = nullptr;
    for (SettingSlider* s : controls.findChildren<SettingSlider*>()) {
        titles << s->title();
        volume = s;
    }
    EXPECT_EQ(titles, QStringList{QStringLiteral("Volume")});
    EXPECT_EQ(volume->formattedValue(), QStringLiteral("80%"));
    ASSERT_NE(volume->resetButton(), nullptr);
    volume->slider()->setValueFromAssistant(0.5);
    EXPECT_DOUBLE_EQ(*project().keySoundSegments[1].keySoundVolume, 0.5);
    auto* mute = controls.findChild<SettingToggle*>();
    emit mute->isOnEdited(true);
    EXPECT_EQ(project().keySoundSegments[1].keySoundIsMuted, true);
    emit mute->isOnEdited(false);
    EXPECT_FALSE(project().keySoundSegments[1].keySoundIsMuted.has_value());

    QAbstractButton* remove = nullptr;
    for (QAbstractButton* b : controls.findChildren<QAbstractButton*>()) {
        if (b->text() == QStringLiteral("Delete This Piece"))
            remove = b;
    }
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Removes this piece and leaves its time span blank"));
    remove->click();
    EXPECT_EQ(project().keySoundSegments.size(), 2u);
    EXPECT_EQ(calls, std::vector<std::string>{"clear"});
    EXPECT_EQ(session->document().history().undoEntries().size(), 0u) << "left to the checkpoint timer";
    clock.advance(400ms);
    EXPECT_EQ(session->document().history().undoEntries().size(), 1u);
}

} // namespace
} // namespace pal
