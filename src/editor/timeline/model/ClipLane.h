#pragma once
// One row of clip pieces (the Clip, Camera or Key Sound row): its blocks, trim and cut handles and
// closable gaps laid out from the project, and every edit the row makes to its piece list through
// the open document. The row keeps nothing of the project: each layout and each edit reads the
// document's current project and the row's mapper for it.
//
// Undo steps follow the gestures: a drag writes the list at every step and commits when it ends, a
// double click or a menu command commits at once, and a cut-tool split leaves the step to the
// document's checkpoint timer.
//
// An empty piece list stands for the row's default pieces; the first edit writes them into the
// project (seeding) before it changes anything, so every edit works on pieces with ids.

#include "editor/timeline/model/LaneHandleGesture.h"
#include "editor/timeline/model/LaneHitTest.h"
#include "editor/timeline/model/CameraGapDisplay.h"
#include "editor/timeline/model/ClipBlock.h"
#include "editor/timeline/model/LaneMedia.h"
#include "editor/timeline/model/LaneTypes.h"
#include "editor/timeline/model/SmartGuides.h"
#include "editor/timeline/model/TimelineGeometry.h"
#include "editor/timeline/model/TimelinePieceMenu.h"
#include "project/ClipSegment.h"
#include "project/CowList.h"
#include "project/RecordingProject.h"
#include "project/TimelineMapper.h"
#include "project/TrimRange.h"

#include <QPointF>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pal {
class ProjectDocument;
}

namespace pal::timeline {

// A track's mapper for a project. The reference stays valid until the next call.
using MapperSource = std::function<const TimelineMapper&(const RecordingProject&)>;

// How the timeline configures one row.
struct ClipLaneRow {
    TimelinePieceMenu::Kind pieceKind = TimelinePieceMenu::Kind::clipPiece;
    CowList<ClipSegment> RecordingProject::*segments = &RecordingProject::clipSegments;
    MapperSource mapper;          // the row's runs, from the same pieces and trim range
    MapperSource screenGapMapper; // when set, blocks show only over source the Clip row shows
    // The pieces an empty list stands for; when unset, one piece over the effective trim range.
    std::function<std::vector<ClipSegment>(const RecordingProject&)> seedSegments;
    // Used instead of the project's trim range by every edit of the row.
    std::function<TrimRange(const RecordingProject&)> trimRangeOverride;
    bool canMove = true;
    bool showsWaveform = false;
    std::shared_ptr<const std::vector<double>> keyTimestamps; // source times of key presses
};

struct ClipLaneHooks {
    IDSelection selectedSegmentID;
    IDSelection otherSelectedSegmentID; // a sibling row's, cleared when this row selects
    std::function<void()> onSelectPiece;
    std::function<void()> onClearSelection;
    std::function<void(double)> onCloseGap;       // unset: the row closes no gaps
    std::function<void()> onResetAllCutsAndTrims; // unset: not offered
    std::function<double()> currentTime;          // the playhead
};

struct ClipLaneBlock {
    TimelineMapper::Run run;         // the part of the piece shown (a fragment of sourceRun)
    TimelineMapper::Run sourceRun;   // the whole run; a drag moves the whole piece
    std::size_t sourceRunIndex = 0;  // among the content runs
    ClipBlock::Placement placement;
    double moveOrigin = 0;
    double moveDuration = 0;
    bool showsTrailingSeam = false;
    bool isSelected = false;
    bool hidesCursor = false;
    bool hasScreenMotion = false;
    std::optional<ClipBlock::Badges> badges;
};

enum class ClipHandleRole { trimStart, trimEnd, rollCut };
enum class HandleDoubleClick { none, link, unlink };

struct ClipLaneHandle {
    double x = 0;            // centre in the strip
    double initialValue = 0; // the boundary's time
    double hitWidth = 0;
    ClipHandleRole role = ClipHandleRole::trimStart;
    std::size_t runIndex = 0; // the run trimmed; for a roll, the earlier run
    HandleDoubleClick doubleClick = HandleDoubleClick::none;
    bool isLeading = false; // ending its drag closes the gap it opened at the timeline's start

    bool operator==(const ClipLaneHandle&) const = default;
};

struct ClipLaneGap {
    double x = 0; // left edge of the affordance in the strip
    double width = 0;
    double timelineStart = 0; // of the gap
    bool showsLabel = false;

    bool operator==(const ClipLaneGap&) const = default;
};

struct ClipLaneLayout {
    double trackHeight = 0;
    std::vector<TimelineMapper::Run> contentRuns;
    std::vector<ClipLaneBlock> blocks;
    std::vector<ClipLaneHandle> handles;
    std::vector<ClipLaneGap> gaps;
};

class ClipLaneController {
public:
    static constexpr double leadingHandleHitWidth = 22.0;
    static constexpr double cutHandleHitWidth = 10.0;
    static constexpr double rollHandleHitWidth = 22.0;
    static constexpr double cutHandleInset = 5.0;
    static constexpr double moveSnapPoints = 8.0; // a moved piece snaps to its free stretch's edges
    static constexpr double gapMargin = 10.0;
    static constexpr double gapMinimumWidth = 6.0; // narrower affordances are not shown
    static constexpr double gapLabelMinimumWidth = 74.0;
    static constexpr const char* gapTooltip = "Right-click to close this gap \u2014 everything after it slides back";

    ClipLaneController(ProjectDocument& document, ClipLaneRow row, ClipLaneHooks hooks);

    void setMedia(std::shared_ptr<const LaneMedia> media);
    void setFrame(const TimelineGeometry& geometry, double trackHeight);
    void setSmartGuides(TimelineSmartGuideContext guides) { m_guides = std::move(guides); }
    void setCutToolActive(bool active) { m_cutToolActive = active; }

    const ClipLaneRow& row() const { return m_row; }
    const TimelineGeometry& geometry() const { return m_geometry; }
    double trackHeight() const { return m_trackHeight; }
    const LaneMedia& media() const { return *m_media; }

    ClipLaneLayout layout() const;
    LaneHit hitTest(QPointF at, const ClipLaneLayout& layout) const;
    // Nothing while the cut tool owns the pointer; the arrow when the hover ended (no x).
    std::optional<LaneCursor> hoverCursor(std::optional<double> x, const ClipLaneLayout& layout) const;
    // The loudness factor that blocks scale their waveform and key bars by, for the current project.
    LevelScale levelScale() const;

    // The row's operations.
    std::vector<ClipSegment> effectiveSegments() const;
    TrimRange effectiveTrimRange() const;
    void seedSegmentsIfNeeded();
    std::optional<Uuid> resolvedSegmentID(const TimelineMapper::Run& run);
    void selectPiece(const TimelineMapper::Run& run);
    void movePiece(const TimelineMapper::Run& run, double proposedStart);
    void trimPieceStart(std::size_t i, const std::vector<TimelineMapper::Run>& runs, double t);
    void trimPieceEnd(std::size_t i, const std::vector<TimelineMapper::Run>& runs, double t);
    void rollCut(std::size_t i, std::size_t j, const std::vector<TimelineMapper::Run>& runs, double t);
    void setCutLinked(const TimelineMapper::Run& later, bool linked);
    void splitPiece(double t);
    SnapOwner smartGuideOwnerID(const Uuid& id) const;
    TimelinePieceMenu::Context menuContext(const TimelineMapper::Run& run,
                                           const std::vector<ClipSegment>& effective) const;
    TimelinePieceMenuActions menuActions(const TimelineMapper::Run& run);

    // Gestures, as the view forwards them.
    class BlockGesture;
    using HandleGesture = LaneHandleGesture<ClipLaneController, ClipLaneHandle>;
    // A press on block `blockIndex` of the current layout: selects at once.
    std::unique_ptr<BlockGesture> pressBlock(std::size_t blockIndex, QPointF at);
    std::unique_ptr<HandleGesture> pressHandle(std::size_t handleIndex, QPointF at);
    void doubleClickHandle(std::size_t handleIndex);
    // A click on the row's background or on a gap.
    void clickEmpty();
    // A click of the cut tool at x.
    void cutToolClick(double x);
    // The context menu of a block or a gap, built from the current project.
    std::optional<TimelinePieceMenuContent> blockMenu(std::size_t blockIndex);
    std::vector<PieceMenuEntry> gapMenu(std::size_t gapIndex);
    // A handle's drag step and its end: trims, rolls, and closing the gap a leading trim opened.
    void dragHandle(const ClipLaneHandle& handle, double t);
    void endHandleDrag(const ClipLaneHandle& handle);

private:
    friend class BlockGesture;

    const RecordingProject& project() const;
    const std::vector<ClipSegment>& segments() const;
    void writeSegments(std::vector<ClipSegment> list);
    const TimelineMapper& mapper() const;
    // The whole run behind block `blockIndex` of the current layout, without laying out the rest.
    std::optional<TimelineMapper::Run> sourceRunOfBlock(std::size_t blockIndex) const;
    void commit();
    // The piece a run stands for, looked up without seeding: the run's id, else the first effective piece.
    std::optional<ClipSegment> pieceForValues(const TimelineMapper::Run& run) const;
    // Seeds, resolves the run's piece and hands it to `change`; writes and commits when found.
    void editPiece(const TimelineMapper::Run& run, const std::function<void(ClipSegment&)>& change);

    ProjectDocument& m_document;
    ClipLaneRow m_row;
    ClipLaneHooks m_hooks;
    std::shared_ptr<const LaneMedia> m_media;
    TimelineGeometry m_geometry;
    double m_trackHeight = 50;
    TimelineSmartGuideContext m_guides;
    bool m_cutToolActive = false;
};

class ClipLaneController::BlockGesture {
public:
    BlockGesture(ClipLaneController& lane, std::size_t blockIndex, QPointF pressAt);
    LaneFeedback moveTo(QPointF at);
    LaneFeedback finish();

private:
    ClipLaneController& m_lane;
    std::size_t m_blockIndex;
    ClipBlockDrag m_drag;
};

} // namespace pal::timeline
