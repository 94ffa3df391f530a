#include "editor/inspectors/look/CameraStyleControls.h"

#include "editor/inspectors/look/CameraEdits.h"
#include "editor/inspectors/look/LookLayout.h"
#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "project/CameraSettings.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"

#include <QVBoxLayout>

namespace pal {

namespace {

using namespace camerainspector;

std::vector<SegmentOption> shapeOptions()
{
    return {{int(CameraShape::square), QStringLiteral("Square"), QStringLiteral("square")},
            {int(CameraShape::rectangle), QStringLiteral("Rectangle"), QStringLiteral("rectangle")},
            {int(CameraShape::circle), QStringLiteral("Circle"), QStringLiteral("circle")}};
}

std::vector<SegmentOption> positionOptions()
{
    const auto option = [](CameraPosition position, const char* title) {
        return SegmentOption{int(position), QString::fromUtf8(title), std::nullopt};
    };
    return {option(CameraPosition::topLeft, "Top Left"),       option(CameraPosition::topCenter, "Top"),
            option(CameraPosition::topRight, "Top Right"),     option(CameraPosition::centerLeft, "Left"),
            option(CameraPosition::center, "Center"),          option(CameraPosition::centerRight, "Right"),
            option(CameraPosition::bottomLeft, "Bottom Left"), option(CameraPosition::bottomCenter, "Bottom"),
            option(CameraPosition::bottomRight, "Bottom Right")};
}

// Stores each style in turn; every one is a write of the caller's project.
void storeAll(const DocumentBinding<CameraStyle>& style, const std::vector<CameraStyle>& writes)
{
    for (const CameraStyle& each : writes)
        style.set(each);
}

} // namespace

CameraStyleControls::CameraStyleControls(DocumentBinding<CameraStyle> style, std::function<double()> canvasAspectRatio,
                                         QWidget* parent)
    : QWidget(parent), m_style(std::move(style)), m_canvasAspectRatio(std::move(canvasAspectRatio))
{
    ProjectDocument& document = m_style.document();
    const auto aspect = m_canvasAspectRatio;
    const DocumentBinding<CameraStyle> styleBinding = m_style;

    m_fullScreen = bindToggle(
        new SettingToggle(QStringLiteral("Full Screen"), false, QStringLiteral("arrow.up.left.and.arrow.down.right"),
                          QStringLiteral("Camera covers the whole canvas — the screen recording and cursor are hidden "
                                         "while it's active.")),
        bindMember(m_style, &CameraStyle::isFullScreen));

    m_shape = bindSegments(new SegmentedGlass(shapeOptions()),
                           DocumentBinding<QVariant>::storing(
                               document,
                               [styleBinding](const RecordingProject& p) { return QVariant(int(styleBinding.read(p).shape)); },
                               [styleBinding, aspect](ProjectDocument&, const QVariant& value) {
                                   storeAll(styleBinding, shapeWrites(styleBinding.get(), CameraShape(value.toInt()), aspect()));
                               }));

    m_position = bindTiles(
        new OptionTileGrid(positionOptions(), 3),
        DocumentBinding<QVariant>::storing(
            document,
            [styleBinding, aspect](const RecordingProject& p) {
                const auto position = shownPosition(styleBinding.read(p), aspect());
                return position ? QVariant(int(*position)) : QVariant();
            },
            [styleBinding, aspect](ProjectDocument&, const QVariant& value) {
                if (!value.isValid())
                    return;
                storeAll(styleBinding, positionWrites(styleBinding.get(), CameraPosition(value.toInt()), aspect()));
            }));

    m_size = bindSlider(new SettingSlider(QStringLiteral("Size"), {camerainspector::minimumSize, camerainspector::maximumSize}, truncatingPercentLabel),
                        DocumentBinding<double>::storing(
                            document, [styleBinding](const RecordingProject& p) { return styleBinding.read(p).sizeFraction; },
                            [styleBinding, aspect](ProjectDocument&, const double& size) {
                                storeAll(styleBinding, sizeWrites(styleBinding.get(), size, aspect()));
                            }));

    m_cornerRadius = bindSlider(
        new SettingSlider(QStringLiteral("Corner Radius"), {0, maximumCornerRadius}, wholePixelsLabel),
        bindMember(m_style, &CameraStyle::cornerRadius));

    auto* column = looklayout::panelColumn(this);
    column->addWidget(new PanelSection(QStringLiteral("Selected Piece Appearance"), m_fullScreen));

    m_roundness = looklayout::stacked(
        {new InspectorSectionDivider, new PanelSection(QStringLiteral("Roundness"), m_cornerRadius)},
        looklayout::panelSpacing);
    m_bubbleSections = looklayout::stacked(
        {new InspectorSectionDivider, new PanelSection(QStringLiteral("Shape"), m_shape), new InspectorSectionDivider,
         new PanelSection(QStringLiteral("Position"),
                          looklayout::stacked({m_position, new InspectorNote(QStringLiteral(
                                                                   "Drag the camera on the canvas to place it anywhere."))},
                                              8)),
         new InspectorSectionDivider, new PanelSection(QStringLiteral("Size"), m_size), m_roundness},
        looklayout::panelSpacing);
    column->addWidget(m_bubbleSections);

    connect(&document, &ProjectDocument::projectChanged, this, &CameraStyleControls::refresh);
    refresh();
}

void CameraStyleControls::refresh()
{
    const CameraStyle style = m_style.get();
    m_bubbleSections->setVisible(!style.isFullScreen);
    m_roundness->setVisible(style.shape != CameraShape::circle);
}

} // namespace pal
