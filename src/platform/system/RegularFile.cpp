#include "platform/system/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace pal {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

FileReadError unreadable(std::error_code code) { return {FileReadError::Kind::unreadable, code, 0}; }

} // namespace

std::string FileReadError::description() const
{
    switch (kind) {
    case Kind::unreadable: return code.message();
    case Kind::notARegularFile: return "It isn't a regular file.";
    case Kind::tooLarge: {
        const bool wholeMebibytes = limitBytes > 0 && limitBytes % mebibytes(1) == 0;
        const std::string limit = wholeMebibytes ? std::to_string(limitBytes >> 20) + " MiB"
                                                 : std::to_string(limitBytes) + " bytes";
        return "It is larger than " + limit + ", the most that is read.";
    }
    }
    return code.message();
}

std::expected<RegularFile, FileReadError> RegularFile::open(const std::filesystem::path& path,
                                                            std::uint64_t limitBytes, FinalLink finalLink)
{
    const int noFollow = finalLink == FinalLink::refuse ? O_NOFOLLOW : 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow);
    if (fd < 0) {
        if (errno == ELOOP && noFollow)
            return std::unexpected(FileReadError{FileReadError::Kind::notARegularFile, {}, 0});
        return std::unexpected(unreadable(lastError()));
    }
    RegularFile file(fd, 0);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::unexpected(unreadable(lastError()));
    if (!S_ISREG(info.st_mode))
        return std::unexpected(FileReadError{FileReadError::Kind::notARegularFile, {}, 0});
    if (std::uint64_t(info.st_size) > limitBytes)
        return std::unexpected(FileReadError{FileReadError::Kind::tooLarge, {}, limitBytes});
    // Regular files never block; clearing the flag keeps reads plain on every file system.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.m_size = std::uint64_t(info.st_size);
    return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size)
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::expected<std::string, FileReadError> RegularFile::readAll()
{
    std::string bytes(std::size_t(m_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(m_fd, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(unreadable(lastError()));
        }
        if (got == 0)
            break; // the file shrank since it was opened
        done += std::size_t(got);
    }
    bytes.resize(done);
    return bytes;
}

std::unique_ptr<RegularFile::Buffer> RegularFile::streamBuffer()
{
    return std::make_unique<Buffer>(m_fd, m_size);
}

namespace {
constexpr std::size_t bufferBlockBytes = 1 << 16;
}

RegularFile::Buffer::Buffer(int fd, std::uint64_t budget)
    : m_fd(fd), m_budget(budget), m_block(std::make_unique<char[]>(bufferBlockBytes))
{
}

RegularFile::Buffer::~Buffer() = default;

// Hands the file over in blocks, stopping after the bytes the file had when it was opened.
RegularFile::Buffer::int_type RegularFile::Buffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (m_budget == 0 || m_error)
        return traits_type::eof();
    const std::size_t wanted = std::size_t(std::min<std::uint64_t>(bufferBlockBytes, m_budget));
    ssize_t got;
    do {
        got = ::read(m_fd, m_block.get(), wanted);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_error = lastError();
        return traits_type::eof();
    }
    if (got == 0)
        return traits_type::eof();
    m_budget -= std::uint64_t(got);
    setg(m_block.get(), m_block.get(), m_block.get() + got);
    return traits_type::to_int_type(*gptr());
}

std::expected<std::string, FileReadError> readRegularFile(const std::filesystem::path& path,
                                                          std::uint64_t limitBytes, FinalLink finalLink)
{
    auto file = RegularFile::open(path, limitBytes, finalLink);
    if (!file)
        return std::unexpected(file.error());
    return file->readAll();
}

} // namespace pal
