#include "platform/log/AppLog.h"

#include <QLoggingCategory>

#include <array>
#include <optional>

namespace pal {
namespace {

constexpr std::array<const char*, 10> categoryNames = {
    "app.pallastrome.app",      "app.pallastrome.capture", "app.pallastrome.audio",
    "app.pallastrome.camera",   "app.pallastrome.cursor",  "app.pallastrome.keyboard",
    "app.pallastrome.project",  "app.pallastrome.editor",  "app.pallastrome.export",
    "app.pallastrome.iosDevice",
};

enum class Level { debug, info, warning, error };

void write(Level level, LogCategory area, std::string_view fmt, std::initializer_list<LogArg> args)
{
    const QLoggingCategory& cat = AppLog::category(area);
    const QString line = AppLog::format(fmt, args);
    switch (level) {
    case Level::debug: qCDebug(cat).noquote() << line; break;
    case Level::info: qCInfo(cat).noquote() << line; break;
    case Level::warning: qCWarning(cat).noquote() << line; break;
    case Level::error: qCCritical(cat).noquote() << line; break;
    }
}

} // namespace

const QLoggingCategory& AppLog::category(LogCategory area)
{
    // Function-local statics: each category is made once, on first use, thread-safely.
    static const std::array<QLoggingCategory*, categoryNames.size()> categories = [] {
        std::array<QLoggingCategory*, categoryNames.size()> made{};
        for (std::size_t i = 0; i < categoryNames.size(); ++i)
            made[i] = new QLoggingCategory(categoryNames[i], QtDebugMsg); // lives for the whole process
        return made;
    }();
    return *categories[static_cast<std::size_t>(area)];
}

QString AppLog::format(std::string_view fmt, std::initializer_list<LogArg> args)
{
    QString out;
    out.reserve(qsizetype(fmt.size()) + 16);
    auto next = args.begin();
    auto takeArg = [&](bool isPublic) {
        if (next == args.end()) {
            out += QStringLiteral("<missing>");
            return;
        }
        out += isPublic ? next->text() : QString::fromLatin1(redacted.data(), qsizetype(redacted.size()));
        ++next;
    };

    std::size_t i = 0;
    while (i < fmt.size()) {
        const char c = fmt[i];
        if (c != '%') {
            const std::size_t run = fmt.find('%', i);
            const std::size_t end = run == std::string_view::npos ? fmt.size() : run;
            out += QString::fromUtf8(fmt.data() + i, qsizetype(end - i));
            i = end;
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        // %{public}X, %{private}X or a plain %X, where X is a conversion with optional length
        // modifiers (%ld, %zu, %lld). Unmarked text (%s, %@) is private; unmarked numbers are public.
        std::size_t pos = i + 1;
        std::optional<bool> marked;
        if (pos < fmt.size() && fmt[pos] == '{') {
            const std::size_t close = fmt.find('}', pos);
            if (close == std::string_view::npos) {
                out += QString::fromUtf8(fmt.data() + i, qsizetype(fmt.size() - i));
                break;
            }
            // %{bool}d is a plain truth value ("true"/"false"), as public as a number.
            const std::string_view marker = fmt.substr(pos + 1, close - pos - 1);
            marked = marker == "public" || marker == "bool";
            pos = close + 1;
        }
        while (pos < fmt.size() && std::string_view("hljztLq").find(fmt[pos]) != std::string_view::npos)
            ++pos;
        const char conversion = pos < fmt.size() ? fmt[pos] : 's';
        if (pos < fmt.size())
            ++pos;
        takeArg(marked.value_or(conversion != 's' && conversion != '@'));
        i = pos;
    }
    return out;
}

void AppLog::debug(LogCategory area, std::string_view fmt, std::initializer_list<LogArg> args) { write(Level::debug, area, fmt, args); }
void AppLog::info(LogCategory area, std::string_view fmt, std::initializer_list<LogArg> args) { write(Level::info, area, fmt, args); }
void AppLog::warning(LogCategory area, std::string_view fmt, std::initializer_list<LogArg> args) { write(Level::warning, area, fmt, args); }
void AppLog::error(LogCategory area, std::string_view fmt, std::initializer_list<LogArg> args) { write(Level::error, area, fmt, args); }

} // namespace pal
