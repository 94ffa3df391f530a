#include "settings/SettingsCategories.h"

namespace pal {

QString settingsCategoryTitle(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::general: return QStringLiteral("General");
    case SettingsCategory::recording: return QStringLiteral("Recording");
    case SettingsCategory::editor: return QStringLiteral("Editor");
    case SettingsCategory::exportSettings: return QStringLiteral("Export");
    case SettingsCategory::shortcuts: return QStringLiteral("Shortcuts");
    }
    return {};
}

QString settingsCategorySymbol(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::general: return QStringLiteral("gearshape");
    case SettingsCategory::recording: return QStringLiteral("record.circle");
    case SettingsCategory::editor: return QStringLiteral("slider.horizontal.3");
    case SettingsCategory::exportSettings: return QStringLiteral("square.and.arrow.up");
    case SettingsCategory::shortcuts: return QStringLiteral("keyboard");
    }
    return {};
}

QString settingsCategorySummary(SettingsCategory category, bool offersTaskbar)
{
    switch (category) {
    case SettingsCategory::general:
        return offersTaskbar ? QStringLiteral("Login, taskbar and folder") : QStringLiteral("Login and folder");
    case SettingsCategory::recording: return QStringLiteral("Frame rate and countdown");
    case SettingsCategory::editor: return QStringLiteral("Slices and preview");
    case SettingsCategory::exportSettings: return QStringLiteral("Format and quality");
    case SettingsCategory::shortcuts: return QStringLiteral("Recording and editing keys");
    }
    return {};
}

} // namespace pal
