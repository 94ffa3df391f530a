#pragma once
// Copying files into a package: byte copies between open files, and copies of an outside file
// into a package folder under a name that nothing there has yet.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace pal {

// An open file descriptor, closed when the owner goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Closes now and returns 0 or the errno that close gave (a delayed write error shows up here).
    int close();

private:
    int m_fd;
};

// Copies every byte of `from` (read from its start) to `to`: a reflink clone where the file system
// has one, else an in-kernel copy, else plain reads and writes. Returns 0 or the errno of the failure.
int copyFileContents(int from, int to);

// A file name as its base and its extension: the extension follows the last dot, unless that dot
// opens the name or ends it ("a.b.png" → "a.b" and "png"; "take", ".hidden" and "take." have none).
struct FileNameParts {
    std::string base;
    std::string extension;
};
FileNameParts splitFileName(std::string_view fileName);

// The name to try on the given attempt: the name itself first, then the base, "-" and the attempt
// number, then the extension ("voice.m4a" → "voice-2.m4a", "take" → "take-2").
std::string freeNameCandidate(std::string_view fileName, int attempt);

// The first candidate in `folder` at which nothing exists, file, folder or link. It only looks, so a
// caller that writes there afterwards can still lose a race; copyIntoFolderUnderFreeName cannot.
std::filesystem::path firstFreePath(std::string_view fileName, const std::filesystem::path& folder);

// Copies the regular file `source` to `destination`, which is created exclusively: something already
// there is never replaced (EEXIST). The source is left as it was; a copy that fails removes what it
// wrote. The copy is flushed to disk before it counts as made.
std::expected<void, std::error_code> copyFileExclusively(const std::filesystem::path& source,
                                                         const std::filesystem::path& destination);

// Copies the regular file `source` into the existing `folder`, under the first candidate of its own
// name that can be created there exclusively: something that already exists, or that another copy
// creates at the same moment, is never replaced, and two copies never share a name. The source is
// left as it was; a copy that fails removes what it wrote. Returns the new file's path.
std::expected<std::filesystem::path, std::error_code> copyIntoFolderUnderFreeName(const std::filesystem::path& source,
                                                                                  const std::filesystem::path& folder);

// Copies `source` into the package's folder `folderName` ("media", "media/audio"), made with its
// parents when missing, under a free name as above. The folder must stay inside the package (no link
// out of it). Returns the copy's package-relative name ("media/audio/voice-3.m4a"), or why it failed.
std::expected<std::string, std::string> copyIntoPackageFolder(const std::filesystem::path& source,
                                                              const std::filesystem::path& package,
                                                              std::string_view folderName);

} // namespace pal
