#include "settings/ExportSettingsContent.h"

#include "settings/ExportSettingsChoices.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/tokens/Theme.h"

#include <initializer_list>

namespace pal {
namespace {

constexpr int resolutionColumns = 4;

std::vector<SegmentOption> frameRateOptions(std::initializer_list<int> rates)
{
    std::vector<SegmentOption> options;
    for (const int rate : rates)
        options.push_back({qint64(rate), QStringLiteral("%1 fps").arg(rate), {}});
    return options;
}

bool isGif(const ExportSettingsChoices& choices)
{
    return choices.format() == QStringLiteral("gif");
}

} // namespace

ExportSettingsContent::ExportSettingsContent(ExportSettingsChoices& choices, QWidget* parent)
    : SettingsPage(parent)
    , m_choices(choices)
{
    m_format = new SegmentedGlass({{QStringLiteral("mp4"), QStringLiteral("MP4"), {}},
                                   {QStringLiteral("gif"), QStringLiteral("GIF"), {}}});
    addSection(QStringLiteral("Format"),
               stackRows({m_format, makeCaption(QStringLiteral("Every export and quick export starts from these "
                                                               "choices; the export popover changes them too."))},
                         static_cast<int>(Theme::spaceS)));
    connect(m_format, &SegmentedGlass::selectionEdited, this,
            [this](const QVariant& value) { m_choices.setFormat(value.toString()); });

    m_resolution = new OptionTileGrid({{QStringLiteral("hd1080"), QStringLiteral("1080p"), {}},
                                       {QStringLiteral("qhd1440"), QStringLiteral("1440p"), {}},
                                       {QStringLiteral("uhd2160"), QStringLiteral("4K"), {}},
                                       {QStringLiteral("native"), QStringLiteral("Source"), {}}},
                                      resolutionColumns);
    addSection(QStringLiteral("Resolution"), m_resolution);
    connect(m_resolution, &OptionTileGrid::selectionEdited, this,
            [this](const QVariant& value) { m_choices.setResolution(value.toString()); });

    // Each format has its own rates and its own stored choice; the page shows the current one's.
    m_mp4FrameRate = new SegmentedGlass(frameRateOptions({30, 60}));
    m_gifFrameRate = new SegmentedGlass(frameRateOptions({10, 15, 30}));
    addSection(QStringLiteral("Frame Rate"), stackRows({m_mp4FrameRate, m_gifFrameRate}, 0));
    for (SegmentedGlass* picker : {m_mp4FrameRate, m_gifFrameRate})
        connect(picker, &SegmentedGlass::selectionEdited, this,
                [this](const QVariant& value) { m_choices.setFrameRate(value.toLongLong()); });

    m_quality = new SegmentedGlass({{QStringLiteral("smaller"), QStringLiteral("Smaller"), {}},
                                    {QStringLiteral("balanced"), QStringLiteral("Balanced"), {}},
                                    {QStringLiteral("best"), QStringLiteral("Best"), {}}});
    m_qualitySection = addSection(QStringLiteral("Quality"), m_quality);
    connect(m_quality, &SegmentedGlass::selectionEdited, this,
            [this](const QVariant& value) { m_choices.setQuality(value.toString()); });

    connect(&choices, &ExportSettingsChoices::changed, this, &ExportSettingsContent::showChoices);
    showChoices();
}

SegmentedGlass* ExportSettingsContent::frameRatePicker() const
{
    return isGif(m_choices) ? m_gifFrameRate : m_mp4FrameRate;
}

void ExportSettingsContent::showChoices()
{
    const bool gif = isGif(m_choices);
    m_format->setSelection(m_choices.format());
    m_resolution->setSelection(m_choices.resolution());
    m_mp4FrameRate->setVisible(!gif);
    m_gifFrameRate->setVisible(gif);
    frameRatePicker()->setSelection(qint64(m_choices.frameRate()));
    m_qualitySection->setVisible(!gif);
    m_quality->setSelection(m_choices.quality());
}

} // namespace pal
