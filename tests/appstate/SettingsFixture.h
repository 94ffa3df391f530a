#pragma once
// A settings file in a temporary folder, with helpers to store raw JSON the way an older or
// hand-edited file might hold it.

#include "platform/system/SettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

namespace pal {

class SettingsFixture : public ::testing::Test {
protected:
    // QTemporaryDir reads the names it removes as text, so it leaves behind folders named in
    // bytes that aren't UTF-8, which some tests make: the folder goes byte for byte here first.
    ~SettingsFixture() override
    {
        m_store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root(), ignored);
    }

    std::filesystem::path root() const { return std::filesystem::path(m_dir.path().toStdString()); }
    std::filesystem::path settingsFile() const { return root() / "config" / "settings.json"; }

    // Replaces the whole file with this JSON object text and opens a fresh store on it.
    SettingsStore& storeWithFile(const std::string& jsonObject)
    {
        std::filesystem::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile()) << jsonObject;
        return reopenStore();
    }

    SettingsStore& reopenStore()
    {
        m_store = std::make_unique<SettingsStore>(settingsFile());
        return *m_store;
    }

    SettingsStore& store()
    {
        if (!m_store)
            reopenStore();
        return *m_store;
    }

    std::filesystem::path makeFolder(const std::string& name) const
    {
        std::filesystem::create_directories(root() / name);
        return root() / name;
    }

    // A project package: a "*.pallastrome" folder holding project.json.
    std::filesystem::path makePackage(const std::string& name) const
    {
        const std::filesystem::path package = makeFolder(name);
        std::ofstream(package / "project.json") << "{}";
        return package;
    }

    std::filesystem::path makeFile(const std::string& name) const
    {
        std::ofstream(root() / name) << "x";
        return root() / name;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
};

} // namespace pal
