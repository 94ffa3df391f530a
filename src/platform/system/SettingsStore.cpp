#include "platform/system/SettingsStore.h"

#include "platform/log/AppLog.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/RegularFile.h"
#include "platform/system/TextBytes.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <system_error>

namespace pal {

using Json = nlohmann::json;

QString describe(SettingsError error)
{
    switch (error) {
    case SettingsError::cannotCreateFolder: return QStringLiteral("The settings folder couldn't be created.");
    case SettingsError::cannotLockFile: return QStringLiteral("The settings file couldn't be locked for writing.");
    case SettingsError::cannotReadFile:
        return QStringLiteral("The settings file can't be read, so it was left unchanged.");
    case SettingsError::cannotWriteFile: return QStringLiteral("The settings couldn't be saved.");
    case SettingsError::invalidText: return QStringLiteral("The setting holds text that can't be saved.");
    case SettingsError::notANumber: return QStringLiteral("The value isn't a number that can be stored.");
    }
    return QStringLiteral("The settings couldn't be saved.");
}

namespace {

QString toQString(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// What reading the file gave.
struct FileState {
    enum class Kind { missing, readable, damaged, unreadable };
    Kind kind = Kind::missing;
    Json values = Json::object(); // for damaged: the members read before the damage
    QString problem;
};

// Builds the top-level object member by member, so that a parse error part way keeps every
// member completed before it.
class SalvagingReader : public nlohmann::json_sax<Json> {
public:
    Json members = Json::object();
    bool topIsObject = false;

    bool null() override { return value(Json(nullptr)); }
    bool boolean(bool v) override { return value(Json(v)); }
    bool number_integer(number_integer_t v) override { return value(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return value(Json(v)); }
    bool string(string_t& v) override { return value(Json(v)); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override
    {
        if (m_open.empty()) {
            m_memberKey = name; // a top-level member begins
        } else {
            m_keys.back() = name;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool value(Json v)
    {
        if (!m_started) {
            m_started = true;
            return false; // a top level that is no object holds no settings
        }
        if (m_open.empty()) {
            members[m_memberKey] = std::move(v);
            return true;
        }
        place(std::move(v));
        return true;
    }

    bool open(Json container)
    {
        if (!m_started) {
            m_started = true;
            topIsObject = container.is_object();
            return topIsObject;
        }
        m_open.push_back(std::move(container));
        m_keys.emplace_back();
        return true;
    }

    bool close()
    {
        if (m_open.empty())
            return true; // the end of the top-level object
        Json done = std::move(m_open.back());
        m_open.pop_back();
        m_keys.pop_back();
        if (m_open.empty())
            members[m_memberKey] = std::move(done);
        else
            place(std::move(done));
        return true;
    }

    void place(Json v)
    {
        Json& into = m_open.back();
        if (into.is_object())
            into[m_keys.back()] = std::move(v);
        else
            into.push_back(std::move(v));
    }

    bool m_started = false;
    std::string m_memberKey;
    std::vector<Json> m_open; // the member's containers still being read, outermost first
    std::vector<std::string> m_keys;
};

FileState readSettingsFile(const std::filesystem::path& file)
{
    auto bytes = readRegularFile(file, SettingsStore::fileByteLimit);
    if (!bytes) {
        const FileReadError& error = bytes.error();
        if (error.kind == FileReadError::Kind::unreadable && error.code == std::errc::no_such_file_or_directory)
            return {};
        return {FileState::Kind::unreadable, Json::object(), QString::fromStdString(error.description())};
    }
    Json parsed = Json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object())
        return {FileState::Kind::readable, std::move(parsed), {}};

    SalvagingReader reader;
    Json::sax_parse(bytes->begin(), bytes->end(), &reader, Json::input_format_t::json, /*strict=*/true);
    const QString problem = reader.topIsObject ? QStringLiteral("The settings file is damaged.")
                                               : QStringLiteral("The settings file doesn't hold settings.");
    return {FileState::Kind::damaged, std::move(reader.members), problem};
}

// An exclusive lock on a file beside the settings, held while one write reads and replaces them.
// The settings file itself can't carry it: each write replaces that file with a new one.
class WriteLock {
public:
    explicit WriteLock(const std::filesystem::path& settingsFile)
    {
        const std::filesystem::path lockFile = settingsFile.string() + ".lock";
        m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        int locked;
        do {
            locked = ::flock(m_fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        m_locked = locked == 0;
    }
    ~WriteLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // also releases the lock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool held() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};

bool isUnreservedInPath(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~' || c == '/';
}

constexpr std::string_view fileURLPrefix = "file://";

std::string storedPathText(const std::filesystem::path& path)
{
    const std::string& bytes = path.native();
    if (isValidUtf8(bytes) && !bytes.starts_with(fileURLPrefix))
        return bytes;
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url(fileURLPrefix);
    for (const unsigned char c : bytes) {
        if (isUnreservedInPath(c)) {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::filesystem::path pathFromStoredText(const std::string& text)
{
    if (!text.starts_with(fileURLPrefix))
        return text;
    std::string bytes;
    for (std::size_t i = fileURLPrefix.size(); i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 && hexDigitValue(text[i + 2]) >= 0) {
            bytes += char(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

} // namespace

struct SettingsStore::Impl {
    std::filesystem::path file;
    NotificationCenter& notifications;
    Json values = Json::object();
    std::optional<QString> loadError;
    bool damageReported = false;

    const Json* find(std::string_view key) const
    {
        const auto it = values.find(key);
        return it == values.end() ? nullptr : &*it;
    }

    void tellUser(const QString& message) const;
    bool keepDamagedFileAside() const;
    std::expected<void, SettingsError> write(const Json& next) const;
    template <class Change>
    std::expected<void, SettingsError> update(Change change);
};

void SettingsStore::Impl::tellUser(const QString& message) const
{
    const QVariantMap info{{QStringLiteral("message"), message}, {QStringLiteral("file"), toQString(file)}};
    // Queued: the store is made at start-up, before the windows that show the message observe.
    NotificationCenter* center = &notifications;
    QMetaObject::invokeMethod(
        center, [center, info] { center->post(problemNotification, info); }, Qt::QueuedConnection);
}

bool SettingsStore::Impl::keepDamagedFileAside() const
{
    const QString original = toQString(file);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    for (int attempt = 1; attempt < 100; ++attempt) {
        QString aside = original + QStringLiteral(".unreadable-") + stamp;
        if (attempt > 1)
            aside += QStringLiteral("-%1").arg(attempt);
        if (QFile::exists(aside))
            continue;
        if (!QFile::rename(original, aside))
            return false;
        AppLog::warning(LogCategory::app, "Kept the damaged settings file aside as %{private}s", {aside});
        return true;
    }
    return false;
}

std::expected<void, SettingsError> SettingsStore::Impl::write(const Json& next) const
{
    std::string text;
    try {
        text = next.dump(2) + '\n';
    } catch (const nlohmann::json::exception&) {
        return std::unexpected(SettingsError::invalidText);
    }
    // QSaveFile writes a temporary file beside the target, syncs it and renames it over the
    // target on commit; an interrupted write never touches the old file.
    QSaveFile out(toQString(file));
    if (!out.open(QIODevice::WriteOnly))
        return std::unexpected(SettingsError::cannotWriteFile);
    if (out.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        out.cancelWriting();
        return std::unexpected(SettingsError::cannotWriteFile);
    }
    if (!out.commit())
        return std::unexpected(SettingsError::cannotWriteFile);
    return {};
}

template <class Change>
std::expected<void, SettingsError> SettingsStore::Impl::update(Change change)
{
    const auto fail = [this](SettingsError error) -> std::expected<void, SettingsError> {
        AppLog::error(LogCategory::app, "Failed to save settings to %{private}s: %{public}s", {file, describe(error)});
        return std::unexpected(error);
    };
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec)
        return fail(SettingsError::cannotCreateFolder);
    const WriteLock lock(file);
    if (!lock.held())
        return fail(SettingsError::cannotLockFile);

    // Start from the file as it is now: another store may have written keys since.
    FileState now = readSettingsFile(file);
    if (now.kind == FileState::Kind::unreadable)
        return fail(SettingsError::cannotReadFile);
    if (now.kind == FileState::Kind::damaged) {
        if (!keepDamagedFileAside())
            return fail(SettingsError::cannotWriteFile);
        if (!damageReported) {
            damageReported = true;
            tellUser(QStringLiteral("The settings file was damaged. Pallastrome kept the settings it could read; the "
                                    "others are back to their defaults."));
        }
    }
    Json next = now.values;
    change(next);
    // A damaged file is gone aside by now and must be replaced even when nothing changed.
    if (next != now.values || now.kind == FileState::Kind::damaged) {
        if (auto written = write(next); !written)
            return fail(written.error());
    }
    values = std::move(next);
    return {};
}

SettingsStore::SettingsStore(std::filesystem::path file) : SettingsStore(std::move(file), NotificationCenter::shared())
{
}

SettingsStore::SettingsStore(std::filesystem::path file, NotificationCenter& notifications)
    : m_impl(std::make_unique<Impl>(Impl{std::move(file), notifications, Json::object(), std::nullopt, false}))
{
    FileState state = readSettingsFile(m_impl->file);
    m_impl->values = std::move(state.values);
    if (state.kind == FileState::Kind::damaged) {
        m_impl->loadError = state.problem;
        m_impl->damageReported = true;
        AppLog::error(LogCategory::app, "Kept %d readable settings of the damaged file %{private}s",
                      {std::int64_t(m_impl->values.size()), m_impl->file});
        m_impl->tellUser(QStringLiteral("The settings file is damaged. Pallastrome kept the settings it could read; "
                                        "the others are back to their defaults."));
    } else if (state.kind == FileState::Kind::unreadable) {
        m_impl->loadError = QStringLiteral("The settings file couldn't be read: %1").arg(state.problem);
        AppLog::error(LogCategory::app, "Can't read the settings in %{private}s: %{public}s",
                      {m_impl->file, state.problem});
        m_impl->tellUser(QStringLiteral("The settings file couldn't be read (%1). Pallastrome uses the default "
                                        "settings and leaves the file as it is.")
                             .arg(state.problem));
    }
}

SettingsStore::~SettingsStore() = default;

std::filesystem::path SettingsStore::standardFilePath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(config.toStdString()) / "pallastrome" / "settings.json";
}

const std::filesystem::path& SettingsStore::filePath() const
{
    return m_impl->file;
}

const std::optional<QString>& SettingsStore::loadError() const
{
    return m_impl->loadError;
}

bool SettingsStore::contains(std::string_view key) const
{
    return m_impl->find(key) != nullptr;
}

std::optional<bool> SettingsStore::boolean(std::string_view key) const
{
    const Json* value = m_impl->find(key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int64_t> SettingsStore::integer(std::string_view key) const
{
    const Json* value = m_impl->find(key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u > std::uint64_t(INT64_MAX))
            return std::nullopt;
        return std::int64_t(u);
    }
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // [-2^63, 2^63): the doubles that convert to int64 without overflow.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::string> SettingsStore::string(std::string_view key) const
{
    const Json* value = m_impl->find(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::vector<std::string>> SettingsStore::stringArray(std::string_view key) const
{
    const Json* value = m_impl->find(key);
    if (!value || !value->is_array())
        return std::nullopt;
    std::vector<std::string> out;
    out.reserve(value->size());
    for (const Json& element : *value) {
        if (!element.is_string())
            return std::nullopt;
        out.push_back(element.get<std::string>());
    }
    return out;
}

std::optional<std::filesystem::path> SettingsStore::path(std::string_view key) const
{
    const auto text = string(key);
    if (!text)
        return std::nullopt;
    return pathFromStoredText(*text);
}

std::optional<std::vector<std::filesystem::path>> SettingsStore::pathArray(std::string_view key) const
{
    const auto texts = stringArray(key);
    if (!texts)
        return std::nullopt;
    std::vector<std::filesystem::path> out;
    out.reserve(texts->size());
    for (const std::string& text : *texts)
        out.push_back(pathFromStoredText(text));
    return out;
}

std::expected<void, SettingsError> SettingsStore::setBoolean(std::string_view key, bool value)
{
    return m_impl->update([&](Json& j) { j[std::string(key)] = value; });
}

std::optional<double> SettingsStore::number(std::string_view key) const
{
    const Json* value = m_impl->find(key);
    if (!value || !value->is_number())
        return std::nullopt;
    const double d = value->get<double>();
    return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

std::expected<void, SettingsError> SettingsStore::setNumber(std::string_view key, double value)
{
    if (!std::isfinite(value))
        return std::unexpected(SettingsError::notANumber);
    return m_impl->update([&](Json& j) { j[std::string(key)] = value; });
}

std::expected<void, SettingsError> SettingsStore::setInteger(std::string_view key, std::int64_t value)
{
    return m_impl->update([&](Json& j) { j[std::string(key)] = value; });
}

std::expected<void, SettingsError> SettingsStore::setString(std::string_view key, std::string_view value)
{
    if (!isValidUtf8(value))
        return std::unexpected(SettingsError::invalidText);
    return m_impl->update([&](Json& j) { j[std::string(key)] = std::string(value); });
}

std::expected<void, SettingsError> SettingsStore::setStringArray(std::string_view key,
                                                                 const std::vector<std::string>& value)
{
    for (const std::string& text : value)
        if (!isValidUtf8(text))
            return std::unexpected(SettingsError::invalidText);
    return m_impl->update([&](Json& j) { j[std::string(key)] = value; });
}

std::expected<void, SettingsError> SettingsStore::setPath(std::string_view key, const std::filesystem::path& value)
{
    return setString(key, storedPathText(value));
}

std::expected<void, SettingsError> SettingsStore::setPathArray(std::string_view key,
                                                               const std::vector<std::filesystem::path>& value)
{
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (const auto& path : value)
        texts.push_back(storedPathText(path));
    return setStringArray(key, texts);
}

std::expected<void, SettingsError> SettingsStore::remove(std::string_view key)
{
    return m_impl->update([&](Json& j) { j.erase(std::string(key)); });
}

} // namespace pal
