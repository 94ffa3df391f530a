#include "editor/timeline/TimelinePanel.h"

#include "appstate/AppSettingsStore.h"
#include "appstate/ShortcutKeyCatcher.h"
#include "editor/context/EditorContext.h"
#include "editor/model/EditorViewModel.h"
#include "editor/timeline/PieceLaneLayers.h"
#include "editor/timeline/SurfaceSnapshot.h"
#include "editor/timeline/TimedLaneLayers.h"
#include "editor/timeline/TimelineHeaderColumn.h"
#include "editor/timeline/TimelineLanesView.h"
#include "editor/timeline/TimelineRulerView.h"
#include "editor/timeline/TimelineTransportBar.h"
#include "project/CameraStyleInterpolator.h"
#include "project/ClipSegmentEdits.h"
#include "project/ProjectDocument.h"
#include "project/SliceEdits.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/ElegantScrollBar.h"
#include "ui/input/ScrollInput.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pal::timeline {

using Slot = EditorSelection::Slot;

// The strip's horizontal scroll bar: an integer range over the whole timeline's width, moved at
// once or with a short ease-out by the zoom rules.
class StripScrollBar final : public ElegantScrollBar, public StripScroller {
public:
    static constexpr int animationMilliseconds = 220;

    explicit StripScrollBar(QWidget* parent)
        : ElegantScrollBar(Qt::Horizontal, parent)
    {
        m_animation.setDuration(animationMilliseconds);
        m_animation.setEasingCurve(QEasingCurve::OutQuad);
        QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& value) { setValue(value.toInt()); });
        setSingleStep(20);
    }

    void setContent(double contentWidth, double visibleWidth)
    {
        setRange(0, std::max(0, int(std::floor(contentWidth - visibleWidth))));
        setPageStep(std::max(1, int(std::lround(visibleWidth))));
    }

    void scrollTo(double x, bool animated) override
    {
        const int target = std::isnan(x) ? 0 : int(std::lround(std::clamp(x, 0.0, double(maximum()))));
        m_animation.stop();
        if (!animated || target == value()) {
            setValue(target);
            return;
        }
        m_animation.setStartValue(value());
        m_animation.setEndValue(target);
        m_animation.start();
    }

private:
    QVariantAnimation m_animation;
};

namespace {

// The strip at the top of the panel that resizes it.
class PanelResizeHandle : public QWidget {
public:
    PanelResizeHandle(std::function<void(double)> drag, std::function<void()> end, QWidget* parent)
        : QWidget(parent)
        , m_drag(std::move(drag))
        , m_end(std::move(end))
    {
        setFixedHeight(int(TimelineLayout::resizeHandleHeight));
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF grip(width() / 2.0 - 18, height() / 2.0 - 1.5, 36, 3);
        painter.fillPath(Shapes::capsule(grip), QColor::fromRgbF(1, 1, 1, 0.14));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressY = event->globalPosition().y();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_pressY && m_drag)
            m_drag(event->globalPosition().y() - *m_pressY);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_pressY)
            return;
        m_pressY.reset();
        if (m_end)
            m_end();
    }

private:
    std::function<void(double)> m_drag;
    std::function<void()> m_end;
    std::optional<double> m_pressY;
};

class PanelDivider : public QWidget {
public:
    explicit PanelDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::hairline()); }
};

Qt::KeyboardModifiers qtModifiers(ShortcutModifiers modifiers)
{
    Qt::KeyboardModifiers out;
    if (modifiers.contains(ShortcutModifiers::command))
        out |= Qt::ControlModifier;
    if (modifiers.contains(ShortcutModifiers::option))
        out |= Qt::AltModifier;
    if (modifiers.contains(ShortcutModifiers::control))
        out |= Qt::MetaModifier;
    if (modifiers.contains(ShortcutModifiers::shift))
        out |= Qt::ShiftModifier;
    return out;
}

// The piece lists of the three clip rows, seeded the way each row's default pieces are.
std::vector<ClipSegment> cameraSeed(const RecordingProject& project)
{
    if (project.camera.isDetached)
        return project.cameraSegments.empty() ? CameraStyleInterpolator::cameraPieces(project) : std::vector<ClipSegment>(project.cameraSegments);
    return clipedit::normalizedSegments(project.clipSegments, project.trimRange);
}

} // namespace

TimelinePanel::TimelinePanel(EditorContext& context, TimelineEditingFactory editing, QWidget* parent)
    : GlassPanel(radius, tintOpacity, elevation, parent)
    , m_context(context)
    , m_zoom({[this] { return layoutDuration(); },
              [this] { return m_context.viewModel.currentTime(); }, [this] { return m_context.viewModel.isPlaying(); }})
    , m_media(std::make_shared<const LaneMedia>())
{
    setObjectName(QStringLiteral("timelinePanel"));
    m_media = currentMedia();
    buildLayout();
    if (editing)
        m_editing = editing(context, *this);

    ProjectDocument& document = context.document;
    EditorViewModel& model = context.viewModel;
    connect(&document, &ProjectDocument::projectChanged, this, &TimelinePanel::projectChanged);
    connect(&context.selection, &EditorSelection::selectionChanged, this, [this] { m_lanes->refreshLanes(); });
    connect(&model, &EditorViewModel::durationChanged, this, [this] {
        m_zoom.durationDidChange();
        mediaChanged();
    });
    connect(&model, &EditorViewModel::compositionSwapped, this, &TimelinePanel::mediaChanged);
    // What the audio analysis finds of the recording's sound and of each track's file.
    for (const auto signal : {&EditorViewModel::waveformPeaksChanged, &EditorViewModel::audioWaveformPeaksChanged,
                              &EditorViewModel::audioAssetDurationsChanged, &EditorViewModel::audioTrackErrorsChanged})
        connect(&model, signal, this, &TimelinePanel::mediaChanged);
    connect(&model.playbackClock(), &EditorPlaybackClock::currentTimeChanged, this, &TimelinePanel::playheadMoved);
    connect(&context.screen, &EditorScreenState::maximumPanelHeightChanged, this, &TimelinePanel::applyPanelHeight);
    m_zoom.setScroller(m_scrollBar);
    m_zoom.setOnChange([this] { relayoutStrip(m_laidOutGeometry != m_zoom.geometry()); });
    m_lanes->setOnGestureChanged([this](bool underWay) { gestureChanged(underWay); });
    rebuildRowsIfNeeded(true);
    relayoutStrip();
    applyPanelHeight();
}

TimelinePanel::~TimelinePanel()
{
    m_zoom.setOnChange({});
    m_zoom.setScroller(nullptr);
}

QScrollBar& TimelinePanel::stripScrollBar() const { return *m_scrollBar; }

void TimelinePanel::buildLayout()
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->addWidget(new PanelResizeHandle([this](double dy) { resizePanel(dy); }, [this] { endPanelResize(); }, this));

    TransportActions::Panel panel;
    panel.zoomLevel = {[this] { return m_zoom.zoomLevel(); }, [this](double level) { m_zoom.setZoomLevel(level); }};
    panel.maxZoom = [this] { return m_zoom.maximumZoomLevel(); };
    panel.onManualSeek = [this] { m_zoom.revealPlayhead(true); };
    panel.isCutToolActive = {[this] { return m_cutToolActive; }, [this](bool active) { setCutToolActive(active); }};
    m_transport = new TimelineTransportBar(m_context, std::move(panel), this);
    connect(m_transport, &TimelineTransportBar::backgroundTapped, this, &TimelinePanel::clearSelection);
    column->addWidget(m_transport);
    column->addWidget(new PanelDivider(this));

    TimelineRulerView::Hooks ruler;
    EditorViewModel& model = m_context.viewModel;
    ruler.scrub = [&model](double t) { model.scrub(t); };
    ruler.endScrubbing = [&model] { model.endScrubbing(); };
    ruler.scrollTo = [this](double x) { m_scrollBar->scrollTo(x, false); };
    ruler.strip = [this] {
        return RulerScrub::Strip{m_zoom.scrollX(), m_zoom.viewportWidth(), m_zoom.zoomLevel(), m_zoom.duration()};
    };
    ruler.seekToFlag = [this](const Uuid& id) {
        for (const RecordingFlag& flag : m_context.document.project().recordingFlags) {
            if (flag.id == id) {
                EditorViewModel& viewModel = m_context.viewModel;
                viewModel.seek(viewModel.screenMapper().nearestTimelineTime(flag.timestamp));
                return;
            }
        }
    };
    ruler.deleteFlag = [this](const Uuid& id) {
        m_context.document.modify([&](RecordingProject& p) {
            std::erase_if(p.recordingFlags.edit(), [&](const RecordingFlag& flag) { return flag.id == id; });
        });
    };
    m_ruler = new TimelineRulerView(std::move(ruler), this);
    column->addWidget(m_ruler);

    m_trackArea = new QScrollArea(this);
    m_trackArea->setObjectName(QStringLiteral("timelineTrackArea"));
    m_trackArea->setFrameShape(QFrame::NoFrame);
    m_trackArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_trackArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_trackArea->setWidgetResizable(true);
    m_trackArea->setAutoFillBackground(false);
    m_trackArea->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* tracks = new QHBoxLayout(content);
    tracks->setContentsMargins(int(TimelineLayout::trackAreaSideInset), int(TimelineLayout::trackAreaTopInset),
                               int(TimelineLayout::trackAreaSideInset), int(TimelineLayout::trackAreaBottomInset));
    tracks->setSpacing(int(TimelineLayout::gutterGap));
    m_headers = new TimelineHeaderColumn(content);
    m_lanes = new TimelineLanesView(content);
    m_lanes->setDocument(&m_context.document);
    m_lanes->installEventFilter(this);
    tracks->addWidget(m_headers, 0, Qt::AlignTop);
    tracks->addWidget(m_lanes, 1, Qt::AlignTop);
    m_trackArea->setWidget(content);
    // The panel's glass shows through (setWidget turns the content's fill on).
    content->setAutoFillBackground(false);
    installElegantScrollBars(*m_trackArea);
    column->addWidget(m_trackArea, 1);

    m_scrollBar = new StripScrollBar(this);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) { m_zoom.handleScroll(value); });
    // A block the keyboard selected out of sight comes into it, with a little room beside it.
    m_lanes->setOnReveal([this](double fromX, double toX, double top, double bottom) {
        constexpr double room = 24;
        const double shown = m_lanes->width();
        const double scrollX = m_zoom.scrollX();
        if (fromX < scrollX)
            m_scrollBar->scrollTo(fromX - room, false);
        else if (toX > scrollX + shown)
            m_scrollBar->scrollTo(std::min(fromX - room, toX + room - shown), false);
        const QPoint in = m_lanes->mapTo(m_trackArea->widget(), QPoint(0, int((top + bottom) / 2)));
        m_trackArea->ensureVisible(in.x(), in.y(), 0, int((bottom - top) / 2) + 4);
    });
    m_trackArea->installEventFilter(this);

    // What repaints with every tick of playback draws the glass under it from a kept picture.
    m_surface = new SurfaceSnapshot(*this);
    m_lanes->setSurface(m_surface);
    m_ruler->setSurface(m_surface);
    m_transport->timecode().setSurface(m_surface);
}

double TimelinePanel::maximumPanelHeight() const
{
    // The screen says how tall its place for the panel may grow; the panel's own shadow and the
    // margins its place keeps around it come off that.
    const QMargins shadow = shadowMargins(elevation);
    int around = shadow.top() + shadow.bottom();
    if (parentWidget() && parentWidget()->layout()) {
        const QMargins place = parentWidget()->layout()->contentsMargins();
        around += place.top() + place.bottom();
    }
    return double(m_context.screen.maximumPanelHeight() - around);
}

double TimelinePanel::shownPanelHeight() const
{
    return TimelineLayout::shownPanelHeight(m_panelHeight, maximumPanelHeight());
}

void TimelinePanel::applyPanelHeight()
{
    const QMargins margins = shadowMargins(elevation);
    setFixedHeight(int(std::lround(shownPanelHeight())) + margins.top() + margins.bottom());
    // The place that holds the panel sits in a splitter, which learns of a taller content only
    // when the place itself asks to be laid out again.
    if (parentWidget())
        parentWidget()->updateGeometry();
}

void TimelinePanel::resizePanel(double dy)
{
    const double start = m_dragOriginalPanelHeight.value_or(m_panelHeight);
    m_dragOriginalPanelHeight = start;
    m_panelHeight = TimelineLayout::resizedPanelHeight(start, dy, maximumPanelHeight());
    applyPanelHeight();
}

void TimelinePanel::endPanelResize() { m_dragOriginalPanelHeight.reset(); }

void TimelinePanel::setCutToolActive(bool active)
{
    if (m_cutToolActive == active)
        return;
    m_cutToolActive = active;
    relayoutStrip();
}

std::shared_ptr<const LaneMedia> TimelinePanel::currentMedia() const
{
    EditorViewModel& model = m_context.viewModel;
    auto media = std::make_shared<LaneMedia>();
    media->recordingDuration = model.duration();
    media->clickTimestamps = std::make_shared<const std::vector<double>>(model.clickTimestamps());
    media->waveformPeaks = std::make_shared<const std::vector<float>>(model.waveformPeaks());
    for (const auto& [id, peaks] : model.audioWaveformPeaks())
        media->audioWaveformPeaks.emplace(id, std::make_shared<const std::vector<float>>(peaks));
    media->audioAssetDurations = model.audioAssetDurations();
    media->audioTrackErrors = model.audioTrackErrors();
    return media;
}

void TimelinePanel::mediaChanged()
{
    auto media = currentMedia();
    // A composition swapped after an edit brings nothing new to show.
    const auto same = [](const LaneMedia& a, const LaneMedia& b) {
        const auto clicks = [](const LaneMedia& m) { return m.clicks(); };
        const auto peaks = [](const LaneMedia& m) { return m.recordingPeaks(); };
        const auto samePeaksPerTrack = [&] {
            return a.audioWaveformPeaks.size() == b.audioWaveformPeaks.size()
                   && std::ranges::all_of(a.audioWaveformPeaks, [&](const auto& entry) {
                          return b.audioWaveformPeaks.contains(entry.first)
                                 && std::ranges::equal(a.trackPeaks(entry.first), b.trackPeaks(entry.first));
                      });
        };
        return a.recordingDuration == b.recordingDuration && std::ranges::equal(clicks(a), clicks(b))
               && std::ranges::equal(peaks(a), peaks(b)) && a.audioAssetDurations == b.audioAssetDurations
               && a.audioTrackErrors == b.audioTrackErrors && samePeaksPerTrack();
    };
    if (m_media && same(*media, *m_media))
        return;
    m_media = std::move(media);
    rebuildRowsIfNeeded(true);
    relayoutStrip();
}

void TimelinePanel::refresh()
{
    m_media = currentMedia();
    rebuildRowsIfNeeded(true);
    relayoutStrip();
    m_transport->refresh();
}

double TimelinePanel::layoutDuration() const
{
    const double current = timelineLayoutDuration(m_context.viewModel.screenMapper());
    return m_heldDuration ? std::max(*m_heldDuration, current) : current;
}

void TimelinePanel::holdLayoutDuration(bool hold)
{
    if (hold) {
        m_heldDuration = layoutDuration();
        return;
    }
    m_heldDuration.reset();
    if (m_laidOutGeometry != m_zoom.geometry())
        relayoutStrip();
}

void TimelinePanel::gestureChanged(bool underWay)
{
    holdLayoutDuration(underWay);
    if (!underWay && std::exchange(m_rowsWaiting, false)) {
        rebuildRowsIfNeeded(false);
        relayoutStrip();
    }
}

void TimelinePanel::projectChanged()
{
    // A gesture that lengthens the timeline widens the strip's scale; one that shortens it leaves
    // the scale until it ends, so what is under the pointer stays there.
    if (m_heldDuration)
        m_heldDuration = layoutDuration();
    rebuildRowsIfNeeded(false);
    relayoutStrip();
}

void TimelinePanel::rebuildTargets()
{
    EditorViewModel& model = m_context.viewModel;
    const RecordingProject& project = m_context.document.project();
    const bool hasCamera = showsCameraTrack(project, model.cameraPlayer() != nullptr);
    const bool keyPresses = !model.keyboardEvents().empty();
    TimelineSnapTargets::Sources sources{project,
                                         model.screenMapper(),
                                         hasCamera ? &model.cameraMapper() : nullptr,
                                         keyPresses ? &model.keySoundMapper() : nullptr,
                                         keyPresses,
                                         *m_media,
                                         model.currentTime()};
    m_snapTargets = TimelineSnapTargets::build(sources);
}

void TimelinePanel::rebuildRowsIfNeeded(bool force)
{
    EditorViewModel& model = m_context.viewModel;
    const RecordingProject& project = m_context.document.project();
    RowConditions conditions;
    conditions.hasCameraPlayer = model.cameraPlayer() != nullptr;
    conditions.hasKeyEvents = !model.keyboardEvents().empty();
    conditions.showsTypingTrack = showsTypingTrack(project, model.screenMapper());
    std::vector<TimelineRow> rows = timelineRows(project, conditions);
    // Rows keep their lanes while the kinds, tracks and number of overlays stay (and the reset stays
    // offered or not); a lane in the middle of a drag goes on.
    std::vector<std::string> key;
    for (const TimelineRow& row : rows)
        key.push_back(std::to_string(int(row.kind)) + (row.trackID ? row.trackID->toString() : std::string()));
    const bool offersReset = m_editing.resetAllCutsAndTrims && sliceedit::hasCutsOrTrims(project, model.duration());
    key.push_back(offersReset ? "reset" : "");
    // Other rows wait while the pointer holds a lane: the lane pressed goes on to the gesture's end,
    // though its own press may be what changed them (the first press on an uncut recording writes its
    // piece, and Reset All Cuts & Trims is offered from then on).
    if (m_lanes->gestureUnderWay() && !force && key != m_rowsKey) {
        m_rowsWaiting = true;
        return;
    }
    m_rowsWaiting = false;
    m_headers->setRows(rows);
    m_rows = std::move(rows);
    if (!force && key == m_rowsKey)
        return;
    m_rowsKey = std::move(key);
    rebuildLanes();
}

void TimelinePanel::rebuildLanes()
{
    EditorContext& context = m_context;
    EditorViewModel& model = context.viewModel;
    ProjectDocument& document = context.document;
    EditorSelection& selection = context.selection;
    const auto slot = [&selection](Slot s) {
        return IDSelection{[&selection, s] { return selection.selected(s); },
                           [&selection, s](std::optional<Uuid> id) { selection.setSelected(s, id); }};
    };
    const auto clear = [this] { clearSelection(); };
    const auto now = [&model] { return model.currentTime(); };
    const bool offersReset = m_rowsKey.back() == "reset";
    const std::function<void()> reset = offersReset ? m_editing.resetAllCutsAndTrims : std::function<void()>();
    const MapperSource screenMapper = [&model](const RecordingProject&) -> const TimelineMapper& { return model.screenMapper(); };

    std::vector<std::unique_ptr<LaneLayer>> lanes;
    std::vector<std::pair<std::size_t, QWidget*>> accessories;
    const std::vector<MediaOverlay> overlays = sortOverlaysFrontToBack(document.project().mediaOverlays);
    for (const TimelineRow& row : m_rows) {
        switch (row.kind) {
        case RowKind::clip: {
            ClipLaneRow clipRow;
            clipRow.pieceKind = TimelinePieceMenu::Kind::clipPiece;
            clipRow.segments = &RecordingProject::clipSegments;
            clipRow.mapper = screenMapper;
            clipRow.canMove = true;
            clipRow.showsWaveform = true;
            ClipLaneHooks hooks;
            hooks.selectedSegmentID = slot(Slot::clipPiece);
            hooks.otherSelectedSegmentID = slot(Slot::cameraPiece);
            hooks.onSelectPiece = [&selection] {
                if (selection.inspectorTab() != InspectorTab::motion3D)
                    selection.setInspectorTab(InspectorTab::pieces);
            };
            hooks.onClearSelection = clear;
            hooks.onCloseGap = [&document](double t) {
                if (auto closed = sliceedit::closingGap(document.project(), t)) {
                    document.setProject(std::move(*closed));
                    document.commitCheckpoint();
                }
            };
            hooks.onResetAllCutsAndTrims = reset;
            hooks.currentTime = now;
            auto lane = std::make_unique<ClipLaneLayer>(document, std::move(clipRow), std::move(hooks), Theme::trackClip(),
                                                        row.height);
            lane->setMedia(m_media);
            lanes.push_back(std::move(lane));
            break;
        }
        case RowKind::camera: {
            ClipLaneRow cameraRow;
            cameraRow.pieceKind = TimelinePieceMenu::Kind::cameraPiece;
            cameraRow.segments = &RecordingProject::cameraSegments;
            cameraRow.mapper = [&model](const RecordingProject&) -> const TimelineMapper& { return model.cameraMapper(); };
            cameraRow.screenGapMapper = screenMapper;
            cameraRow.seedSegments = cameraSeed;
            cameraRow.trimRangeOverride = [&model](const RecordingProject& p) {
                return cameraTrimRange(p, model.screenMapper());
            };
            cameraRow.canMove = true;
            ClipLaneHooks hooks;
            hooks.selectedSegmentID = slot(Slot::cameraPiece);
            hooks.otherSelectedSegmentID = slot(Slot::clipPiece);
            hooks.onSelectPiece = [&selection] { selection.setInspectorTab(InspectorTab::camera); };
            hooks.onClearSelection = clear;
            hooks.onResetAllCutsAndTrims = reset;
            hooks.currentTime = now;
            auto lane = std::make_unique<ClipLaneLayer>(document, std::move(cameraRow), std::move(hooks),
                                                        Theme::trackCamera(), row.height);
            lane->setMedia(m_media);
            lanes.push_back(std::move(lane));
            break;
        }
        case RowKind::keySound: {
            ClipLaneRow keyRow;
            keyRow.pieceKind = TimelinePieceMenu::Kind::keySoundPiece;
            keyRow.segments = &RecordingProject::keySoundSegments;
            keyRow.mapper = [&model](const RecordingProject&) -> const TimelineMapper& { return model.keySoundMapper(); };
            keyRow.screenGapMapper = screenMapper;
            keyRow.trimRangeOverride = [&model](const RecordingProject& p) {
                return keySoundTrimRange(p, model.screenMapper());
            };
            keyRow.canMove = false;
            keyRow.keyTimestamps = std::make_shared<const std::vector<double>>(model.keyTimestamps());
            ClipLaneHooks hooks;
            hooks.selectedSegmentID = slot(Slot::keySoundPiece);
            hooks.onSelectPiece = [&selection] { selection.setInspectorTab(InspectorTab::keyboard); };
            hooks.onClearSelection = clear;
            hooks.onResetAllCutsAndTrims = reset;
            hooks.currentTime = now;
            auto lane = std::make_unique<ClipLaneLayer>(document, std::move(keyRow), std::move(hooks),
                                                        Theme::trackKeySound(), row.height);
            lane->setMedia(m_media);
            lanes.push_back(std::move(lane));
            break;
        }
        case RowKind::audio: {
            AudioLaneHooks hooks;
            hooks.selectedTrackID = slot(Slot::audioTrack);
            hooks.selectedClipID = slot(Slot::audioClip);
            hooks.onSelect = [&selection] { selection.setInspectorTab(InspectorTab::audio); };
            hooks.onClearSelection = clear;
            hooks.onDragEnd = [&document] { document.commitCheckpoint(); };
            hooks.onResetAllCutsAndTrims = reset;
            hooks.syncAudioTrackPlayers = [&model] {
                if (EditorPlaybackFollower* follower = model.follower())
                    follower->syncAudioTrackPlayers();
            };
            hooks.currentTime = now;
            hooks.screenMapper = [&model]() -> const TimelineMapper& { return model.screenMapper(); };
            auto lane = std::make_unique<AudioLaneLayer>(documentAudioTrackBinding(document, *row.trackID),
                                                         std::move(hooks), row.height);
            lane->setMedia(m_media);
            lanes.push_back(std::move(lane));
            break;
        }
        case RowKind::zoom: {
            ZoomLaneHooks hooks;
            hooks.zooms = [this] {
                std::vector<ZoomEvent> zooms = m_snapTargets.zoomEvents();
                std::stable_sort(zooms.begin(), zooms.end(),
                                 [](const ZoomEvent& a, const ZoomEvent& b) { return a.start < b.start; });
                return zooms;
            };
            hooks.selectedID = [&selection] { return selection.selectedZoomID(); };
            hooks.select = [this, &selection](const Uuid& id) {
                clearSelection();
                selection.setSelected(Slot::zoom, id);
                selection.setInspectorTab(InspectorTab::zoom);
            };
            hooks.clearSelection = clear;
            hooks.change = m_editing.changeZoom;
            hooks.endDrag = m_editing.endZoomDrag;
            hooks.menu = m_editing.zoomMenu;
            hooks.pressEmpty = m_editing.pressEmptyZoomRow;
            lanes.push_back(std::make_unique<ZoomLaneLayer>(std::move(hooks), row.height));
            if (m_editing.addZoomAtPlayhead) {
                auto* add = new GlassIconButton(QStringLiteral("plus"), 24, QStringLiteral("Add zoom at playhead"));
                connect(add, &QAbstractButton::clicked, this, [this] { m_editing.addZoomAtPlayhead(); });
                accessories.emplace_back(lanes.size() - 1, add);
            }
            break;
        }
        case RowKind::overlay: {
            OverlayLaneHooks hooks;
            const std::size_t index = row.overlayIndex;
            hooks.overlay = [&document, index]() -> std::optional<MediaOverlay> {
                const auto sorted = sortOverlaysFrontToBack(document.project().mediaOverlays);
                return index < sorted.size() ? std::optional<MediaOverlay>(sorted[index]) : std::nullopt;
            };
            hooks.selectedID = [&selection] { return selection.selectedOverlayID(); };
            hooks.select = [this, &selection](const Uuid& id) {
                clearSelection();
                selection.setSelected(Slot::overlay, id);
                selection.setInspectorTab(InspectorTab::overlays);
            };
            hooks.clearSelection = clear;
            hooks.change = m_editing.changeOverlay;
            hooks.endDrag = m_editing.endOverlayDrag;
            hooks.menu = m_editing.overlayMenu;
            lanes.push_back(std::make_unique<OverlayLaneLayer>(std::move(hooks), row.height));
            if (index + 1 == overlays.size() && m_editing.beginOverlayImport) {
                auto* add = new GlassIconButton(QStringLiteral("plus"), 24,
                                                QStringLiteral("Add image or video overlay at playhead"));
                connect(add, &QAbstractButton::clicked, this, [this] { m_editing.beginOverlayImport(); });
                accessories.emplace_back(lanes.size() - 1, add);
            }
            break;
        }
        case RowKind::typing:
            lanes.push_back(m_editing.makeTypingLane ? m_editing.makeTypingLane(row.height)
                                                     : std::make_unique<WellLaneLayer>(clear, row.height));
            break;
        case RowKind::shortcuts:
            lanes.push_back(m_editing.makeShortcutsLane ? m_editing.makeShortcutsLane(row.height)
                                                        : std::make_unique<WellLaneLayer>(clear, row.height));
            break;
        }
    }
    rebuildTargets();
    m_lanes->setFrame({m_zoom.geometry(), m_snapTargets.context(m_zoom.geometry()), m_cutToolActive});
    m_lanes->setLanes(std::move(lanes));
    for (auto& [row, accessory] : accessories)
        m_lanes->setAccessory(row, accessory);
    m_lanes->setFixedHeight(int(std::ceil(lanesHeight(m_rows))));
    m_laidOutGeometry.reset();
}

void TimelinePanel::relayoutStrip(bool content)
{
    EditorViewModel& model = m_context.viewModel;
    const TimelineGeometry geometry = m_zoom.geometry();
    m_lanes->setScrollX(m_zoom.scrollX());
    if (content) {
        rebuildTargets();
        m_lanes->setFrame({geometry, m_snapTargets.context(geometry), m_cutToolActive});
        m_laidOutGeometry = geometry;
    }
    m_lanes->setPlayheadTime(model.currentTime());
    m_scrollBar->setContent(m_zoom.contentWidth(), m_zoom.viewportWidth());
    m_scrollBar->setVisible(m_zoom.showsScrollIndicators());
    m_ruler->setStrip(geometry, m_zoom.scrollX(), m_zoom.viewportWidth(), model.screenMapper().timelineDuration());
    std::vector<TimelineRulerView::Flag> flags;
    for (const RecordingFlag& flag : m_context.document.project().recordingFlags)
        flags.push_back({flag.id, model.screenMapper().nearestTimelineTime(flag.timestamp)});
    m_ruler->setFlags(std::move(flags));
    m_ruler->setPlayheadTime(model.currentTime());
    m_transport->refresh();
}

void TimelinePanel::playheadMoved(double time)
{
    m_snapTargets.setPlayhead(time);
    m_zoom.followPlayheadStep();
    m_lanes->setPlayheadTime(time);
    m_ruler->setPlayheadTime(time);
}

void TimelinePanel::clearSelection() { m_context.screen.clearSelection(); }

void TimelinePanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        clearSelection();
    GlassPanel::mousePressEvent(event);
}

bool TimelinePanel::handleStripWheel(QWheelEvent& event)
{
    const auto step = readScroll(event);
    if (!step)
        return false;
    const ShortcutModifiers zoomKeys =
        m_context.settings.shortcuts.scrollModifiers(ShortcutAction::viewportZoomWithScroll);
    if (hasExactModifiers(step->modifiers, qtModifiers(zoomKeys))) {
        m_zoom.handleZoomScroll(step->zoomFactor(), step->position.x());
        return true;
    }
    const QPointF points = step->pointDelta(QApplication::wheelScrollLines() * 20.0);
    double along = points.x();
    if (along == 0 && (step->modifiers & Qt::ShiftModifier))
        along = points.y();
    if (along == 0)
        return false; // a plain vertical scroll scrolls the rows
    m_scrollBar->scrollTo(m_zoom.scrollX() - along, false);
    return true;
}

bool TimelinePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lanes) {
        switch (event->type()) {
        case QEvent::Wheel:
            return handleStripWheel(static_cast<QWheelEvent&>(*event));
        case QEvent::NativeGesture:
            if (const auto pinch = readPinch(static_cast<QNativeGestureEvent&>(*event))) {
                m_zoom.handleMagnify(pinch->magnificationDelta, pinch->position.x());
                return true;
            }
            return false;
        case QEvent::Resize: {
            const double width = m_lanes->width();
            if (!m_viewportShown && width > 1) {
                m_viewportShown = true;
                m_zoom.viewportDidAppear(width);
            } else {
                m_zoom.viewportWidthDidChange(width);
            }
            break;
        }
        default:
            break;
        }
    }
    if (watched == m_trackArea && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        const QRect area = m_trackArea->geometry();
        const int height = m_scrollBar->sizeHint().height();
        const int left = area.left() + int(TimelineLayout::trackAreaSideInset + TimelineLayout::gutterWidth
                                           + TimelineLayout::gutterGap);
        const int width = area.width() - int(2 * TimelineLayout::trackAreaSideInset + TimelineLayout::gutterWidth
                                             + TimelineLayout::gutterGap);
        m_scrollBar->setGeometry(left, area.bottom() - height - 2, std::max(0, width), height);
        m_scrollBar->raise();
    }
    return GlassPanel::eventFilter(watched, event);
}

} // namespace pal::timeline
