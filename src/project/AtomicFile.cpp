#include "project/AtomicFile.h"

#include "project/Uuid.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace pal {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// Closes a descriptor and, unless released, removes the temporary file it belongs to.
class TemporaryFile {
public:
    TemporaryFile(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_kept)
            ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return m_fd; }
    std::error_code close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? std::error_code{} : lastError();
    }
    void keep() { m_kept = true; }

private:
    int m_fd;
    std::filesystem::path m_path;
    bool m_kept = false;
};

} // namespace

std::expected<void, std::error_code> writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                                         unsigned mode)
{
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const std::filesystem::path temporary =
        folder / ("." + target.filename().string() + "." + Uuid::random().toString().substr(0, 8) + ".tmp");

    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return std::unexpected(lastError());
    TemporaryFile file(fd, temporary);

    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(file.fd(), data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(lastError());
        }
        data += written;
        left -= std::size_t(written);
    }
    if (::fsync(file.fd()) != 0)
        return std::unexpected(lastError());
    if (const auto ec = file.close())
        return std::unexpected(ec);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return std::unexpected(lastError());
    file.keep();

    // Make the rename itself durable.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

} // namespace pal
