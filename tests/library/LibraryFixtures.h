#pragma once
// A recordings folder in a temporary directory, filled with packages the way recordings leave
// them (or the way damage leaves them).

#include "library/ProjectSummary.h"
#include "project/ProjectFixtures.h"
#include "project/ProjectStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pal::testing {

// The projects' names, in their order.
inline std::vector<QString> namesOf(const std::vector<ProjectSummary>& projects)
{
    std::vector<QString> names;
    for (const ProjectSummary& project : projects)
        names.push_back(project.name);
    return names;
}

class LibraryFolder {
public:
    LibraryFolder() : m_folder(std::filesystem::path(m_dir.path().toStdString()) / "Recordings")
    {
        std::filesystem::create_directories(m_folder);
    }

    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path root() const { return std::filesystem::path(m_dir.path().toStdString()); }

    // A package holding `project` and, when the project names them, stand-in screen and
    // thumbnail files (the scan only looks for them; nothing decodes them).
    std::filesystem::path addPackage(const std::string& fileName, const RecordingProject& project) const
    {
        const auto package = m_folder / fileName;
        std::filesystem::create_directories(package);
        EXPECT_TRUE(ProjectStore::save(project, package).has_value()) << fileName;
        if (project.media.screen)
            writeFile(package / *project.media.screen, "movie");
        if (project.media.thumbnail)
            writeFile(package / *project.media.thumbnail, "picture");
        return package;
    }

    std::filesystem::path addPackage(const std::string& fileName) const
    {
        return addPackage(fileName, readyProject());
    }

    static RecordingProject readyProject()
    {
        RecordingProject project = sampleProject();
        project.media.thumbnail = "thumbnail.png";
        return project;
    }

    static void writeFile(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Sets the modification time of the package's project.json (or of the item itself).
    static void setModified(const std::filesystem::path& item, std::chrono::sys_seconds when)
    {
        const auto target = std::filesystem::exists(item / "project.json") ? item / "project.json" : item;
        struct timespec times[2] = {{when.time_since_epoch().count(), 0}, {when.time_since_epoch().count(), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << target;
    }

private:
    QTemporaryDir m_dir;
    std::filesystem::path m_folder;
};

} // namespace pal::testing
