#include "audio/ClickSoundPlayer.h"

#include "platform/log/AppLog.h"
#include "platform/system/ResourceLocator.h"

#include <string>

namespace pal {

std::string_view ClickSoundPlayer::soundFileName(ClickSoundOption option)
{
    switch (option) {
    case ClickSoundOption::none: return {};
    case ClickSoundOption::classic: return "click-classic.wav";
    case ClickSoundOption::soft: return "click-soft.wav";
    }
    return {};
}

std::optional<std::filesystem::path> ClickSoundPlayer::soundURL(ClickSoundOption option)
{
    return soundURL(option, ResourceLocator::roots());
}

std::optional<std::filesystem::path> ClickSoundPlayer::soundURL(ClickSoundOption option,
                                                                std::span<const std::filesystem::path> roots)
{
    const std::string_view fileName = soundFileName(option);
    if (fileName.empty())
        return std::nullopt;
    if (auto inFolder = ResourceLocator::find(std::string(soundsFolderName) + "/" + std::string(fileName), roots))
        return inFolder;
    if (auto atTop = ResourceLocator::find(fileName, roots))
        return atTop;
    AppLog::error(LogCategory::cursor, "Missing click sound asset: %{public}s", {fileName});
    return std::nullopt;
}

} // namespace pal
