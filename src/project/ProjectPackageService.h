#pragma once
// What makes a folder a project package, and the whole-package operations of the file menu.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pal {

class ProjectPackageService {
public:
    static constexpr std::string_view packageExtension = "pallastrome";
    // Whether the name ends in the package extension, in any case; the folder itself is not looked at.
    static bool hasPackageExtension(const std::filesystem::path& path);
    static constexpr std::string_view projectFileName = "project.json";
    static constexpr std::string_view mediaFolderName = "media";
    // The document type of a package, as registered with the desktop's shared MIME database.
    static constexpr std::string_view projectContentType = "app.pallastrome.project";
    static constexpr std::string_view projectMimeType = "application/x-pallastrome-project";

    struct ServiceError {
        enum class Kind { duplicateFailed, notAProjectPackage, platformError };
        Kind kind;
        std::string detail; // the underlying reason, where there is one
        std::string description() const;
    };

    // A folder whose extension is "pallastrome" in any letter case and that holds "project.json".
    static bool isProjectPackage(const std::filesystem::path& location);

    // Copies a whole package. The copy is made beside the destination first and replaces it only
    // once complete, so a failed copy leaves the destination as it was. Only a project package (or
    // a symbolic link, which is replaced itself, never its target) may be replaced; a destination
    // that is the source, lies inside it or holds it is refused. Files are cloned where the file
    // system can, and symbolic links are copied as links, never followed.
    static std::expected<void, ServiceError> duplicate(const std::filesystem::path& source,
                                                       const std::filesystem::path& destination);

    // Moves the item to the user's trash (the freedesktop trash folder).
    static std::expected<void, ServiceError> moveToTrash(const std::filesystem::path& location);
};

} // namespace pal
