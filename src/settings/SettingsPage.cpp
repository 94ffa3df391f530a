#include "settings/SettingsPage.h"

#include "ui/controls/PanelSection.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>

namespace pal {
namespace {
constexpr int sectionSpacing = 28;
constexpr qreal captionSize = 11;
} // namespace

SettingsPage::SettingsPage(QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(sectionSpacing);
    m_column->addStretch(1);
}

PanelSection* SettingsPage::addSection(const QString& title, QWidget* content, QWidget* accessory)
{
    auto* section = new PanelSection(title, content, accessory, this);
    // Above the stretch that keeps the sections at the top.
    m_column->insertWidget(m_column->count() - 1, section);
    return section;
}

void SettingsPage::addContent(QWidget* content)
{
    content->setParent(this);
    m_column->insertWidget(m_column->count() - 1, content);
}

QWidget* stackRows(std::initializer_list<QWidget*> rows, int spacing)
{
    auto* stack = new QWidget;
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (QWidget* row : rows)
        column->addWidget(row);
    return stack;
}

QLabel* makeCaption(const QString& text, QWidget* parent)
{
    QLabel* label = makePlainLabel(text, Theme::font(captionSize, QFont::Normal), Theme::textTertiary(), parent);
    label->setWordWrap(true);
    return label;
}

MessageLabel::MessageLabel(QWidget* parent)
    : QLabel(parent)
{
    setFont(Theme::font(captionSize, QFont::Medium));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Theme::danger());
    setPalette(colours);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    hide();
}

void MessageLabel::setMessage(const std::optional<QString>& message)
{
    m_message = message;
    setText(message.value_or(QString()));
    setVisible(message.has_value());
}

} // namespace pal
