#include "library/RenameProjectSheet.h"

#include "ui/controls/ButtonStyles.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace pal {

namespace {

constexpr int sheetWidth = 430;
constexpr int fieldHeight = 38;

} // namespace

bool RenameProjectSheet::passesNameCheck(const QString& name)
{
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && !trimmed.contains(QLatin1Char('/'));
}

RenameProjectSheet::RenameProjectSheet(const QString& projectName, RenameAction rename, QWidget* parent)
    : QDialog(parent)
    , m_rename(std::move(rename))
    , m_name(new QLineEdit(projectName))
    , m_errorLine(new QWidget)
    , m_errorText(makePlainLabel(QString(), Theme::font(11, QFont::Normal), Theme::danger(), nullptr))
    , m_cancel(new SecondaryButton(QStringLiteral("Cancel")))
    , m_renameButton(new PrimaryButton(QStringLiteral("Rename"), Theme::accent()))
{
    setWindowTitle(QStringLiteral("Rename Project"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::surface());
    setPalette(background);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(20);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QVBoxLayout;
    header->setSpacing(5);
    header->addWidget(makePlainLabel(QStringLiteral("Rename Project"),
                                     Theme::font(19, QFont::Bold, Theme::FontDesign::rounded), Theme::textPrimary(), nullptr));
    auto* caption = makePlainLabel(QStringLiteral("This changes the project name shown here and in the file manager."),
                                   Theme::font(12, QFont::Normal), Theme::textSecondary(), nullptr);
    caption->setWordWrap(true);
    header->addWidget(caption);
    column->addLayout(header);

    auto* inset = new GlassInset(18, Theme::controlFill());
    inset->setFixedHeight(fieldHeight);
    auto* insetRow = new QHBoxLayout(inset);
    insetRow->setContentsMargins(12, 0, 12, 0);
    m_name->setFrame(false);
    m_name->setFont(Theme::font(13, QFont::Medium, Theme::FontDesign::rounded));
    m_name->setPlaceholderText(QStringLiteral("Project name"));
    m_name->setAccessibleName(QStringLiteral("Project name"));
    QPalette field = m_name->palette();
    field.setColor(QPalette::Base, Qt::transparent);
    field.setColor(QPalette::Text, Theme::textPrimary());
    field.setColor(QPalette::PlaceholderText, Theme::textTertiary());
    m_name->setPalette(field);
    insetRow->addWidget(m_name);
    column->addWidget(inset);

    auto* errorRow = new QHBoxLayout(m_errorLine);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(6);
    errorRow->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 11, Theme::danger(), 14));
    m_errorText->setWordWrap(true);
    errorRow->addWidget(m_errorText, 1);
    m_errorLine->hide();
    column->addWidget(m_errorLine);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_renameButton);
    column->addLayout(buttons);

    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_renameButton, &QAbstractButton::clicked, this, &RenameProjectSheet::submit);
    connect(m_name, &QLineEdit::returnPressed, this, &RenameProjectSheet::submit);
    connect(m_name, &QLineEdit::textChanged, this, &RenameProjectSheet::updateRenameButton);
    updateRenameButton();
}

QAbstractButton* RenameProjectSheet::renameButton() const { return m_renameButton; }
QAbstractButton* RenameProjectSheet::cancelButton() const { return m_cancel; }

void RenameProjectSheet::submit()
{
    if (m_working || !passesNameCheck(m_name->text()))
        return;
    setWorking(true);
    setError(std::nullopt);
    QCoro::connect(m_rename(m_name->text()), this, [this](std::expected<void, QString> result) {
        if (result) {
            accept(); // still working until it is gone
            return;
        }
        setError(result.error());
        setWorking(false);
    });
}

void RenameProjectSheet::setWorking(bool working)
{
    m_working = working;
    for (QWidget* control : std::initializer_list<QWidget*>{m_name, m_cancel})
        control->setEnabled(!working);
    updateRenameButton();
}

void RenameProjectSheet::setError(std::optional<QString> message)
{
    m_error = std::move(message);
    m_errorText->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
}

void RenameProjectSheet::updateRenameButton()
{
    m_renameButton->setEnabled(!m_working && passesNameCheck(m_name->text()));
}

} // namespace pal
