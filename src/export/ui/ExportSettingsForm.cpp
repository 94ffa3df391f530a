#include "export/ui/ExportSettingsForm.h"

#include "export/ExportSettingsStore.h"
#include "export/ui/ExportPresentation.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>
#include <QLabel>

namespace pal {
namespace {

constexpr int resolutionColumns = 4;
constexpr qreal noteSize = 10;

QWidget* makeUpscaleNote(QWidget* parent)
{
    auto* note = new QWidget(parent);
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(Theme::spaceXS));
    row->addWidget(new SymbolLabel(QStringLiteral("info.circle"), noteSize + 1, Theme::textTertiary(), 14, note));
    QLabel* text = makePlainLabel(QStringLiteral("The source is smaller than 4K and will be upscaled."),
                                  Theme::font(noteSize, QFont::Normal), Theme::textTertiary(), note);
    row->addWidget(text, 1);
    return note;
}

} // namespace

ExportSettingsForm::ExportSettingsForm(ExportSettingsStore& settings, std::int64_t sourceHeight,
                                       CanvasAspectRatio aspectRatio, bool showsUpscaleWarning, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_sourceHeight(sourceHeight)
    , m_aspectRatio(aspectRatio)
    , m_showsUpscaleWarning(showsUpscaleWarning)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(Theme::spaceL));
    const auto addRow = [&](const QString& title, QWidget* content) {
        auto* section = new PanelSection(title, content, nullptr, this);
        column->addWidget(section);
        m_rows.push_back({title, section});
    };

    m_format = new SegmentedGlass(formatOptions());
    connect(m_format, &SegmentedGlass::selectionEdited, this,
            [this](const QVariant& value) { m_settings.setFormat(static_cast<ExportFormat>(value.toInt())); });
    addRow(QStringLiteral("Format"), m_format);

    auto* resolutionColumn = new QWidget;
    auto* resolutionLayout = new QVBoxLayout(resolutionColumn);
    resolutionLayout->setContentsMargins(0, 0, 0, 0);
    resolutionLayout->setSpacing(static_cast<int>(Theme::spaceM));
    m_resolution = new OptionTileGrid(resolutionOptions(), resolutionColumns, {}, resolutionColumn);
    connect(m_resolution, &OptionTileGrid::selectionEdited, this, [this](const QVariant& value) {
        m_settings.setResolution(static_cast<ExportResolutionPreset>(value.toInt()));
    });
    resolutionLayout->addWidget(m_resolution);
    m_upscaleNote = makeUpscaleNote(resolutionColumn);
    resolutionLayout->addWidget(m_upscaleNote);
    addRow(QStringLiteral("Resolution"), resolutionColumn);

    m_frameRateHolder = new QWidget;
    auto* frameRateLayout = new QVBoxLayout(m_frameRateHolder);
    frameRateLayout->setContentsMargins(0, 0, 0, 0);
    addRow(QStringLiteral("Frame Rate"), m_frameRateHolder);

    m_quality = new SegmentedGlass(qualityOptions());
    connect(m_quality, &SegmentedGlass::selectionEdited, this,
            [this](const QVariant& value) { m_settings.setQuality(static_cast<ExportQuality>(value.toInt())); });
    addRow(QStringLiteral("Quality"), m_quality);

    connect(&m_settings, &ExportSettingsStore::changed, this, &ExportSettingsForm::showSettings);
    showSettings();
}

std::vector<QString> ExportSettingsForm::rowTitles() const
{
    std::vector<QString> titles;
    for (const auto& [title, section] : m_rows)
        if (!section->isHidden())
            titles.push_back(title);
    return titles;
}

bool ExportSettingsForm::isShowingUpscaleNote() const
{
    return !m_upscaleNote->isHidden();
}

void ExportSettingsForm::showSettings()
{
    const ExportFormat format = m_settings.format();
    m_format->setSelection(int(format));
    m_resolution->setSelection(int(m_settings.resolution()));
    m_upscaleNote->setHidden(!showsUpscaleNote(m_showsUpscaleWarning, m_settings.resolution(), m_sourceHeight));

    // Each format has its own list of rates; the picker is made anew when the format changes.
    if (!m_frameRate || m_frameRateFormat != format) {
        delete m_frameRate;
        m_frameRate = new SegmentedGlass(frameRateOptions(format), {}, m_frameRateHolder);
        m_frameRate->setAccessibleName(QStringLiteral("Frame Rate"));
        m_frameRateFormat = format;
        m_frameRateHolder->layout()->addWidget(m_frameRate);
        connect(m_frameRate, &SegmentedGlass::selectionEdited, this,
                [this](const QVariant& value) { m_settings.setFrameRate(value.toLongLong()); });
    }
    m_frameRate->setSelection(QVariant::fromValue(qint64(m_settings.frameRate())));

    m_quality->setSelection(int(m_settings.quality()));
    m_rows.back().second->setHidden(format != ExportFormat::mp4);
}

} // namespace pal
