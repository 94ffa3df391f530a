#include "library/ProjectsStateViews.h"

#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

namespace pal {

namespace {

constexpr int messageWidth = 390;
constexpr qreal symbolSize = 34;

} // namespace

ProjectsStateCard::ProjectsStateCard(QWidget* parent)
    : QWidget(parent)
    , m_content(new QWidget)
    , m_title(makePlainLabel(QString(), Theme::font(19, QFont::Bold, Theme::FontDesign::rounded), Theme::textPrimary(), nullptr))
    , m_message(makePlainLabel(QString(), Theme::font(12, QFont::Normal), Theme::textSecondary(), nullptr))
    , m_action(new SecondaryButton(QString()))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->addStretch(1);
    outer->addWidget(m_content, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_title->setAlignment(Qt::AlignHCenter);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    m_message->setMaximumWidth(messageWidth);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(m_action, 0, Qt::AlignHCenter);
    connect(m_action, &QAbstractButton::clicked, this, &ProjectsStateCard::actionClicked);
}

void ProjectsStateCard::present(const QString& symbol, const QString& title, const QString& message,
                             const QString& actionTitle)
{
    if (symbol != m_symbolName) {
        delete m_symbol;
        m_symbol = new SymbolLabel(symbol, symbolSize, Theme::accentSoft(), int(symbolSize) + 8);
        static_cast<QVBoxLayout*>(m_content->layout())->insertWidget(0, m_symbol, 0, Qt::AlignHCenter);
        m_symbolName = symbol;
    }
    m_title->setText(title);
    m_message->setText(message);
    // A wrapped label asks for little width; give it the whole line up to the message width.
    const int lineWidth = int(std::ceil(QFontMetricsF(m_message->font()).horizontalAdvance(message))) + 8;
    const int width = std::min(messageWidth, lineWidth);
    m_message->setFixedSize(width, m_message->heightForWidth(width));
    m_action->setText(actionTitle);
    m_action->updateGeometry();
}

QString ProjectsStateCard::title() const { return m_title->text(); }
QString ProjectsStateCard::message() const { return m_message->text(); }
QAbstractButton* ProjectsStateCard::actionButton() const { return m_action; }

ProjectsLoadingState::ProjectsLoadingState(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new ActivityIndicator(16), 0, Qt::AlignHCenter);
    column->addWidget(makePlainLabel(QStringLiteral("Finding your projects\u2026"),
                                     Theme::font(12, QFont::Medium, Theme::FontDesign::rounded), Theme::textSecondary(),
                                     nullptr),
                      0, Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace pal
