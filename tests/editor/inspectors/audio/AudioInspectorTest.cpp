// The Audio tab over a real editor session: which sections and rows show, what each control writes
// into the project (and the saved package), when an edit becomes an undo step, the single-piece
// level rules, fades, piece cuts and removals, and voice ducking.
#include "editor/inspectors/audio/AudioInspector.h"
#include "editor/inspectors/audio/AudioInspectorRules.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "platform/audio/AudioOutput.h"

#include "AudioInspectorFixture.h"

namespace pal {
namespace {

using testing::audioPiece;
using testing::audioTrack;
using Slot = EditorSelection::Slot;
using Kind = AudioTrackKind;

class AudioInspectorTest : public testing::InspectorSessionFixture {
protected:
    AudioInspector& inspect(RecordingProject project)
    {
        open(std::move(project));
        output = AudioOutput::create(AudioOutput::Backend::nullManual);
        panel = std::make_unique<AudioInspector>(session->context(), AudioLibraryItem::all(), *output);
        panel->resize(320, 1200);
        return *panel;
    }
    void select(const AudioTrack& track, std::optional<Uuid> clip = std::nullopt)
    {
        selection().setSelected(Slot::audioTrack, track.id);
        selection().setSelected(Slot::audioClip, clip);
    }
    const AudioTrack& trackNamed(const std::string& name)
    {
        const auto found = std::ranges::find(current().audioTracks, name, &AudioTrack::name);
        EXPECT_NE(found, current().audioTracks.end()) << name;
        return *found;
    }
    QStringList rowLabels()
    {
        QStringList labels;
        for (InspectorSectionLabel* label : panel->findChildren<InspectorSectionLabel*>())
            labels << label->text();
        return labels;
    }

    std::unique_ptr<AudioOutput> output;
    std::unique_ptr<AudioInspector> panel;
};

TEST_F(AudioInspectorTest, CapturedTracksAreListedSystemMicrophoneDeviceWhateverTheirOrder)
{
    RecordingProject p = project();
    p.audioTracks = {audioTrack(Kind::microphone, "Microphone"), audioTrack(Kind::device, "Device Audio"),
                     audioTrack(Kind::system, "System Audio"), audioTrack(Kind::microphone, "Second Microphone"),
                     audioTrack(Kind::imported, "Song", {audioPiece(0, 10)})};
    inspect(p);
    EXPECT_EQ(rowLabels(), (QStringList{"SYSTEM AUDIO", "MICROPHONE", "DEVICE AUDIO", "VOICE SENSITIVITY"}));
    EXPECT_EQ(sections(*panel), (QStringList{"Captured Audio", "Your Audio", "Music Library", "Voice Ducking"}));
    // Only the microphone row has the clean-up switches.
    EXPECT_EQ(panel->findChildren<SettingToggle*>().size(), 3u * 2 + 2 + 1);

    // Selecting an added track puts its group first and keeps the captured list after a divider.
    select(trackNamed("Song"), trackNamed("Song").clips[0].id);
    EXPECT_EQ(sections(*panel), (QStringList{"Song", "Captured Audio", "Voice Ducking"}));
}

TEST_F(AudioInspectorTest, WithoutCapturedTracksNeitherTheListNorItsDividerShows)
{
    inspect(project());
    EXPECT_EQ(sections(*panel), (QStringList{"Your Audio", "Music Library", "Voice Ducking"}));
    EXPECT_EQ(panel->findChildren<InspectorSectionDivider*>().size(), 1u);
}

TEST_F(AudioInspectorTest, ARowWritesItsTrackAndTheUndoStepsFollowTheDocument)
{
    RecordingProject p = project();
    AudioTrack system = audioTrack(Kind::system, "System Audio");
    system.volume = 0.004;
    p.audioTracks = {system};
    inspect(p);

    SettingSlider* volume = slider(*panel, "Volume");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->formattedValue(), "0%");
    QPointer<SettingSlider> same = volume;
    move(volume, 0.5);
    move(volume, 0.999);
    EXPECT_EQ(same.data(), slider(*panel, "Volume")) << "a drag keeps its control";
    EXPECT_EQ(volume->formattedValue(), "99%");
    EXPECT_EQ(undoSteps(), 0u);
    emit volume->dragEnded();
    EXPECT_EQ(undoSteps(), 1u) << "releasing the slider closes the step at once";
    EXPECT_DOUBLE_EQ(current().audioTracks[0].volume, 0.999);

    flip(toggle(*panel, "Mute"));
    EXPECT_TRUE(current().audioTracks[0].isMuted);
    EXPECT_EQ(undoSteps(), 1u);
    settle();
    EXPECT_EQ(undoSteps(), 2u);
    flip(toggle(*panel, "Show as Separate Track"));
    EXPECT_FALSE(current().audioTracks[0].isDetached);

    const RecordingProject onDisk = saved();
    EXPECT_DOUBLE_EQ(onDisk.audioTracks[0].volume, 0.999);
    EXPECT_TRUE(onDisk.audioTracks[0].isMuted);
    EXPECT_FALSE(onDisk.audioTracks[0].isDetached);

    document().undo();
    document().undo();
    document().undo();
    EXPECT_EQ(volume->formattedValue(), "0%") << "undo shows in the row";
}

TEST_F(AudioInspectorTest, AMicrophoneWithoutCleanUpSettingsShowsBothOnAndStoresAWholeRecord)
{
    RecordingProject p = project();
    p.audioTracks = {audioTrack(Kind::microphone, "Microphone")};
    inspect(p);
    SettingToggle* normalize = toggle(*panel, "Normalize Voice");
    SettingToggle* noise = toggle(*panel, "Noise Reduction");
    ASSERT_TRUE(normalize && noise);
    EXPECT_TRUE(normalize->isOn());
    EXPECT_TRUE(noise->isOn());
    EXPECT_FALSE(current().audioTracks[0].microphoneEnhancement.has_value()) << "showing writes nothing";

    flip(normalize);
    EXPECT_EQ(current().audioTracks[0].microphoneEnhancement, (MicrophoneEnhancementSettings{false, true}));
    EXPECT_TRUE(noise->isOn());
}

TEST_F(AudioInspectorTest, AOnePieceTrackHasOneLevelKeptByTheTrack)
{
    RecordingProject p = project();
    AudioClip piece = audioPiece(0, 10);
    piece.volume = 0.5;
    piece.isMuted = false;
    AudioTrack song = audioTrack(Kind::imported, "Song", {piece});
    song.volume = 1.0;
    song.isMuted = true;
    p.audioTracks = {song};
    inspect(p);
    select(song, piece.id);

    SettingSlider* volume = slider(*panel, "Volume");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->formattedValue(), "50%");
    EXPECT_EQ(slider(*panel, "Track Volume"), nullptr);
    drag(volume, 0.8);
    EXPECT_DOUBLE_EQ(current().audioTracks[0].volume, 0.8);
    EXPECT_FALSE(current().audioTracks[0].clips[0].volume.has_value());
    EXPECT_EQ(undoSteps(), 1u) << "the two writes of one drag are one step";

    // The track's mute shows even though the piece isn't muted; switching it off unmutes both.
    SettingToggle* mute = toggle(*panel, "Mute");
    ASSERT_NE(mute, nullptr);
    EXPECT_TRUE(mute->isOn());
    AudioTrack withMutedPiece = current().audioTracks[0];
    withMutedPiece.clips[0].isMuted = true;
    document().modify([&](RecordingProject& project) { project.audioTracks[0] = withMutedPiece; });
    flip(mute);
    EXPECT_FALSE(current().audioTracks[0].isMuted);
    EXPECT_FALSE(current().audioTracks[0].clips[0].isMuted);
    EXPECT_FALSE(mute->isOn());

    // With no piece selected the track form shows, without fades.
    selection().setSelected(Slot::audioClip, std::nullopt);
    EXPECT_NE(slider(*panel, "Track Volume"), nullptr);
    EXPECT_NE(toggle(*panel, "Mute Track"), nullptr);
    EXPECT_EQ(slider(*panel, "Fade In"), nullptr);
    EXPECT_FALSE(rowLabels().contains("FADES"));
}

TEST(AudioFadeLimit, IsHalfThePieceBetweenATenthAndFiveSeconds)
{
    const struct {
        double start, end, limit;
    } cases[] = {{0, 0.1, 0.1}, {2, 5, 1.5}, {0, 20, 5.0}, {4, 3, 0.1}, {0, 0.3, 0.15}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(audioinspector::fadeLimit(audioPiece(c.start, c.end)), c.limit) << c.start << "…" << c.end;
}

TEST_F(AudioInspectorTest, FadesLoopAndRoleFollowTheTrack)
{
    RecordingProject p = project();
    AudioClip musicPiece = audioPiece(0, 3);
    musicPiece.fadeIn = 2.5; // longer than the limit: kept as stored
    AudioTrack song = audioTrack(Kind::library, "Song", {musicPiece});
    AudioClip micPiece = audioPiece(0, 20);
    AudioTrack mic = audioTrack(Kind::microphone, "Microphone", {micPiece});
    p.audioTracks = {song, mic};
    inspect(p);

    select(song, musicPiece.id);
    SettingSlider* fadeIn = slider(*panel, "Fade In");
    ASSERT_NE(fadeIn, nullptr);
    EXPECT_DOUBLE_EQ(fadeIn->slider()->range().upper, 1.5) << "half of a 3-second piece";
    EXPECT_DOUBLE_EQ(current().audioTracks[0].clips[0].fadeIn, 2.5);
    drag(slider(*panel, "Fade Out"), 1.0);
    EXPECT_DOUBLE_EQ(current().audioTracks[0].clips[0].fadeOut, 1.0);
    ASSERT_NE(toggle(*panel, "Loop"), nullptr) << "an output-locked track loops";
    flip(toggle(*panel, "Loop"));
    EXPECT_TRUE(current().audioTracks[0].clips[0].loops);
    ASSERT_TRUE(rowLabels().contains("ROLE"));
    auto* role = panel->findChild<SegmentedGlass*>();
    ASSERT_NE(role, nullptr);
    role->chooseOption(1);
    EXPECT_EQ(current().audioTracks[0].role, AudioTrackRole::voice);
    EXPECT_NE(button(*panel, "Remove Audio Track"), nullptr);

    select(mic, micPiece.id);
    EXPECT_EQ(toggle(*panel, "Loop"), nullptr) << "a source-locked track does not";
    EXPECT_FALSE(rowLabels().contains("ROLE"));
    EXPECT_EQ(button(*panel, "Remove Audio Track"), nullptr) << "a captured track belongs to the recording";
}

TEST_F(AudioInspectorTest, RemovingAnAddedTrackClearsTheSelectionAndShowsTheListAgain)
{
    RecordingProject p = project();
    AudioTrack song = audioTrack(Kind::imported, "Song", {audioPiece(0, 10)});
    p.audioTracks = {audioTrack(Kind::system, "System Audio"), song};
    inspect(p);
    select(song, song.clips[0].id);
    button(*panel, "Remove Audio Track")->click();
    EXPECT_EQ(current().audioTracks.size(), 1u);
    EXPECT_EQ(selection().selectedAudioTrackID(), std::nullopt);
    EXPECT_EQ(selection().selectedAudioClipID(), std::nullopt);
    EXPECT_EQ(sections(*panel), (QStringList{"Captured Audio", "Your Audio", "Music Library", "Voice Ducking"}));
    settle();
    document().undo();
    EXPECT_EQ(current().audioTracks.size(), 2u);
}

// Two pieces of one track, the second starting `gap` seconds after the first ends.
struct CutCase {
    const char* name;
    double gap;
    std::function<void(AudioClip& first, AudioClip& second)> change;
    bool enabled;
    QString help;
};

TEST_F(AudioInspectorTest, CutButtonsSayWhetherAndWhyTheCutCanGo)
{
    const QString notContinuous = "These pieces do not contain one continuous stretch of audio";
    const CutCase cases[] = {
        {"touching and continuous", 0, {}, true, "Removes this cut without changing audio playback or piece settings"},
        {"a gap under a millisecond", 0.0005, {}, true, "Removes this cut without changing audio playback or piece settings"},
        {"a gap of two milliseconds", 0.002, {}, false, notContinuous},
        {"the sound jumps", 0, [](AudioClip&, AudioClip& b) { b.sourceStart += 2; }, false, notContinuous},
        {"one muted", 0, [](AudioClip& a, AudioClip&) { a.isMuted = true; }, false,
         "Make both pieces use the same volume, mute, and loop settings before removing the cut"},
        {"a fade at the cut", 0, [](AudioClip& a, AudioClip&) { a.fadeOut = 0.5; }, false,
         "Remove the fade at this cut before joining the pieces"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        AudioClip first = audioPiece(0, 4, 0);
        AudioClip second = audioPiece(4 + c.gap, 9, 4);
        if (c.change)
            c.change(first, second);
        RecordingProject p = project();
        AudioTrack song = audioTrack(Kind::imported, "Song", {first, second});
        p.audioTracks = {song};
        inspect(p);
        select(song, second.id);
        EXPECT_EQ(button(*panel, "Remove Cut After"), nullptr) << "the last piece has nothing after it";
        QAbstractButton* before = button(*panel, "Remove Cut Before");
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(before->isEnabled(), c.enabled);
        EXPECT_EQ(before->toolTip(), c.help);
        before->click();
        EXPECT_EQ(current().audioTracks[0].clips.size(), c.enabled ? 1u : 2u) << "a refused join changes nothing";
        panel.reset();
        session.reset();
    }
}

TEST_F(AudioInspectorTest, JoiningSelectsTheEarlierPieceAndIsOneUndoStepAtOnce)
{
    AudioClip first = audioPiece(0, 4, 0), second = audioPiece(4, 9, 4), third = audioPiece(12, 15, 12);
    RecordingProject p = project();
    AudioTrack song = audioTrack(Kind::imported, "Song", {first, second, third});
    p.audioTracks = {song};
    inspect(p);
    select(song, second.id);
    EXPECT_EQ(sections(*panel), (QStringList{"Song", "Selected Audio Piece", "Voice Ducking"}));
    EXPECT_FALSE(button(*panel, "Remove Cut After")->isEnabled()) << "the third piece starts after a gap";

    button(*panel, "Remove Cut Before")->click();
    ASSERT_EQ(current().audioTracks[0].clips.size(), 2u);
    EXPECT_EQ(current().audioTracks[0].clips[0].id, first.id);
    EXPECT_DOUBLE_EQ(current().audioTracks[0].clips[0].timelineEnd, 9);
    EXPECT_EQ(selection().selectedAudioClipID(), first.id);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(button(*panel, "Remove Cut Before"), nullptr) << "the joined piece is first now";
    document().undo();
    EXPECT_EQ(current().audioTracks[0].clips.size(), 3u);
}

TEST_F(AudioInspectorTest, APieceOfItsOwnKeepsItsLevelAndCanBeDeleted)
{
    AudioClip first = audioPiece(0, 4), second = audioPiece(6, 9, 6);
    RecordingProject p = project();
    AudioTrack song = audioTrack(Kind::imported, "Song", {first, second});
    song.volume = 0.6;
    p.audioTracks = {song};
    inspect(p);
    select(song, first.id);
    SettingSlider* piece = slider(*panel, "Piece Volume");
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->formattedValue(), "60%") << "follows the track until moved";
    drag(piece, 0.3);
    EXPECT_DOUBLE_EQ(*current().audioTracks[0].clips[0].volume, 0.3);
    drag(slider(*panel, "Track Volume"), 0.9);
    EXPECT_EQ(piece->formattedValue(), "30%");
    flip(toggle(*panel, "Mute Piece"));
    EXPECT_TRUE(current().audioTracks[0].clips[0].isMuted);
    EXPECT_FALSE(current().audioTracks[0].isMuted);

    button(*panel, "Delete This Piece")->click();
    ASSERT_EQ(current().audioTracks[0].clips.size(), 1u);
    EXPECT_EQ(current().audioTracks[0].clips[0].id, second.id);
    EXPECT_EQ(selection().selectedAudioClipID(), std::nullopt);
    EXPECT_EQ(selection().selectedAudioTrackID(), song.id);
}

TEST_F(AudioInspectorTest, DuckingHidesItsSettingsWhileOffAndKeepsThem)
{
    RecordingProject p = project();
    p.audioDuckingSettings.reductionDB = -12.5;
    p.audioDuckingSettings.sensitivity = AudioDuckingSensitivity::low;
    inspect(p);
    SettingSlider* reduction = slider(*panel, "Music Reduction");
    ASSERT_NE(reduction, nullptr);
    EXPECT_EQ(reduction->formattedValue(), "-13 dB");
    EXPECT_EQ(reduction->resetButton(), nullptr);

    flip(toggle(*panel, "Duck Music Under Voice"));
    EXPECT_FALSE(current().audioDuckingSettings.isEnabled);
    EXPECT_EQ(slider(*panel, "Music Reduction"), nullptr);
    EXPECT_FALSE(rowLabels().contains("VOICE SENSITIVITY"));
    flip(toggle(*panel, "Duck Music Under Voice"));
    EXPECT_EQ(current().audioDuckingSettings.sensitivity, AudioDuckingSensitivity::low);
    settle();

    auto* sensitivity = panel->findChild<SegmentedGlass*>();
    ASSERT_NE(sensitivity, nullptr);
    EXPECT_EQ(sensitivity->selection(), QVariant("low"));
    sensitivity->chooseOption(2);
    EXPECT_EQ(current().audioDuckingSettings.sensitivity, AudioDuckingSensitivity::high);
    EXPECT_EQ(saved().audioDuckingSettings.sensitivity, AudioDuckingSensitivity::high);
    settle();
    document().undo();
    EXPECT_EQ(current().audioDuckingSettings.sensitivity, AudioDuckingSensitivity::low);
    EXPECT_EQ(sensitivity->selection(), QVariant("low"));
}

} // namespace
} // namespace pal
