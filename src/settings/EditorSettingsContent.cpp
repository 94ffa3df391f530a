#include "settings/EditorSettingsContent.h"

#include "appstate/AppSettingsStore.h"
#include "appstate/PreviewPerformanceSettings.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/ToggleRows.h"
#include "ui/tokens/Theme.h"

namespace pal {
namespace {

QString previewModeText(PreviewPerformanceMode mode)
{
    switch (mode) {
    case PreviewPerformanceMode::quality:
        return QStringLiteral("The preview shows every effect: motion blur, shadows and full-size backgrounds.");
    case PreviewPerformanceMode::performance:
        return QStringLiteral("The preview leaves out motion blur and shadows and draws image backgrounds at half "
                              "size, so playback stays smooth. Exports always use every effect.");
    }
    return {};
}

} // namespace

EditorSettingsContent::EditorSettingsContent(AppSettingsStore& settings, PreviewPerformanceSettingsStore& preview,
                                             QWidget* parent)
    : SettingsPage(parent)
    , m_settings(settings)
    , m_preview(preview)
{
    m_ripple = new SelectableRow(QStringLiteral("arrow.left.to.line"), QStringLiteral("Close the Gap"),
                                 QStringLiteral("Everything after the piece slides back; the edit gets shorter."), false);
    m_lift = new SelectableRow(QStringLiteral("rectangle.dashed"), QStringLiteral("Leave a Gap"),
                               QStringLiteral("The piece's span stays blank; the edit keeps its length."), false);
    addSection(QStringLiteral("Deleting a Slice"),
               stackRows({m_ripple, m_lift,
                          makeCaption(QStringLiteral("Used by the piece controls and by Remove Previous Slice."))},
                         static_cast<int>(Theme::spaceXS)));
    connect(m_ripple, &QAbstractButton::clicked, this, [this] { m_settings.setSliceDeleteMode(SliceDeleteMode::ripple); });
    connect(m_lift, &QAbstractButton::clicked, this, [this] { m_settings.setSliceDeleteMode(SliceDeleteMode::lift); });

    m_previewMode = new SegmentedGlass({{pickerValue(PreviewPerformanceMode::quality), QStringLiteral("Quality"), {}},
                                        {pickerValue(PreviewPerformanceMode::performance),
                                         QStringLiteral("Performance"), {}}});
    m_previewModeCaption = makeCaption(QString());
    m_powerSaving = new SettingToggle(QStringLiteral("Power Saving"), false, QStringLiteral("leaf"),
                                      QStringLiteral("Updates the preview 15 times a second instead of 30."));
    addSection(QStringLiteral("Preview"), stackRows({m_previewMode, m_previewModeCaption, m_powerSaving},
                                                    static_cast<int>(Theme::spaceM)));
    connect(m_previewMode, &SegmentedGlass::selectionEdited, this, [this](const QVariant& value) {
        if (const auto mode = pickedCase<PreviewPerformanceMode>(value))
            m_preview.setMode(*mode);
    });
    connect(m_powerSaving, &SettingToggle::isOnEdited, &preview, &PreviewPerformanceSettingsStore::setPowerSaving);

    connect(&settings, &AppSettingsStore::sliceDeleteModeChanged, this, &EditorSettingsContent::showSettings);
    connect(&preview, &PreviewPerformanceSettingsStore::modeChanged, this, &EditorSettingsContent::showSettings);
    connect(&preview, &PreviewPerformanceSettingsStore::powerSavingChanged, this, &EditorSettingsContent::showSettings);
    showSettings();
}

void EditorSettingsContent::showSettings()
{
    m_ripple->setSelected(m_settings.sliceDeleteMode() == SliceDeleteMode::ripple);
    m_lift->setSelected(m_settings.sliceDeleteMode() == SliceDeleteMode::lift);
    m_previewMode->setSelection(pickerValue(m_preview.mode()));
    m_previewModeCaption->setText(previewModeText(m_preview.mode()));
    m_powerSaving->setOn(m_preview.powerSaving());
}

} // namespace pal
