#include "project/ProjectPackageService.h"

#include "platform/log/AppLog.h"
#include "platform/system/Paths.h"
#include "project/FileCopy.h"
#include "project/Uuid.h"

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pal {
namespace fs = std::filesystem;

namespace {

std::string errnoText(int error) { return std::strerror(error); }

// Copies the tree at `from` to the new path `to` without following any symbolic link.
// Returns 0 or the errno of the first failure.
int copyTree(const fs::path& from, const fs::path& to)
{
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0)
        return errno;

    if (S_ISLNK(info.st_mode)) {
        std::string target(std::size_t(info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(from.c_str(), target.data(), target.size());
        if (length < 0)
            return errno;
        target.resize(std::size_t(length));
        return ::symlink(target.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    if (S_ISDIR(info.st_mode)) {
        if (::mkdir(to.c_str(), (info.st_mode & 07777) | S_IRWXU) != 0)
            return errno;
        std::error_code ec;
        for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
            if (const int error = copyTree(it->path(), to / it->path().filename()))
                return error;
        return ec ? ec.value() : 0;
    }
    if (S_ISREG(info.st_mode)) {
        const FileDescriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!in)
            return errno;
        const FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777));
        if (!out)
            return errno;
        if (const int error = copyFileContents(in.get(), out.get()))
            return error;
        return ::fsync(out.get()) == 0 ? 0 : errno;
    }
    return 0; // sockets, pipes and devices don't belong in a package and are left out
}

fs::path siblingName(const fs::path& destination, std::string_view purpose)
{
    return destination.parent_path()
           / ("." + destination.filename().string() + "." + std::string(purpose) + "-"
              + Uuid::random().toString().substr(0, 8));
}

bool isSameOrInside(const fs::path& candidate, const fs::path& folder)
{
    auto c = candidate.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++c)
        if (c == candidate.end() || *c != *f)
            return false;
    return true;
}

} // namespace

std::string ProjectPackageService::ServiceError::description() const
{
    switch (kind) {
    case Kind::duplicateFailed: return "The project couldn't be copied. " + detail;
    case Kind::notAProjectPackage: return "That folder isn't a Pallastrome project.";
    case Kind::platformError: return detail;
    }
    return detail;
}

bool ProjectPackageService::hasPackageExtension(const fs::path& path)
{
    return lowercaseExtension(path) == packageExtension;
}

bool ProjectPackageService::isProjectPackage(const fs::path& location)
{
    const fs::path path = standardizedPath(location); // "X.pallastrome/" names the same folder
    if (!hasPackageExtension(path))
        return false;
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        return false;
    return fs::exists(fs::symlink_status(path / projectFileName, ec));
}

std::expected<void, ProjectPackageService::ServiceError> ProjectPackageService::duplicate(const fs::path& source,
                                                                                          const fs::path& destination)
{
    if (!isProjectPackage(source))
        return std::unexpected(ServiceError{ServiceError::Kind::notAProjectPackage, {}});
    const auto refuse = [](std::string why) {
        return std::unexpected(ServiceError{ServiceError::Kind::duplicateFailed, std::move(why)});
    };

    std::error_code ec;
    const fs::path from = fs::canonical(standardizedPath(source), ec);
    if (ec)
        return refuse(ec.message());
    // Only the folder that will hold the copy is resolved: the destination's own name is acted on
    // as it is, so a symbolic link there is replaced and whatever it points to is left alone.
    const fs::path requested = standardizedPath(destination);
    if (!requested.has_filename() || requested == requested.root_path())
        return refuse("The destination isn't valid.");
    const fs::path folder = fs::canonical(requested.parent_path(), ec);
    if (ec)
        return refuse("The destination folder doesn't exist.");
    const fs::path to = folder / requested.filename();
    if (isSameOrInside(to, from))
        return refuse("The copy can't be placed inside the project itself.");
    if (isSameOrInside(from, to))
        return refuse("The copy can't replace a folder that holds the project.");

    struct stat existing {};
    const bool replacing = ::lstat(to.c_str(), &existing) == 0;
    if (!replacing && errno != ENOENT)
        return refuse(errnoText(errno));
    // A link is only a name; anything else there must be a project the user chose to replace.
    if (replacing && !S_ISLNK(existing.st_mode) && !isProjectPackage(to))
        return refuse("Something that isn't a Pallastrome project is already there.");

    const fs::path staging = siblingName(to, "copy");
    if (const int error = copyTree(from, staging)) {
        fs::remove_all(staging, ec);
        return refuse(errnoText(error));
    }

    // Swap the finished copy into place; whatever was at the destination goes only now.
    if (replacing) {
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) != 0) {
            const int error = errno;
            fs::remove_all(staging, ec);
            return std::unexpected(ServiceError{ServiceError::Kind::platformError, errnoText(error)});
        }
        fs::remove_all(staging, ec); // now holds what the destination was (a link goes as a link)
        if (ec)
            AppLog::error(LogCategory::project, "Couldn't remove the replaced copy at %{private}s: %{public}s",
                          {staging, ec.message()});
        return {};
    }
    int moved = ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EINVAL) // a file system without the flag
        moved = ::rename(staging.c_str(), to.c_str());
    if (moved != 0) {
        const int error = errno;
        fs::remove_all(staging, ec);
        return refuse(errnoText(error));
    }
    return {};
}

std::expected<void, ProjectPackageService::ServiceError> ProjectPackageService::moveToTrash(const fs::path& location)
{
    QFile item(QString::fromStdString(location.string()));
    if (!item.exists())
        return std::unexpected(ServiceError{ServiceError::Kind::platformError, "The item doesn't exist."});
    if (!item.moveToTrash())
        return std::unexpected(ServiceError{ServiceError::Kind::platformError,
                                            "The item couldn't be moved to the trash. " + item.errorString().toStdString()});
    return {};
}

} // namespace pal
