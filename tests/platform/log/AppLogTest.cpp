#include "platform/log/AppLog.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

namespace pal {
namespace {

struct FormatCase {
    const char* format;
    std::initializer_list<LogArg> args;
    const char* expected;
};

TEST(AppLog, FormatRedactsPrivateAndUnmarkedArguments)
{
    const FormatCase cases[] = {
        {"Couldn't remove recovery manifest: %{public}s", {"disk full"}, "Couldn't remove recovery manifest: disk full"},
        {"Ignoring invalid optional media at %{private}s: %{public}s", {"/home/ann/x.mov", "no tracks"},
         "Ignoring invalid optional media at <private>: no tracks"},
        {"typed %s then %{public}d", {"secret", 42}, "typed <private> then 42"},
        {"%ld frames, %zu bytes, %{private}lld ms", {120, 4096, 7}, "120 frames, 4096 bytes, <private> ms"},
        {"100%% done", {}, "100% done"},
        {"systemAudio: %{bool}d", {"true"}, "systemAudio: true"},
        {"too few %{public}s %{public}s", {"one"}, "too few one <missing>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppLog::format(c.format, c.args).toStdString(), c.expected) << c.format;
}

QStringList* capturedLines = nullptr;
void captureHandler(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (capturedLines)
        capturedLines->append(QString::fromUtf8(context.category) + QStringLiteral(": ") + message);
}

TEST(AppLog, LinesGoToTheirCategoryWithPrivateDataRedacted)
{
    QStringList lines;
    capturedLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(captureHandler);
    AppLog::error(LogCategory::project, "Couldn't save %{private}s: %{public}s", {"/home/ann/Demo.pallastrome", "read-only"});
    AppLog::info(LogCategory::editor, "Loaded %{public}s", {"project"});
    qInstallMessageHandler(previous);
    capturedLines = nullptr;

    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toStdString(), "app.pallastrome.project: Couldn't save <private>: read-only");
    EXPECT_EQ(lines[1].toStdString(), "app.pallastrome.editor: Loaded project");
    EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("/home/ann")));
}

} // namespace
} // namespace pal
