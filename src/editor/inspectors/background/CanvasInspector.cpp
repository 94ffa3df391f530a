#include "editor/inspectors/background/CanvasInspector.h"

#include "appstate/AppSettingsStore.h"
#include "editor/context/EditorContext.h"
#include "editor/inspectors/background/BackgroundInspector.h"
#include "editor/inspectors/background/WallpaperSource.h"
#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/DrawnBinding.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "features/decorations/background/EditorImageCache.h"
#include "project/ProjectDocument.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"

#include <QVBoxLayout>

#include <cmath>

namespace pal {

namespace {

// 47.8 → "47": the points cut toward zero, no unit.
QString wholeNumberLabel(double value) { return QString::number(static_cast<long long>(std::trunc(value))); }

QVBoxLayout* column(QWidget* host, int spacing)
{
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

CanvasInspector::CanvasInspector(ProjectDocument& document, SettingsStore& defaults,
                                 std::shared_ptr<const WallpaperSource> wallpapers, EditorImageCache& images,
                                 QWidget* parent)
    : QWidget(parent), m_document(document)
{
    auto* layout = column(this, 26);

    m_background = new BackgroundInspector(document, defaults, std::move(wallpapers), images);
    layout->addWidget(new PanelSection(tr("Background"), m_background));
    layout->addWidget(new InspectorSectionDivider);

    auto* framing = new QWidget;
    auto* framingLayout = column(framing, 16);
    m_padding = bindSlider(new SettingSlider(tr("Padding"), {0, maximumCanvasPadding}, wholeNumberLabel),
                           bindDrawnField(document, &RecordingProject::canvas, &CanvasSettings::padding, drawnCanvas));
    m_cornerRadius =
        bindSlider(new SettingSlider(tr("Corner Radius"), {0, maximumCanvasCornerRadius}, wholeNumberLabel),
                   bindDrawnField(document, &RecordingProject::canvas, &CanvasSettings::cornerRadius, drawnCanvas));
    framingLayout->addWidget(m_padding);
    framingLayout->addWidget(m_cornerRadius);
    layout->addWidget(new PanelSection(tr("Framing"), framing));
    layout->addWidget(new InspectorSectionDivider);

    auto* shadow = new QWidget;
    auto* shadowLayout = column(shadow, 12);
    m_dropShadow = bindToggle(new SettingToggle(tr("Drop Shadow"), false),
                              bindField(document, &RecordingProject::canvas, &CanvasSettings::shadowEnabled));
    m_strength = bindSlider(new SettingSlider(tr("Strength"), {0, 1}, truncatingPercentLabel),
                            bindDrawnField(document, &RecordingProject::canvas, &CanvasSettings::shadowOpacity, drawnCanvas));
    shadowLayout->addWidget(m_dropShadow);
    shadowLayout->addWidget(m_strength);
    layout->addWidget(new PanelSection(tr("Shadow"), shadow));
    layout->addStretch(1);

    // Turning the shadow off hides its strength and keeps it, so it comes back as it was.
    connect(&document, &ProjectDocument::projectChanged, this, &CanvasInspector::showShadow);
    showShadow();
}

void CanvasInspector::showShadow() { m_strength->setVisible(m_document.project().canvas.shadowEnabled); }

QWidget* makeCanvasInspector(EditorContext& context)
{
    return new CanvasInspector(context.document, context.settings.app.defaults(), WallpaperSource::desktop(),
                               EditorImageCache::shared());
}

} // namespace pal
