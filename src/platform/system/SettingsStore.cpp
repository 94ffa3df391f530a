#include "platform/system/SettingsStore.h"

#include "platform/log/AppLog.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <cmath>
#include <system_error>

namespace pal {

using Json = nlohmann::json;

QString describe(SettingsError error)
{
    switch (error) {
    case SettingsError::cannotCreateFolder: return QStringLiteral("The settings folder couldn't be created.");
    case SettingsError::cannotWriteFile: return QStringLiteral("The settings couldn't be saved.");
    case SettingsError::cannotKeepUnreadableFile:
        return QStringLiteral("The settings file is unreadable and couldn't be set aside, so it was left unchanged.");
    case SettingsError::notANumber: return QStringLiteral("The value isn't a number that can be stored.");
    }
    return QStringLiteral("The settings couldn't be saved.");
}

struct SettingsStore::Impl {
    std::filesystem::path file;
    Json values = Json::object();
    std::optional<QString> loadError;
    bool unreadableFileInPlace = false;

    const Json* find(std::string_view key) const
    {
        const auto it = values.find(key);
        return it == values.end() ? nullptr : &*it;
    }

    std::expected<void, SettingsError> keepUnreadableFileAside();
    std::expected<void, SettingsError> write(const Json& next);
    template <class Change>
    std::expected<void, SettingsError> update(Change change);
};

namespace {

QString toQString(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

std::optional<QString> readInto(const std::filesystem::path& file, Json& values)
{
    QFile in(toQString(file));
    if (!in.exists())
        return std::nullopt;
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("The settings file couldn't be opened: %1").arg(in.errorString());
    const QByteArray bytes = in.readAll();
    Json parsed = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded())
        return QStringLiteral("The settings file isn't valid JSON.");
    if (!parsed.is_object())
        return QStringLiteral("The settings file doesn't hold a JSON object.");
    values = std::move(parsed);
    return std::nullopt;
}

} // namespace

std::expected<void, SettingsError> SettingsStore::Impl::keepUnreadableFileAside()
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
            break;
        AppLog::warning(LogCategory::app, "Kept the unreadable settings file aside as %{private}s", {aside});
        unreadableFileInPlace = false;
        return {};
    }
    return std::unexpected(SettingsError::cannotKeepUnreadableFile);
}

std::expected<void, SettingsError> SettingsStore::Impl::write(const Json& next)
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec)
        return std::unexpected(SettingsError::cannotCreateFolder);
    if (unreadableFileInPlace) {
        if (auto kept = keepUnreadableFileAside(); !kept)
            return kept;
    }

    // QSaveFile writes a temporary file beside the target, syncs it and renames it over the
    // target on commit; an interrupted write never touches the old file.
    QSaveFile out(toQString(file));
    if (!out.open(QIODevice::WriteOnly))
        return std::unexpected(SettingsError::cannotWriteFile);
    // Text that isn't UTF-8 is written with replacement characters rather than failing the save.
    const std::string text = next.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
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
    Json next = values;
    change(next);
    auto written = write(next);
    if (!written) {
        AppLog::error(LogCategory::app, "Failed to save settings to %{private}s: %{public}s",
                      {file, describe(written.error())});
        return written;
    }
    values = std::move(next);
    return {};
}

SettingsStore::SettingsStore(std::filesystem::path file) : m_impl(std::make_unique<Impl>())
{
    m_impl->file = std::move(file);
    m_impl->loadError = readInto(m_impl->file, m_impl->values);
    if (m_impl->loadError) {
        m_impl->unreadableFileInPlace = true;
        AppLog::error(LogCategory::app, "Ignoring the settings in %{private}s: %{public}s",
                      {m_impl->file, *m_impl->loadError});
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
    return m_impl->update([&](Json& j) { j[std::string(key)] = std::string(value); });
}

std::expected<void, SettingsError> SettingsStore::setStringArray(std::string_view key,
                                                                 const std::vector<std::string>& value)
{
    return m_impl->update([&](Json& j) { j[std::string(key)] = value; });
}

std::expected<void, SettingsError> SettingsStore::remove(std::string_view key)
{
    if (!contains(key))
        return {};
    return m_impl->update([&](Json& j) { j.erase(std::string(key)); });
}

} // namespace pal
