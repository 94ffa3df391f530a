#include "recording/RecordedMediaRepair.h"

#include "platform/log/AppLog.h"
#include "platform/media/FragmentedMovieRepair.h"
#include "recording/RecordedMediaFiles.h"

#include <string_view>

namespace pal {

void cutTornRecordedMedia(const std::filesystem::path& package)
{
    for (const std::string_view name : {screenFileName, systemAudioFileName, microphoneFileName, cameraFileName}) {
        const std::filesystem::path file = package / name;
        std::error_code error;
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)))
            continue;
        const auto repaired = cutToLastCompleteFragment(file);
        if (!repaired)
            AppLog::error(LogCategory::project, "Couldn't check %{public}s for a torn fragment: %{public}s",
                          {std::string(name), repaired.error()});
        else if (repaired->removedBytes > 0)
            AppLog::warning(LogCategory::project, "Cut the torn last fragment (%{public}d bytes) off %{public}s",
                            {std::int64_t(repaired->removedBytes), std::string(name)});
    }
}

} // namespace pal
