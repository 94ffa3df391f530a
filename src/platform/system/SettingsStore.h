#pragma once
// The application's preferences: one typed JSON object of dotted keys in a single file.
//
// Any number of stores, in this process or others, may share the file. Each write takes a lock
// beside the file, reads the file as it is now, changes only the key it was asked to change and
// replaces the file atomically, so a crash leaves either the old file or the new one and no store
// loses another's keys. Reads answer from the values as last read or written. A key read with the
// wrong type gives no value, and the caller applies its fallback. Main thread only.
//
// A damaged file (not JSON to the end) keeps every key that could be read before the damage; the
// file itself is kept beside the new one at the first write. A file that can't be read at all
// (no permission, an I/O error, not a regular file) is never replaced: writes fail until it can be
// read again. Both are told to the user through the notification centre.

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

class NotificationCenter;

enum class SettingsError {
    cannotCreateFolder,
    cannotLockFile,
    cannotReadFile,  // the existing file can't be read, so it isn't replaced
    cannotWriteFile,
    invalidText,     // text that isn't UTF-8, which a settings file can't hold
    notANumber,      // a value that JSON cannot hold (NaN, infinity)
};

QString describe(SettingsError error);

class SettingsStore {
public:
    // Posted, once the event loop runs, when the file at hand was damaged or unreadable.
    // User info: "message" (for the user) and "file" (the settings file's path).
    static inline const QString problemNotification = QStringLiteral("Pallastrome.settingsFileProblem");
    static constexpr std::uint64_t fileByteLimit = std::uint64_t(16) << 20;

    // Reads the file if it is there. A missing file is an empty store.
    explicit SettingsStore(std::filesystem::path file);
    SettingsStore(std::filesystem::path file, NotificationCenter& notifications);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // "<XDG config>/pallastrome/settings.json".
    static std::filesystem::path standardFilePath();

    const std::filesystem::path& filePath() const;
    // What was wrong with the file when the store was made, or nothing.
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
    // Paths are stored as text; one that isn't UTF-8 is kept as a "file://" URL with its bytes
    // percent-encoded, so it reads back byte for byte. Stored text is read as a path as it is.
    std::optional<std::filesystem::path> path(std::string_view key) const;
    std::optional<std::vector<std::filesystem::path>> pathArray(std::string_view key) const;

    // Each write reaches the disk before it returns. When it fails, the file is as it was and the
    // store keeps the values it had.
    std::expected<void, SettingsError> setBoolean(std::string_view key, bool value);
    std::expected<void, SettingsError> setInteger(std::string_view key, std::int64_t value);
    std::expected<void, SettingsError> setString(std::string_view key, std::string_view value);
    std::expected<void, SettingsError> setNumber(std::string_view key, double value);
    std::expected<void, SettingsError> setStringArray(std::string_view key, const std::vector<std::string>& value);
    std::expected<void, SettingsError> setPath(std::string_view key, const std::filesystem::path& value);
    std::expected<void, SettingsError> setPathArray(std::string_view key,
                                                    const std::vector<std::filesystem::path>& value);
    std::expected<void, SettingsError> remove(std::string_view key);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pal
