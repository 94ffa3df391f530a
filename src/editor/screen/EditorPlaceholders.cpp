#include "editor/screen/EditorPlaceholders.h"

#include "ui/controls/ButtonStyles.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pal {

EditorPlaceholderCard::EditorPlaceholderCard(const QString& symbol, const QString& title, const QString& detail,
                                             QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_title(title), m_detail(detail)
{
    setMinimumSize(160, 90);
    setAccessibleName(title);
    setAccessibleDescription(detail);
}

void EditorPlaceholderCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, Theme::radiusM, Theme::radiusM);
    painter.fillPath(shape, Theme::withOpacity(Theme::surface(), 0.55));
    QPen dashed(Theme::hairlineStrong(), 1, Qt::DashLine);
    dashed.setDashPattern({5, 4});
    painter.setPen(dashed);
    painter.drawPath(shape);

    const qreal symbolSize = std::min<qreal>(34, height() / 4.0);
    const QFont titleFont = Theme::font(15, QFont::DemiBold);
    const QFont detailFont = Theme::font(12, QFont::Normal);
    const qreal textWidth = std::max<qreal>(40, std::min<qreal>(card.width() - 2 * Theme::spaceL, 460));
    const QRectF detailBounds = QFontMetricsF(detailFont).boundingRect(QRectF(0, 0, textWidth, 1000),
                                                                      Qt::AlignHCenter | Qt::TextWordWrap, m_detail);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal total = symbolSize + Theme::spaceS + titleHeight + Theme::spaceXS + detailBounds.height();
    qreal y = card.center().y() - total / 2;
    painter.drawPixmap(QPointF(card.center().x() - symbolSize / 2, y),
                       tintedSymbol(m_symbol, symbolSize, Theme::textTertiary(), devicePixelRatioF()));
    y += symbolSize + Theme::spaceS;
    painter.setFont(titleFont);
    painter.setPen(Theme::textSecondary());
    painter.drawText(QRectF(card.left(), y, card.width(), titleHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(m_title, Qt::ElideRight, card.width() - 16));
    y += titleHeight + Theme::spaceXS;
    painter.setFont(detailFont);
    painter.setPen(Theme::textTertiary());
    painter.drawText(QRectF(card.center().x() - textWidth / 2, y, textWidth, detailBounds.height()),
                     Qt::AlignHCenter | Qt::TextWordWrap, m_detail);
}

EditorPlaceholderCard* makeStagePlaceholder()
{
    auto* card = new EditorPlaceholderCard(
        QStringLiteral("play.circle"), QStringLiteral("Preview"),
        QStringLiteral("The live preview will be here: the canvas with the recording, camera, cursor and overlays."));
    card->setObjectName(QStringLiteral("stagePlaceholder"));
    return card;
}

EditorPlaceholderCard* makeTimelinePlaceholder()
{
    auto* card = new EditorPlaceholderCard(
        QStringLiteral("film"), QStringLiteral("Timeline"),
        QStringLiteral("The timeline will be here: the clip pieces, camera, audio, zoom, shortcut and overlay rows "
                       "with the transport controls."));
    card->setObjectName(QStringLiteral("timelinePlaceholder"));
    return card;
}

QWidget* makeCropWindowPlaceholder()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("cropWindowPlaceholder"));
    window->setWindowTitle(QStringLiteral("Crop"));
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Theme::windowBackground());
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(Theme::spaceL, Theme::spaceL, Theme::spaceL, Theme::spaceL);
    column->setSpacing(Theme::spaceM);
    column->addWidget(new EditorPlaceholderCard(QStringLiteral("crop"), QStringLiteral("Crop"),
                                                QStringLiteral("The crop editor will be here: the recording or the "
                                                               "selected piece with its crop frame and size fields.")),
                      1);
    auto* done = new PrimaryButton(QStringLiteral("Done"));
    QObject::connect(done, &QAbstractButton::clicked, window, &QWidget::close);
    column->addWidget(done, 0, Qt::AlignRight);
    window->setMinimumSize(480, 320);
    window->resize(560, 380);
    return window;
}

} // namespace pal
