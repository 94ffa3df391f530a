#pragma once
// The application's log: one Qt logging category per area, all named "app.pallastrome.<area>".
// Format strings mark each argument as %{public}s (written in clear) or %{private}s (redacted);
// unmarked text (%s) counts as private, so user data never reaches the log by accident, while
// unmarked numbers (%d, %ld, %f) and truth values (%{bool}d, given as "true" or "false") are written in clear.

#include <QString>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

class QLoggingCategory;

namespace pal {

enum class LogCategory { app, capture, audio, camera, cursor, keyboard, project, editor, exportRender, iosDevice };

// One argument of a log line, already turned into text.
class LogArg {
public:
    LogArg(const QString& text) : m_text(text) {}
    LogArg(const char* text) : m_text(QString::fromUtf8(text)) {}
    LogArg(std::string_view text) : m_text(QString::fromUtf8(text.data(), qsizetype(text.size()))) {}
    LogArg(const std::string& text) : LogArg(std::string_view(text)) {}
    LogArg(const std::filesystem::path& path) : m_text(QString::fromStdString(path.string())) {}
    LogArg(std::int64_t value) : m_text(QString::number(value)) {}
    LogArg(int value) : m_text(QString::number(value)) {}
    LogArg(double value) : m_text(QString::number(value)) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

class AppLog {
public:
    static constexpr std::string_view subsystem = "app.pallastrome";
    static constexpr std::string_view redacted = "<private>";

    // The category for an area, made once on first use.
    static const QLoggingCategory& category(LogCategory area);

    // Fills the format's %{public}s / %{private}s / %s placeholders in order. Writing a line never fails.
    static QString format(std::string_view format, std::initializer_list<LogArg> args);

    static void debug(LogCategory area, std::string_view fmt, std::initializer_list<LogArg> args = {});
    static void info(LogCategory area, std::string_view fmt, std::initializer_list<LogArg> args = {});
    static void warning(LogCategory area, std::string_view fmt, std::initializer_list<LogArg> args = {});
    static void error(LogCategory area, std::string_view fmt, std::initializer_list<LogArg> args = {});
};

} // namespace pal
