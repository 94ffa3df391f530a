#pragma once
// The pages of the settings screen, in the order it lists them.

namespace pal {

enum class SettingsCategory { general, recording, editor, exportSettings, shortcuts };

} // namespace pal
