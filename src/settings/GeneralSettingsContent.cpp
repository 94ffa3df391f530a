#include "settings/GeneralSettingsContent.h"

#include "appstate/AppSettingsStore.h"
#include "appstate/DesktopIntegration.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>

namespace pal {
namespace {

constexpr qreal folderSymbolSize = 13;
constexpr int folderSymbolFrame = 18;
constexpr int folderWellHeight = 36;
// Under a toggle's title: past its symbol's frame and the gap after it.
constexpr int toggleTextIndent = 18 + static_cast<int>(Theme::spaceS);

QWidget* indented(QWidget* content, int indent)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(indent);
    row->addWidget(content, 1);
    return box;
}

} // namespace

std::optional<std::filesystem::path> chooseFolderWithDialog(QWidget* parent, const std::filesystem::path& current)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent, QStringLiteral("Choose Recordings Folder"),
                                                             QString::fromStdString(current.string()));
    if (chosen.isEmpty())
        return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

QString displayedFolderPath(const std::filesystem::path& folder)
{
    const QString path = QDir::cleanPath(QString::fromStdString(folder.string()));
    const QString home = QDir::cleanPath(QDir::homePath());
    if (path == home)
        return QStringLiteral("~");
    if (home != QStringLiteral("/") && path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

GeneralSettingsContent::GeneralSettingsContent(AppSettingsStore& settings, LaunchAtLoginController& launchAtLogin,
                                               std::function<bool()> isTrayAvailable, FolderChooser chooseFolder,
                                               QWidget* parent)
    : SettingsPage(parent)
    , m_settings(settings)
    , m_launchAtLoginController(launchAtLogin)
    , m_isTrayAvailable(std::move(isTrayAvailable))
    , m_chooseFolderWith(std::move(chooseFolder))
{
    m_launchAtLogin = new SettingToggle(QStringLiteral("Launch at Login"), launchAtLogin.isEnabled(),
                                        QStringLiteral("power"),
                                        QStringLiteral("Starts Pallastrome when you log in to your desktop."));
    m_launchAtLoginMessage = new MessageLabel;
    addSection(QStringLiteral("Startup"),
               stackRows({m_launchAtLogin, indented(m_launchAtLoginMessage, toggleTextIndent)}, 4));
    connect(m_launchAtLogin, &SettingToggle::isOnEdited, this,
            [this](bool on) { m_launchAtLoginController.setEnabled(on); });
    connect(&launchAtLogin, &LaunchAtLoginController::changed, this, &GeneralSettingsContent::showLaunchAtLogin);

    m_hideFromTaskbar = new SettingToggle(
        QStringLiteral("Hide from Taskbar"), settings.hidesDockIcon(), QStringLiteral("eye.slash"),
        QStringLiteral("While no project or quick export is open, Pallastrome keeps only its icon in the system tray."));
    m_taskbarSection = addSection(QStringLiteral("Taskbar"), m_hideFromTaskbar);
    connect(m_hideFromTaskbar, &SettingToggle::isOnEdited, &settings, &AppSettingsStore::setHidesDockIcon);

    auto* well = new GlassInset(Theme::radiusS, Theme::surfaceRaised());
    well->setFixedHeight(folderWellHeight);
    auto* wellRow = new QHBoxLayout(well);
    wellRow->setContentsMargins(static_cast<int>(Theme::spaceM), 0, static_cast<int>(Theme::spaceM), 0);
    wellRow->setSpacing(static_cast<int>(Theme::spaceS));
    wellRow->addWidget(new SymbolLabel(QStringLiteral("folder"), folderSymbolSize, Theme::accentHighlight(),
                                       folderSymbolFrame));
    m_folderLabel = new ElidedLabel(QString(), Theme::font(12, QFont::Medium), Theme::textPrimary(), Qt::ElideMiddle);
    wellRow->addWidget(m_folderLabel, 1);
    m_chooseFolder = new SecondaryButton(QStringLiteral("Choose…"));
    auto* folderRow = new QWidget;
    auto* folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(static_cast<int>(Theme::spaceS));
    folderLayout->addWidget(well, 1);
    folderLayout->addWidget(m_chooseFolder);
    m_folderMessage = new MessageLabel;
    addSection(QStringLiteral("Recordings Folder"),
               stackRows({folderRow, makeCaption(QStringLiteral("New recordings are saved in this folder. It is made "
                                                                "when the first recording needs it.")),
                          m_folderMessage},
                         static_cast<int>(Theme::spaceS)));
    connect(m_chooseFolder, &QAbstractButton::clicked, this, &GeneralSettingsContent::chooseRecordingsFolder);

    for (const auto changed : {&AppSettingsStore::hidesDockIconChanged, &AppSettingsStore::recordingDirectoryChanged,
                               &AppSettingsStore::recordingDirectoryErrorChanged})
        connect(&settings, changed, this, &GeneralSettingsContent::showSettings);
    m_taskbarSection->setVisible(offersTaskbar());
    showLaunchAtLogin();
    showSettings();
}

void GeneralSettingsContent::showEvent(QShowEvent* event)
{
    // The autostart entry can change behind our back (another tool, the desktop's own settings).
    m_launchAtLoginController.refresh();
    m_taskbarSection->setVisible(offersTaskbar());
    SettingsPage::showEvent(event);
}

void GeneralSettingsContent::showLaunchAtLogin()
{
    m_launchAtLogin->setOn(m_launchAtLoginController.isEnabled());
    m_launchAtLoginMessage->setMessage(m_launchAtLoginController.errorMessage());
}

void GeneralSettingsContent::showSettings()
{
    m_hideFromTaskbar->setOn(m_settings.hidesDockIcon());
    m_folderLabel->setText(displayedFolderPath(m_settings.recordingDirectory()));
    m_folderLabel->setToolTip(QString::fromStdString(m_settings.recordingDirectory().string()));
    m_folderMessage->setMessage(m_settings.recordingDirectoryError());
}

void GeneralSettingsContent::chooseRecordingsFolder()
{
    if (!m_chooseFolderWith)
        return;
    const auto chosen = m_chooseFolderWith(this, m_settings.recordingDirectory());
    if (!chosen)
        return;
    // A refusal leaves the previous folder in use; the store's message says why.
    m_settings.setRecordingDirectory(*chosen);
}

} // namespace pal
