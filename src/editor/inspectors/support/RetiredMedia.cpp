#include "editor/inspectors/support/RetiredMedia.h"

#include "project/PackagePath.h"
#include "project/ProjectDocument.h"

#include <QVariant>

#include <algorithm>

namespace pal {

namespace {

namespace fs = std::filesystem;

constexpr const char* retiredProperty = "pal.retiredPackageMedia";

QStringList retiredList(const ProjectDocument& document)
{
    return document.property(retiredProperty).toStringList();
}

// The file only when it is a regular file (not a link) directly below "<package>/media".
std::optional<fs::path> removableMediaFile(const fs::path& package, const std::string& name)
{
    const auto resolved = resolvePackagePath(package, name);
    if (!resolved)
        return std::nullopt;
    std::error_code error;
    const fs::path media = fs::weakly_canonical(package / "media", error);
    if (error || resolved->parent_path() != media)
        return std::nullopt;
    const fs::file_status status = fs::symlink_status(package / name, error);
    if (error || !fs::is_regular_file(status))
        return std::nullopt;
    return *resolved;
}

} // namespace

void retirePackageMedia(ProjectDocument& document, const std::string& name)
{
    QStringList names = retiredList(document);
    const QString entry = QString::fromStdString(name);
    if (!names.contains(entry))
        names.append(entry);
    document.setProperty(retiredProperty, names);
}

std::vector<std::string> retiredPackageMedia(const ProjectDocument& document)
{
    std::vector<std::string> names;
    for (const QString& name : retiredList(document))
        names.push_back(name.toStdString());
    return names;
}

bool projectUsesPackageMedia(const RecordingProject& project, const std::string& name)
{
    if (const auto* image = std::get_if<CanvasBackground::Image>(&project.canvas.background.value);
        image && image->path == name)
        return true;
    const auto overlayUses = [&](const MediaOverlay& overlay) { return overlay.mediaPath == name; };
    const auto trackUses = [&](const AudioTrack& track) { return track.mediaPath == name; };
    return std::ranges::any_of(project.mediaOverlays.items(), overlayUses) ||
           std::ranges::any_of(project.audioTracks.items(), trackUses);
}

std::vector<std::string> removeRetiredPackageMedia(ProjectDocument& document)
{
    std::vector<std::string> removed;
    QStringList kept;
    for (const std::string& name : retiredPackageMedia(document)) {
        if (projectUsesPackageMedia(document.project(), name)) {
            kept.append(QString::fromStdString(name));
            continue;
        }
        if (const auto file = removableMediaFile(document.packagePath(), name)) {
            std::error_code error;
            if (fs::remove(*file, error))
                removed.push_back(name);
        }
    }
    document.setProperty(retiredProperty, kept);
    return removed;
}

} // namespace pal
