#include "export/ExportScratch.h"

#include "export/QuickExportStaging.h"
#include "platform/log/AppLog.h"
#include "project/Uuid.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace pal {
namespace {

constexpr const char* recordExtension = ".scratch";
// Larger than any path a record could name; a bigger file isn't one of ours.
constexpr std::uintmax_t maxRecordBytes = 8192;

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

bool isRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

// The shapes an export's scratch has; a record naming anything else is not trusted.
bool looksLikeExportScratch(const std::filesystem::path& path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error)
        return false;
    const std::string name = path.filename().string();
    if (std::filesystem::is_regular_file(status))
        return name.size() > 9 && name.starts_with('.') && name.ends_with(".partial");
    if (!std::filesystem::is_directory(status) || !Uuid::fromString(name))
        return false;
    std::filesystem::directory_iterator it(path, error);
    if (error)
        return false;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            return false;
        const std::string entry = it->path().filename().string();
        if ((entry != "video.mov" && entry != "audio.m4a") || !isRegularFile(it->path()))
            return false;
    }
    return true;
}

} // namespace

std::expected<std::filesystem::path, std::error_code> exportScratchDirectory()
{
    auto quickExports = quickExportsDirectory();
    if (!quickExports)
        return std::unexpected(quickExports.error());
    const std::filesystem::path folder = quickExports->parent_path() / "ExportScratch";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return std::unexpected(error);
    return folder;
}

std::expected<ExportScratchClaim, std::error_code> ExportScratchClaim::claim(const std::filesystem::path& path)
{
    auto folder = exportScratchDirectory();
    if (!folder)
        return std::unexpected(folder.error());
    const std::string id = Uuid::random().toString();
    // Written and locked under a name the sweep ignores, then renamed: a record is never seen empty
    // or unlocked.
    const std::filesystem::path pending = *folder / (id + ".pending");
    const std::filesystem::path record = *folder / (id + recordExtension);
    const int fd = ::open(pending.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(lastError());
    const std::string text = std::filesystem::absolute(path).string();
    const bool written = ::flock(fd, LOCK_EX | LOCK_NB) == 0
                         && ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0
                         && ::rename(pending.c_str(), record.c_str()) == 0;
    if (!written) {
        const std::error_code error = lastError();
        ::unlink(pending.c_str());
        ::close(fd);
        return std::unexpected(error);
    }
    return ExportScratchClaim(record, fd);
}

ExportScratchClaim::ExportScratchClaim(ExportScratchClaim&& other) noexcept
    : m_record(std::exchange(other.m_record, {})), m_fd(std::exchange(other.m_fd, -1))
{
}

ExportScratchClaim& ExportScratchClaim::operator=(ExportScratchClaim&& other) noexcept
{
    if (this != &other) {
        release();
        m_record = std::exchange(other.m_record, {});
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

ExportScratchClaim::~ExportScratchClaim()
{
    release();
}

void ExportScratchClaim::release()
{
    if (m_fd < 0)
        return;
    ::unlink(m_record.c_str());
    ::close(m_fd);
    m_fd = -1;
}

int removeDeadExportLeftovers()
{
    auto folder = exportScratchDirectory();
    if (!folder)
        return 0;
    int removed = 0;
    std::error_code error;
    std::filesystem::directory_iterator it(*folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path record = it->path();
        if (record.extension() != recordExtension || !isRegularFile(record))
            continue;
        const int fd = ::open(record.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Held: its export is still running, in this process or another.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        std::error_code sizeError;
        const auto size = std::filesystem::file_size(record, sizeError);
        std::string text;
        if (!sizeError && size <= maxRecordBytes) {
            std::ifstream in(record, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        const std::filesystem::path scratch(text);
        if (scratch.is_absolute() && looksLikeExportScratch(scratch)) {
            std::error_code removeError;
            std::filesystem::remove_all(scratch, removeError);
            if (!removeError) {
                ++removed;
                AppLog::info(LogCategory::exportRender, "Removed what an unfinished export left: %s", {scratch});
            }
        }
        ::unlink(record.c_str());
        ::close(fd);
    }
    return removed;
}

} // namespace pal
