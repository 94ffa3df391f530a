#include "ui/controls/GlassMenu.h"

#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace pal {
namespace {

constexpr qreal pillSpacing = 7;
constexpr qreal minimumTitleGap = 4;
constexpr qreal verticalPadding = 8;
constexpr qreal symbolSize = 11;
constexpr qreal chevronSize = 8;

QFont titleFont()
{
    return Theme::font(12, QFont::Medium, Theme::FontDesign::rounded);
}

}  // namespace

GlassMenu::GlassMenu(const QString& title, std::optional<QString> icon, ItemBuilder buildItems, QWidget* parent)
    : QAbstractButton(parent)
    , icon_(std::move(icon))
    , buildItems_(std::move(buildItems))
    , menu_(new QMenu(this))
{
    setText(title);
    setFont(titleFont());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::pressed, this, &GlassMenu::openMenu);
}

void GlassMenu::openMenu()
{
    menu_->clear();
    if (buildItems_)
        buildItems_(*menu_);
    // The menu takes the pointer from here on, so the pill does not stay pressed.
    setDown(false);
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

GlassMenu::Parts GlassMenu::parts() const
{
    Parts parts;
    const qreal side = Theme::spaceM;
    const qreal centreY = height() / 2.0;
    qreal x = side;
    if (icon_) {
        parts.symbol = QRectF(x, centreY - symbolSize / 2, symbolSize, symbolSize);
        x += symbolSize + pillSpacing;
    }
    // The chevron stays at the trailing end, however short the title.
    parts.chevron = QRectF(width() - side - chevronSize, centreY - chevronSize / 2, chevronSize, chevronSize);
    const qreal titleEnd = parts.chevron.left() - pillSpacing - minimumTitleGap - pillSpacing;
    const qreal lineHeight = QFontMetricsF(font()).height();
    const qreal wanted = QFontMetricsF(font()).horizontalAdvance(text());
    parts.title = QRectF(x, centreY - lineHeight / 2, std::clamp(titleEnd - x, 0.0, wanted), lineHeight);
    return parts;
}

QString GlassMenu::shownTitle() const
{
    return fitText(text(), font(), parts().title.width(), 1.0, Qt::ElideRight).text;
}

QSize GlassMenu::sizeHint() const
{
    const QFontMetricsF metrics(font());
    qreal width = 2 * Theme::spaceM + metrics.horizontalAdvance(text()) + 2 * pillSpacing + minimumTitleGap + chevronSize;
    if (icon_)
        width += symbolSize + pillSpacing;
    return QSizeF(std::ceil(width), std::ceil(2 * verticalPadding + metrics.height())).toSize();
}

QSize GlassMenu::minimumSizeHint() const
{
    const qreal width = 2 * Theme::spaceM + 2 * pillSpacing + minimumTitleGap + chevronSize
                        + (icon_ ? symbolSize + pillSpacing : 0.0);
    return {static_cast<int>(std::ceil(width)), sizeHint().height()};
}

void GlassMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlassInset(painter, rect(), Theme::radiusPanel, Theme::surfaceRaised());
    const Parts p = parts();
    const qreal ratio = devicePixelRatioF();
    const auto drawSymbol = [&](const QString& symbol, const QRectF& box, qreal size) {
        const QPixmap glyph = tintedSymbol(symbol, size, Theme::textTertiary(), ratio);
        if (glyph.isNull())
            return;
        const QSizeF s = glyph.deviceIndependentSize();
        painter.drawPixmap(QPointF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2), glyph);
    };
    if (p.symbol && icon_)
        drawSymbol(*icon_, *p.symbol, symbolSize);
    painter.setFont(font());
    painter.setPen(Theme::textPrimary());
    painter.drawText(p.title, Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
    drawSymbol(QStringLiteral("chevron.down"), p.chevron, chevronSize);
}

}  // namespace pal
