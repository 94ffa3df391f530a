#pragma once
// The camera bubble over time: which style a run of the camera track shows, the layer to draw at a
// timeline time (blended across a cut between touching pieces), and finding or creating the camera
// piece that an edit should change. The derived camera pieces themselves belong to the model
// (project/CameraStyleInterpolator.h).
//
// Everything but the two document operations is pure. Those run on the main thread, where the
// document lives, and write it at most once per call.

#include "features/decorations/camera/CameraGeometry.h"
#include "project/CameraSettings.h"
#include "project/CameraStyleInterpolator.h"
#include "project/TimelineMapper.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace pal {
class ProjectDocument;
}

namespace pal::CameraStyleInterpolator {

constexpr double cutWindowSeconds = 0.2;  // each side of a cut
constexpr double blendSeconds = 0.4;
// At or above this the camera counts as covering the whole canvas.
constexpr double fullyCoveredAmount = 0.999999;

struct Layer {
    CameraGeometry::Rect rect;
    double opacity = 1;

    bool operator==(const Layer&) const = default;
};

struct LayerResult {
    std::vector<Layer> layers; // none, or exactly one
    double fullScreenAmount = 0;

    bool coversCanvas() const { return fullScreenAmount >= fullyCoveredAmount; }
    bool operator==(const LayerResult&) const = default;
};

// No bubble: over a gap, or without runs.
inline const LayerResult emptyLayers{};

// The style a run shows for a camera piece, if any. Automatic styles count only while automatic full
// screen is on; a piece without a style of its own takes the project-wide look.
CameraStyle style(const ClipSegment* piece, const CameraSettings& settings);

// The piece behind a run: the first with the run's id among the clip pieces, or among the camera's
// own pieces when the camera is detached. None for a gap or an unknown id.
const ClipSegment* segment(const TimelineMapper::Run& run, const RecordingProject& project);
// The same for a piece id: the camera's own pieces when detached, else the clip pieces.
const ClipSegment* segment(const std::optional<Uuid>& id, const RecordingProject& project);

using StyleLookup = std::function<CameraStyle(const TimelineMapper::Run&)>;

// The editor's lookup: the style of the piece behind the run, with the project's camera settings.
// The project must outlive the lookup.
StyleLookup projectStyleLookup(const RecordingProject& project);

// Each of the five rect values moved linearly from `from` to `to` by the fraction (limited to 0...1).
Layer blendedLayer(const CameraStyle& from, const CameraStyle& to, double fraction, double canvasAspectRatio);

// The camera layers at a timeline time over the camera track's runs (timeline order). Within 0.2 s of
// a cut between two touching pieces the styles blend over 0.4 s with smootherstep, the earlier cut
// deciding where two windows overlap; elsewhere the run in force shows its own style, and a gap
// shows nothing.
LayerResult layers(double timelineTime, std::span<const TimelineMapper::Run> runs, const StyleLookup& lookup,
                   double canvasAspectRatio);

// The bubbles made smaller while the view is zoomed in, when the camera settings ask for it, so the
// bubble covers less of what the zoom looks at: by up to (1 - zoomShrinkFactor) at a zoom of 2.5 and
// above, less as the camera covers more of the canvas. Widths, heights and corner radii shrink;
// centres and opacities stay. Unchanged at a zoom of 1.001 or less, or with the canvas covered.
std::vector<Layer> shrunkForZoom(std::vector<Layer> layers, double zoomScale, double fullScreenAmount,
                                 const CameraSettings& settings);


// The camera piece to edit for a run of the camera track. A run over an empty track creates the
// track's pieces in the document (one change, which becomes one undo step) and returns the piece
// that covers the run; a gap, or a run without id over a track that has pieces, gives nothing.
std::optional<Uuid> resolveCameraPieceID(const TimelineMapper::Run& run, ProjectDocument& document);

// The piece to edit when the camera track is one run long; may create it as above.
std::optional<Uuid> soleCameraPieceID(ProjectDocument& document);

} // namespace pal::CameraStyleInterpolator
