#include "editor/inspectors/look/DeviceFrameInspector.h"

#include "editor/inspectors/look/DeviceFrameChoices.h"
#include "editor/inspectors/look/LookLayout.h"
#include "editor/inspectors/look/LookThumbnails.h"
#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "project/ProjectDocument.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/MenuTitle.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>

namespace pal {

namespace {

using namespace deviceinspector;

constexpr double minimumScale = 0.5;
constexpr double maximumScale = 1.5;
QColor badgeFill() { return QColor::fromRgbF(0.18f, 0.188f, 0.204f); }
QColor badgeGreen() { return QColor::fromRgbF(0.31f, 0.85f, 0.55f); }
constexpr qreal badgeFontSize = 11;

QString text(const std::string& value) { return QString::fromStdString(value); }

// Gives the menu entry the picture once it is drawn (at once when the cache has it).
void setPicture(QAction* action, QFuture<EditorImageCache::Result> picture)
{
    const auto apply = [action = QPointer<QAction>(action)](const EditorImageCache::Result& image) {
        if (action && image)
            action->setIcon(QIcon(QPixmap::fromImage(*image)));
    };
    if (picture.isFinished()) {
        apply(picture.resultCount() > 0 ? picture.result() : std::nullopt);
        return;
    }
    auto* watcher = new QFutureWatcher<EditorImageCache::Result>(action);
    QObject::connect(watcher, &QFutureWatcherBase::finished, action, [watcher, apply] {
        const auto future = watcher->future();
        apply(future.resultCount() > 0 ? future.result() : std::nullopt);
    });
    watcher->setFuture(picture);
}

// The orientations offered; a device held the other way round marks neither.
QVariant shownOrientation(DeviceOrientationMode mode)
{
    return mode == DeviceOrientationMode::landscapeRight ? QVariant() : QVariant(int(mode));
}

} // namespace

DeviceFrameInspector::DeviceFrameInspector(ProjectDocument& document, const DeviceFrameCatalog& catalog,
                                           EditorImageCache& cache, QWidget* parent)
    : QWidget(parent), m_document(document), m_catalog(catalog), m_cache(cache)
{
    // Where the recording came from.
    auto* badge = new GlassInset(18, badgeFill());
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(12, 8, 12, 8);
    badgeRow->setSpacing(6);
    badgeRow->addWidget(new SymbolLabel(QStringLiteral("checkmark.seal.fill"), badgeFontSize, badgeGreen(), 14));
    m_badgeText = makePlainLabel(QString(), Theme::font(badgeFontSize, QFont::Normal), Theme::textSecondary(), badge);
    badgeRow->addWidget(m_badgeText);
    badgeRow->addStretch(1);
    m_badge = badge;

    auto* frameToggle = bindToggle(new SettingToggle(QStringLiteral("Device Frame"), false, QStringLiteral("iphone")),
                                   bindField(document, &RecordingProject::deviceFrame, &DeviceFrameSettings::enabled));

    // Mockup.
    m_renderModes = bindSegments(
        new SegmentedGlass({{int(DeviceFrameRenderMode::twoD), QStringLiteral("2D"), QStringLiteral("rectangle")},
                            {int(DeviceFrameRenderMode::threeD), QStringLiteral("3D"), QStringLiteral("cube")}}),
        DocumentBinding<QVariant>::storing(
            document, [](const RecordingProject& p) { return QVariant(int(p.deviceFrame.effectiveRenderMode())); },
            [](ProjectDocument& doc, const QVariant& value) {
                for (const DeviceFrameSettings& settings :
                     renderModeWrites(doc.project().deviceFrame, DeviceFrameRenderMode(value.toInt())))
                    doc.modify([&](RecordingProject& p) { p.deviceFrame = settings; });
            }));
    m_threeDModel = new SelectableRow(QStringLiteral("iphone.gen3"), QStringLiteral("iPhone 15 Pro Max"),
                                      QStringLiteral("Black Titanium · 3D"), true);
    // The 3-D mode has this one model: the row says so and takes no clicks.
    m_threeDModel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_threeDModel->setFocusPolicy(Qt::NoFocus);
    m_modelMenu = new GlassMenu(QString(), QStringLiteral("iphone.gen3"), [this](QMenu& menu) {
        const DeviceClass recorded = recordedDeviceClass(m_document.project());
        const double ratio = devicePixelRatioF();
        for (const DeviceFrameDefinition* definition : availableDefinitions(m_catalog, recorded)) {
            QAction* action = menu.addAction(menuTitle(text(definition->displayName)));
            const std::string id = definition->id;
            connect(action, &QAction::triggered, this, [this, id] { chooseModel(id); });
            setPicture(action, lookthumbnails::loadDeviceFrameIcon(m_cache, *definition, std::nullopt,
                                                                   lookthumbnails::deviceFrameIconSide, ratio));
        }
    });
    m_colorMenu = new GlassMenu(QString(), QStringLiteral("paintpalette"), [this](QMenu& menu) {
        const RecordingProject& project = m_document.project();
        const DeviceFrameDefinition& definition =
            currentDefinition(m_catalog, project.deviceFrame, recordedDeviceClass(project));
        const double ratio = devicePixelRatioF();
        for (const DeviceFrameColorOption& color : definition.colors) {
            QAction* action = menu.addAction(menuTitle(text(color.displayName)));
            const std::string id = color.id;
            connect(action, &QAction::triggered, this, [this, id] { chooseColor(id); });
            setPicture(action, lookthumbnails::loadDeviceFrameIcon(m_cache, definition, id,
                                                                   lookthumbnails::deviceFrameIconSide, ratio));
        }
    });
    auto* mockup = new PanelSection(QStringLiteral("Mockup"),
                                    looklayout::stacked({m_renderModes, m_threeDModel, m_modelMenu, m_colorMenu}, 8));

    // Layout.
    m_orientations = bindSegments(
        new SegmentedGlass({{int(DeviceOrientationMode::portrait), QStringLiteral("Portrait"), QStringLiteral("iphone")},
                            {int(DeviceOrientationMode::landscapeLeft), QStringLiteral("Landscape"),
                             QStringLiteral("iphone.landscape")}}),
        DocumentBinding<QVariant>(
            document, [](const RecordingProject& p) { return shownOrientation(p.deviceFrame.orientationMode); },
            [](RecordingProject& p, const QVariant& value) {
                p.deviceFrame.orientationMode = DeviceOrientationMode(value.toInt());
            }));
    auto* scale = bindSlider(new SettingSlider(QStringLiteral("Scale"), {minimumScale, maximumScale}, scaleLabel),
                             bindField(document, &RecordingProject::deviceFrame, &DeviceFrameSettings::scale));
    auto* layout = new PanelSection(QStringLiteral("Layout"), looklayout::stacked({m_orientations, scale}, 16));

    m_frameSections = looklayout::stacked({new InspectorSectionDivider, mockup, new InspectorSectionDivider, layout},
                                          looklayout::panelSpacing);

    auto* column = looklayout::panelColumn(this);
    column->addWidget(m_badge);
    column->addWidget(frameToggle);
    column->addWidget(m_frameSections);
    column->addStretch(1);

    connect(&document, &ProjectDocument::projectChanged, this, &DeviceFrameInspector::refresh);
    refresh();
}

QString DeviceFrameInspector::badgeText() const { return m_badge->isVisibleTo(this) ? m_badgeText->text() : QString(); }

void DeviceFrameInspector::chooseModel(const std::string& definitionID)
{
    for (const DeviceFrameSettings& settings : modelWrites(m_document.project().deviceFrame, definitionID))
        m_document.modify([&](RecordingProject& p) { p.deviceFrame = settings; });
}

void DeviceFrameInspector::chooseColor(const std::string& colorID)
{
    m_document.modify([&](RecordingProject& p) { p.deviceFrame.colorID = colorID; });
}

void DeviceFrameInspector::refresh()
{
    const RecordingProject& project = m_document.project();
    const DeviceFrameSettings& frame = project.deviceFrame;
    const DeviceClass recorded = recordedDeviceClass(project);

    const auto device = recordedDeviceName(project);
    m_badge->setVisible(device.has_value());
    m_badgeText->setText(device ? QStringLiteral("Recorded from ") + text(*device) : QString());

    m_frameSections->setVisible(frame.enabled);
    m_renderModes->setVisible(offersRenderModes(recorded));
    const bool threeD = showsThreeDModel(recorded, frame);
    m_threeDModel->setVisible(threeD);
    const DeviceFrameDefinition& definition = currentDefinition(m_catalog, frame, recorded);
    m_modelMenu->setVisible(!threeD);
    m_modelMenu->setText(text(definition.displayName));
    m_colorMenu->setVisible(!threeD && definition.colors.size() >= 2);
    m_colorMenu->setText(text(definition.colorOption(frame.colorID).displayName));
    m_orientations->setVisible(!threeD);
}

} // namespace pal
