#pragma once
// The application's preferences: one typed JSON object of dotted keys in a single file.
// Every write rewrites the whole file atomically, so a crash leaves either the old file or the
// new one. A key read with the wrong type gives no value, and the caller applies its fallback.
// Main thread only, and one store per file in a process: each store rewrites the whole file from
// its own copy of the values, so the application shares a single instance.

#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pal {

enum class SettingsError {
    cannotCreateFolder,
    cannotWriteFile,
    cannotKeepUnreadableFile,
    notANumber, // a value that JSON cannot hold (NaN, infinity)
};

QString describe(SettingsError error);

class SettingsStore {
public:
    // Reads the file if it is there. A missing file is an empty store; an unreadable one is
    // also read as empty, reported by loadError(), and moved aside (never overwritten) at the
    // first write.
    explicit SettingsStore(std::filesystem::path file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // "<XDG config>/pallastrome/settings.json".
    static std::filesystem::path standardFilePath();

    const std::filesystem::path& filePath() const;
    const std::optional<QString>& loadError() const;

    bool contains(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    // An integral JSON number within int64 (3 and 3.0); 2.5, true or "3" give none.
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    // Any finite JSON number (3, 3.0 and 2.5 alike).
    std::optional<double> number(std::string_view key) const;
    // None unless the value is an array whose every element is a string.
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const;

    // Each write reaches the disk before it returns. When it fails, the store keeps the
    // values it had, in memory as on disk.
    std::expected<void, SettingsError> setBoolean(std::string_view key, bool value);
    std::expected<void, SettingsError> setInteger(std::string_view key, std::int64_t value);
    std::expected<void, SettingsError> setString(std::string_view key, std::string_view value);
    std::expected<void, SettingsError> setNumber(std::string_view key, double value);
    std::expected<void, SettingsError> setStringArray(std::string_view key, const std::vector<std::string>& value);
    std::expected<void, SettingsError> remove(std::string_view key);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pal
