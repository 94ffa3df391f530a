#pragma once
// How the settings screen names and lists its pages.

#include "appstate/SettingsCategory.h"

#include <QString>

#include <array>

namespace pal {

inline constexpr std::array allSettingsCategories{SettingsCategory::general, SettingsCategory::recording,
                                                  SettingsCategory::editor, SettingsCategory::exportSettings,
                                                  SettingsCategory::shortcuts};

QString settingsCategoryTitle(SettingsCategory category);
QString settingsCategorySymbol(SettingsCategory category);
// One line under the title in the page list and the header. The general page names the taskbar
// only while it offers the taskbar setting (there is a system tray to keep the icon in).
QString settingsCategorySummary(SettingsCategory category, bool offersTaskbar = true);

} // namespace pal
