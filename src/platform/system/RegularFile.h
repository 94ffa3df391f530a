#pragma once
// Reading files whose names come from outside (a project package, the settings folder): only
// regular files are read, never a FIFO or a device that could block the reader forever, and
// never more than a stated number of bytes.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <streambuf>
#include <string>
#include <system_error>

namespace pal {

struct FileReadError {
    enum class Kind {
        unreadable,      // missing, no permission, an I/O error
        notARegularFile, // a folder, FIFO, socket or device
        tooLarge,        // above the reader's limit
    };
    Kind kind = Kind::unreadable;
    std::error_code code;        // for unreadable
    std::uint64_t limitBytes = 0; // for tooLarge
    std::string description() const;
};

inline constexpr std::uint64_t mebibytes(std::uint64_t count) { return count << 20; }

// Whether a symbolic link as the path's last component is followed or refused (notARegularFile).
enum class FinalLink { follow, refuse };

// A file opened for reading: open(2) with O_NONBLOCK (so that opening a FIFO returns at once),
// then fstat(2) on the descriptor, so the check and the read see the same file.
class RegularFile {
public:
    static std::expected<RegularFile, FileReadError> open(const std::filesystem::path& path,
                                                          std::uint64_t limitBytes,
                                                          FinalLink finalLink = FinalLink::follow);
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    ~RegularFile();

    // The size when opened, at most the limit.
    std::uint64_t size() const { return m_size; }
    // Reads at most size() bytes, so a file that grows while it is read stays within the limit.
    std::expected<std::string, FileReadError> readAll();
    // The same bytes as a stream for incremental parsers. A read error ends the stream early and
    // is kept in the buffer's error().
    class Buffer;
    std::unique_ptr<Buffer> streamBuffer();

private:
    RegularFile(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

class RegularFile::Buffer final : public std::streambuf {
public:
    Buffer(int fd, std::uint64_t budget);
    ~Buffer() override;
    const std::error_code& error() const { return m_error; }

protected:
    int_type underflow() override;

private:
    int m_fd;
    std::uint64_t m_budget;
    std::error_code m_error;
    std::unique_ptr<char[]> m_block;
};

// open + readAll.
std::expected<std::string, FileReadError> readRegularFile(const std::filesystem::path& path,
                                                          std::uint64_t limitBytes,
                                                          FinalLink finalLink = FinalLink::follow);

} // namespace pal
