#include "editor/inspectors/look/TiltMotionInspector.h"

#include "editor/inspectors/look/LookLayout.h"
#include "editor/inspectors/look/LookThumbnails.h"
#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "features/decorations/background/AsyncImageViews.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace pal {

namespace {

using namespace motioninspector;

constexpr qreal tileRadius = 18;
constexpr qreal tilePictureHeight = 58;
constexpr qreal tilePadding = 9;
constexpr qreal tileSymbolSize = 10;
constexpr qreal tileTitleSize = 11;

QString qtext(std::string_view value) { return QString::fromUtf8(value.data(), qsizetype(value.size())); }

struct PoseSlider {
    const char* title;
    double ScreenMotionPose::*field;
    SliderRange range;
    double reset;
    QString (*format)(double);
};

const std::array<PoseSlider, 7>& poseSliders()
{
    static const std::array<PoseSlider, 7> sliders{{
        {"Tilt X", &ScreenMotionPose::tiltX, {-60, 60}, 0, degreesLabel},
        {"Tilt Y", &ScreenMotionPose::tiltY, {-60, 60}, 0, degreesLabel},
        {"Spin Z", &ScreenMotionPose::spinZ, {-360, 360}, 0, degreesLabel},
        {"Perspective", &ScreenMotionPose::perspective, {0, 1}, 0.5, percentLabel},
        {"Scale", &ScreenMotionPose::scale, {0.5, 2.0}, 1.0, scaleLabel},
        {"Offset X", &ScreenMotionPose::offsetX, {-0.5, 0.5}, 0, signedPercentLabel},
        {"Offset Y", &ScreenMotionPose::offsetY, {-0.5, 0.5}, 0, signedPercentLabel},
    }};
    return sliders;
}

} // namespace

MotionPresetTile::MotionPresetTile(const MotionPreset& preset, EditorImageCache& cache, QWidget* parent)
    : QAbstractButton(parent), m_preset(preset), m_picture(new AsyncPicture(this))
{
    setText(qtext(preset.title));
    setAccessibleName(qtext(preset.title));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_picture, &AsyncPicture::changed, this, qOverload<>(&QWidget::update));
    const double ratio = devicePixelRatioF();
    m_picture->request(lookthumbnails::motionPictureKey(preset.motion, lookthumbnails::motionPresetSize, ratio),
                       [&cache, &preset, ratio] {
                           return lookthumbnails::loadMotionPicture(cache, preset.motion, lookthumbnails::motionPresetSize,
                                                                    ratio);
                       });
}

const QImage& MotionPresetTile::picture() const { return m_picture->image(); }

QSize MotionPresetTile::sizeHint() const
{
    return {140, int(tilePadding + tilePictureHeight + 6 + 16 + tilePadding)};
}

QSize MotionPresetTile::minimumSizeHint() const { return {10, sizeHint().height()}; }

void MotionPresetTile::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MotionPresetTile::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MotionPresetTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Presets are actions, not a choice: the chip is never marked.
    paintGlassChip(painter, tile, tileRadius, 0);
    if (m_hovering || isDown())
        painter.fillPath(Shapes::roundedRect(tile, tileRadius), Theme::withOpacity(Qt::white, isDown() ? 0.08 : 0.04));
    if (hasFocus())
        Shapes::strokeInside(painter, tile, tileRadius, Theme::accent(), 1.5);

    const QRectF pictureArea(tilePadding + 4, tilePadding, width() - 2 * (tilePadding + 4), tilePictureHeight);
    if (!picture().isNull()) {
        const QSizeF size = QSizeF(picture().size()) / picture().devicePixelRatio();
        const QSizeF fitted = size.scaled(pictureArea.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(pictureArea.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted), picture());
    }

    const QFont font = Theme::font(tileTitleSize, QFont::DemiBold, Theme::FontDesign::rounded);
    const qreal gap = 5;
    const qreal labelTop = pictureArea.bottom() + 6;
    const qreal available = width() - 16 - tileSymbolSize - gap;
    const FittedText title = fitText(text(), font, available, 0.8, Qt::ElideRight);
    const qreal titleWidth = QFontMetricsF(font).horizontalAdvance(title.text) * title.scale;
    const qreal left = (width() - (tileSymbolSize + gap + titleWidth)) / 2;
    const QColor colour = Theme::textPrimary();
    painter.drawPixmap(QPointF(left, labelTop + (16 - tileSymbolSize) / 2),
                       tintedSymbol(qtext(m_preset.icon), tileSymbolSize, colour, devicePixelRatioF()));
    // A title short of room is drawn smaller by scaling the painter: the theme's fonts have pixel sizes.
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.translate(left + tileSymbolSize + gap, labelTop + 8);
    painter.scale(title.scale, title.scale);
    drawTextLine(painter, QRectF(0, -8 / title.scale, titleWidth / title.scale + 1, 16 / title.scale), title.text,
                 Qt::AlignVCenter | Qt::AlignLeft, layoutDirection());
    painter.restore();
}

ScreenMotion3DInspector::ScreenMotion3DInspector(EditorContext& context, EditorImageCache& cache, QWidget* parent)
    : QWidget(parent), m_context(context)
{
    ProjectDocument& document = context.document;

    m_noPiece = new InspectorEmptyState(QStringLiteral("cube.transparent"),
                                        QStringLiteral("Select a Clip piece on the timeline to add or edit its 3D movement."));

    auto* startFromScratchButton = new SecondaryButton(QStringLiteral("Start from Scratch"), true);
    startFromScratchButton->setSymbol(QStringLiteral("slider.horizontal.3"));
    connect(startFromScratchButton, &QAbstractButton::clicked, this, &ScreenMotion3DInspector::startFromScratch);
    m_withoutMotion = looklayout::stacked(
        {new InspectorEmptyState(QStringLiteral("cube.transparent"),
                                 QStringLiteral("Choose a preset or start from neutral poses. Zoom remains available as "
                                                "a separate camera effect.")),
         new PanelSection(QStringLiteral("Quick Start"), presetGrid(cache)), startFromScratchButton},
        looklayout::panelSpacing);

    m_endpointPicker = new SegmentedGlass({{int(Endpoint::start), QStringLiteral("Start"), std::nullopt},
                                           {int(Endpoint::end), QStringLiteral("End"), std::nullopt}},
                                          int(Endpoint::start));
    connect(m_endpointPicker, &SegmentedGlass::selectionEdited, this,
            [this](const QVariant& value) { setEndpoint(Endpoint(value.toInt())); });
    auto* swap = new SecondaryButton(QStringLiteral("Swap Start & End"));
    connect(swap, &QAbstractButton::clicked, this, &ScreenMotion3DInspector::swapEndpoints);
    auto* reset = new SecondaryButton(QStringLiteral("Reset Pose"));
    connect(reset, &QAbstractButton::clicked, this, &ScreenMotion3DInspector::resetPose);
    auto* buttonRow = new QWidget;
    auto* buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addWidget(swap);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    m_mirror = new SecondaryButton(QString(), true);
    m_mirror->setSymbol(QStringLiteral("arrow.left.and.right"));
    m_mirror->setToolTip(QStringLiteral("Copy this pose to the other endpoint with angles and offsets reversed"));
    connect(m_mirror, &QAbstractButton::clicked, this, &ScreenMotion3DInspector::mirrorPose);

    // One set of sliders per endpoint; the set of the endpoint being edited shows.
    const auto poseSection = [this, &document](Endpoint endpoint) {
        auto* sliders = new QWidget;
        auto* column = new QVBoxLayout(sliders);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        for (const PoseSlider& poseSlider : poseSliders()) {
            const auto field = poseSlider.field;
            column->addWidget(bindSlider(
                new SettingSlider(QString::fromUtf8(poseSlider.title), poseSlider.range, poseSlider.format, poseSlider.reset),
                DocumentBinding<double>::storing(
                    document,
                    [this, endpoint, field](const RecordingProject& p) {
                        const ClipSegment* piece = selectedClipPiece(p, m_context.selection.selectedSegmentID());
                        const ScreenMotion3D motion =
                            piece && piece->screenMotion3D ? *piece->screenMotion3D : neutralMotion();
                        return pose(motion, endpoint).*field;
                    },
                    [this, endpoint, field](ProjectDocument& doc, const double& value) {
                        const auto id = resolvedSegmentID();
                        if (!id)
                            return;
                        if (auto edited = withEditedMotion(doc.project(), *id, [&](ScreenMotion3D motion) {
                                return withPoseField(motion, endpoint, field, value);
                            }))
                            doc.setProject(std::move(*edited));
                    })));
        }
        return new PanelSection(endpoint == Endpoint::start ? QStringLiteral("Start Pose") : QStringLiteral("End Pose"),
                                sliders);
    };
    m_startPoseSection = poseSection(Endpoint::start);
    m_endPoseSection = poseSection(Endpoint::end);

    auto* remove = fullWidthLabel(QStringLiteral("Remove 3D Motion"), QStringLiteral("trash"), true);
    connect(remove, &QAbstractButton::clicked, this, &ScreenMotion3DInspector::removeMotion);

    m_withMotion = looklayout::stacked(
        {new InspectorNote(QStringLiteral("Editing this Clip piece's screen card. Camera, media overlays, and shortcut "
                                          "labels remain outside the 3D plane.")),
         new PanelSection(QStringLiteral("Quick Presets"), presetGrid(cache)), new InspectorSectionDivider,
         new PanelSection(QStringLiteral("Animation"), looklayout::stacked({m_endpointPicker, buttonRow, m_mirror}, 12)),
         new InspectorSectionDivider, m_startPoseSection, m_endPoseSection, new InspectorSectionDivider, remove},
        looklayout::panelSpacing);

    auto* column = looklayout::panelColumn(this);
    column->addWidget(m_noPiece);
    column->addWidget(m_withoutMotion);
    column->addWidget(m_withMotion);
    column->addStretch(1);

    connect(&document, &ProjectDocument::projectChanged, this, &ScreenMotion3DInspector::refresh);
    connect(&context.selection, &EditorSelection::selectionChanged, this, [this](EditorSelection::Slot slot) {
        if (slot != EditorSelection::Slot::clipPiece)
            return;
        refreshBoundControls(*this);
        refresh();
    });
    refresh();
}

QWidget* ScreenMotion3DInspector::presetGrid(EditorImageCache& cache)
{
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const auto& presets = motionPresets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        auto* tile = new MotionPresetTile(presets[i], cache, grid);
        connect(tile, &QAbstractButton::clicked, this, [this, tile] { applyPreset(tile->preset()); });
        layout->addWidget(tile, int(i / 2), int(i % 2));
    }
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    return grid;
}

std::optional<Uuid> ScreenMotion3DInspector::resolvedSegmentID() const
{
    const ClipSegment* piece = selectedClipPiece(m_context.document.project(), m_context.selection.selectedSegmentID());
    return piece ? std::optional(piece->id) : std::nullopt;
}

void ScreenMotion3DInspector::setEndpoint(Endpoint endpoint)
{
    m_endpoint = endpoint;
    m_endpointPicker->setSelection(int(endpoint));
    refresh();
}

void ScreenMotion3DInspector::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A tab shown anew starts at the start pose; a window coming back from the taskbar keeps it.
    if (!event->spontaneous())
        setEndpoint(Endpoint::start);
}

void ScreenMotion3DInspector::commitMotion(const std::function<ScreenMotion3D(ScreenMotion3D)>& edit)
{
    const auto id = resolvedSegmentID();
    if (!id)
        return;
    auto edited = withEditedMotion(m_context.document.project(), *id, edit);
    if (!edited)
        return;
    m_context.document.setProject(std::move(*edited));
    m_context.document.commitCheckpoint();
}

void ScreenMotion3DInspector::startFromScratch()
{
    commitMotion([](ScreenMotion3D) { return neutralMotion(); });
}

void ScreenMotion3DInspector::applyPreset(const MotionPreset& preset)
{
    commitMotion([&preset](ScreenMotion3D) { return preset.motion; });
}

void ScreenMotion3DInspector::swapEndpoints() { commitMotion([](ScreenMotion3D motion) { return swapped(motion); }); }

void ScreenMotion3DInspector::resetPose()
{
    commitMotion([this](ScreenMotion3D motion) { return withNeutralPose(motion, m_endpoint); });
}

void ScreenMotion3DInspector::mirrorPose()
{
    commitMotion([this](ScreenMotion3D motion) { return mirrored(motion, m_endpoint); });
}

void ScreenMotion3DInspector::removeMotion()
{
    const auto id = resolvedSegmentID();
    if (!id)
        return;
    auto edited = withoutMotion(m_context.document.project(), *id);
    if (!edited)
        return;
    m_context.document.setProject(std::move(*edited));
    m_context.document.commitCheckpoint();
}

void ScreenMotion3DInspector::refresh()
{
    const ClipSegment* piece = selectedClipPiece(m_context.document.project(), m_context.selection.selectedSegmentID());
    const bool hasMotion = piece && piece->screenMotion3D;
    m_noPiece->setVisible(!piece);
    m_withoutMotion->setVisible(piece && !hasMotion);
    m_withMotion->setVisible(hasMotion);
    const bool editingStart = m_endpoint == Endpoint::start;
    m_startPoseSection->setVisible(editingStart);
    m_endPoseSection->setVisible(!editingStart);
    m_mirror->setText(editingStart ? QStringLiteral("Mirror Start to End") : QStringLiteral("Mirror End to Start"));
}

} // namespace pal
