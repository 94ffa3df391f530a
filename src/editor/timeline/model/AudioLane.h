#pragma once
// The lane of one audio track: its clips as blocks on the strip, the trim and cut handles on their
// edges, the cut tool, the pieces' menus and the track's media error. Every edit goes through the
// track binding; the end of a gesture and each menu command call onDragEnd, which the timeline wires
// to the document's checkpoint, so that a gesture is one undo step.
//
// On a sourceLocked track clip times are seconds of the recording: a clip is drawn once for every
// run of the Clip track that shows part of it, and handle times are turned into source times before
// they reach the clip. On an outputLocked track clip times are timeline times and blocks can move.

#include "editor/timeline/model/AudioBlock.h"
#include "editor/timeline/model/LaneHandleGesture.h"
#include "editor/timeline/model/LaneHitTest.h"
#include "editor/timeline/model/ClipLane.h"
#include "editor/timeline/model/LaneMedia.h"
#include "editor/timeline/model/LaneTypes.h"
#include "editor/timeline/model/SmartGuides.h"
#include "editor/timeline/model/TimelineGeometry.h"
#include "editor/timeline/model/TimelinePieceMenu.h"
#include "project/AudioTrack.h"
#include "project/TimelineMapper.h"

#include <QPointF>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pal {
class ProjectDocument;
}

namespace pal::timeline {

// The track a lane shows, read and written through these two functions.
struct AudioTrackBinding {
    std::function<AudioTrack()> get;
    std::function<void(AudioTrack)> set;
};

// The document's track with that id. While the track is gone, reads give a placeholder (a new id,
// no clips) and writes are dropped; a write replaces the track and stores the project, leaving the
// undo step to the document's checkpoint.
AudioTrackBinding documentAudioTrackBinding(ProjectDocument& document, const Uuid& trackID);

struct AudioLaneHooks {
    IDSelection selectedTrackID;
    IDSelection selectedClipID;
    std::function<void()> onSelect;         // after the lane made a selection
    std::function<void()> onClearSelection; // before it selects
    std::function<void()> onDragEnd;        // the end of an edit gesture
    std::function<void()> onResetAllCutsAndTrims; // unset: not offered
    std::function<void()> syncAudioTrackPlayers;  // after every change of the track
    std::function<double()> currentTime;          // the playhead
    std::function<const TimelineMapper&()> screenMapper; // the Clip track's mapper
};

struct AudioDisplayPiece {
    struct ID {
        Uuid clipID;
        std::size_t runIndex = 0; // among all runs of the Clip track (gaps counted); 0 on an outputLocked track

        bool operator==(const ID&) const = default;
    };

    ID id;
    AudioClip clip;         // the effective clip, in the track's time base
    AudioClip waveformClip; // the part of the clip this piece plays
    double rangeLower = 0;  // timeline seconds where the block is drawn
    double rangeUpper = 0;
    std::size_t clipIndex = 0; // of `clip` among the effective clips

    bool operator==(const AudioDisplayPiece&) const = default;
};

enum class AudioHandleRole { trimStart, trimEnd, moveCut };

struct AudioLaneHandle {
    double x = 0;
    double initialValue = 0;
    double hitWidth = 0;
    AudioHandleRole role = AudioHandleRole::trimStart;
    std::size_t clipIndex = 0; // the clip trimmed; for a cut, the later clip
    HandleDoubleClick doubleClick = HandleDoubleClick::none;

    bool operator==(const AudioLaneHandle&) const = default;
};

struct AudioLaneBlock {
    AudioDisplayPiece piece;
    ClipBlock::Placement placement;
    std::optional<double> previousEnd;
    std::optional<double> nextStart;
    bool isSelected = false;
    AudioBlock::Badges badges;
};

struct AudioLaneLayout {
    double trackHeight = 0;
    AudioTrack track;
    std::vector<AudioClip> effectiveClips;
    std::vector<AudioLaneBlock> blocks;
    std::vector<AudioLaneHandle> handles;
    std::optional<std::string> error; // the track's media error, shown at the lane's leading edge
};

class AudioLaneController {
public:
    static constexpr double edgeHandleHitWidth = 10.0;
    static constexpr double edgeHandleInset = 5.0;
    static constexpr double cutHandleHitWidth = 22.0;
    static constexpr double splitMarginSeconds = 0.15;

    AudioLaneController(AudioTrackBinding track, AudioLaneHooks hooks);

    void setMedia(std::shared_ptr<const LaneMedia> media);
    void setFrame(const TimelineGeometry& geometry, double trackHeight);
    void setSmartGuides(TimelineSmartGuideContext guides) { m_guides = std::move(guides); }
    void setCutToolActive(bool active) { m_cutToolActive = active; }

    AudioTrack track() const;
    // The file's length: known, or the recording's while it is not.
    double assetDuration() const;
    // How far a clip may reach into its file: the recording's length on a sourceLocked track whose
    // file is within 0.1 s of it, else the file's length.
    double trimExtent() const;
    std::vector<AudioClip> effectiveClips() const;
    // The clip time of a timeline time: itself, or on a sourceLocked track the source time shown
    // there (inside a gap, where the run before it ends).
    double clipTime(double t) const;
    // Where a clip is drawn, its ends in order.
    std::pair<double, double> displayRange(const AudioClip& clip) const;

    std::vector<AudioDisplayPiece> displayPieces() const;
    AudioLaneLayout layout() const;
    LaneHit hitTest(QPointF at, const AudioLaneLayout& layout) const;
    std::optional<LaneCursor> hoverCursor(std::optional<double> x, const AudioLaneLayout& layout) const;

    // The lane's operations (clip positions are among the effective clips).
    void selectClip(const Uuid& clipID);
    void replaceClip(const AudioClip& clip);
    void split(double t);
    void trimStart(std::size_t i, double t);
    void trimEnd(std::size_t i, double t);
    void moveCut(std::size_t previous, std::size_t next, double t);
    void setCutLinked(std::size_t i, bool linked);
    TimelinePieceMenu::Context menuContext(const AudioClip& clip) const;
    TimelinePieceMenuActions menuActions(const AudioClip& clip);
    // The clip grown back as far as its file (or, looping, the timeline) and its neighbours allow.
    AudioClip untrimmedClip(const AudioClip& clip) const;

    // Gestures, as the view forwards them.
    class BlockGesture;
    using HandleGesture = LaneHandleGesture<AudioLaneController, AudioLaneHandle>;
    std::unique_ptr<BlockGesture> pressBlock(std::size_t blockIndex, QPointF at);
    std::unique_ptr<HandleGesture> pressHandle(std::size_t handleIndex, QPointF at);
    void doubleClickHandle(std::size_t handleIndex);
    void clickEmpty();
    void cutToolClick(double x);
    std::optional<TimelinePieceMenuContent> blockMenu(std::size_t blockIndex);
    const TimelineGeometry& geometry() const { return m_geometry; }
    // A handle's drag step (a trim or a cut move) and its end.
    void dragHandle(const AudioLaneHandle& handle, double t);
    void endHandleDrag(const AudioLaneHandle& handle);

private:
    void write(AudioTrack track);
    void written(AudioTrack track); // write and bring the players up to date
    // The track with its effective clips stored (written).
    AudioTrack storingEffectiveClips();
    // c's id when the track has stored clips; else, after storing the effective ones, the first.
    std::optional<Uuid> storedIdentifier(const AudioClip& clip);
    const TimelineMapper& screenMapper() const;
    std::pair<double, double> rangeOf(const AudioClip& clip, bool outputLocked) const;
    std::vector<AudioDisplayPiece> piecesOf(const AudioTrack& track, const std::vector<AudioClip>& clips) const;
    void call(const std::function<void()>& f) const;

    AudioTrackBinding m_track;
    AudioLaneHooks m_hooks;
    std::shared_ptr<const LaneMedia> m_media;
    TimelineGeometry m_geometry;
    double m_trackHeight = 45;
    TimelineSmartGuideContext m_guides;
    bool m_cutToolActive = false;
};

class AudioLaneController::BlockGesture {
public:
    BlockGesture(AudioLaneController& lane, const AudioLaneBlock& block, AudioClip clip, QPointF pressAt);
    LaneFeedback moveTo(QPointF at);
    LaneFeedback finish();

private:
    AudioLaneController& m_lane;
    AudioBlockDrag m_drag;
    std::optional<double> m_previousEnd;
    std::optional<double> m_nextStart;
};

} // namespace pal::timeline
