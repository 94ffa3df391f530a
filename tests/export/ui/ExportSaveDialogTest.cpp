#include "export/ui/ExportSaveDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pal {
namespace {

namespace fs = std::filesystem;

ExportSaveDialog* openDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<ExportSaveDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

TEST(ExportSaveDialog, OffersTheNameAndPutsTheFormatsExtensionOnWhatIsTyped)
{
    QTemporaryDir folder;
    QWidget owner;
    owner.show();
    const auto choose = exportSaveDialogChooser(&owner);
    const struct {
        ExportFormat format;
        const char* proposed;
        const char* typed;
        const char* saved;
    } cases[] = {
        {ExportFormat::mp4, "Demo.mp4", "Clip.mov", "Clip.mp4"},
        {ExportFormat::mp4, "Demo.mp4", "Clip", "Clip.mp4"},
        {ExportFormat::gif, "Demo.gif", "Loop.GIF", "Loop.GIF"},
        {ExportFormat::gif, "Demo.gif", "Sprint 4.2", "Sprint 4.gif"},
    };
    for (const auto& c : cases) {
        std::optional<std::optional<fs::path>> answered;
        choose({QString::fromUtf8(c.proposed), c.format}, [&](std::optional<fs::path> path) { answered = path; });
        ExportSaveDialog* dialog = openDialog();
        ASSERT_TRUE(dialog);
        // It does not block the application, and it proposes the package's name.
        EXPECT_FALSE(answered.has_value());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), QString::fromUtf8(c.proposed));
        EXPECT_EQ(dialog->nameFilters().size(), 1);
        dialog->setDirectory(folder.path());
        name->setText(QString::fromUtf8(c.typed));
        dialog->accept();
        ASSERT_TRUE(answered.has_value());
        ASSERT_TRUE(answered->has_value());
        EXPECT_EQ(**answered, fs::path(folder.path().toStdString()) / c.saved);
    }

    std::optional<std::optional<fs::path>> answered;
    choose({QStringLiteral("Demo.mp4"), ExportFormat::mp4}, [&](std::optional<fs::path> path) { answered = path; });
    ASSERT_TRUE(openDialog());
    openDialog()->reject();
    ASSERT_TRUE(answered.has_value());
    EXPECT_FALSE(answered->has_value());
}

} // namespace
} // namespace pal
