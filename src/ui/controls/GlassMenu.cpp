#include "ui/controls/GlassMenu.h"

#include "ui/controls/ControlStates.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/KitAccessibility.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/surfaces/Layer.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace pal {
namespace {

constexpr qreal pillSpacing = 7;
constexpr qreal minimumTitleGap = 4;
constexpr qreal menuVerticalPadding = 8;
constexpr qreal symbolSize = 11;
constexpr qreal chevronSize = 8;

QFont titleFont()
{
    return Theme::font(12, QFont::Medium, Theme::FontDesign::rounded);
}

class MenuButtonAccessible : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(GlassMenu* menu)
        : QAccessibleWidget(menu, QAccessible::ButtonMenu)
    {
    }

    GlassMenu* menu() const { return static_cast<GlassMenu*>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return menu()->text();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << showMenuAction(); }

    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction())
            menu()->openMenu(GlassMenu::Opening::keyboard);
        else
            QAccessibleWidget::doAction(action);
    }
};

}  // namespace

GlassMenu::GlassMenu(const QString& title, std::optional<QString> icon, ItemBuilder buildItems, QWidget* parent)
    : QAbstractButton(parent)
    , icon_(std::move(icon))
    , buildItems_(std::move(buildItems))
    , menu_(new QMenu(this))
{
    // Before the title is set: that reports to assistive technology, which would settle on the
    // stock button interface for good.
    installKitAccessible<GlassMenu, MenuButtonAccessible>();
    setText(title);
    setFont(titleFont());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    enableFocusRing(*this, [this] { return FocusRingShape{rect(), Theme::radiusPanel}; });
    claimEnterBeforeShortcuts(*this);
    connect(this, &QAbstractButton::pressed, this, [this] { openMenu(Opening::pointer); });
}

void GlassMenu::openMenu(Opening opening)
{
    menu_->clear();
    if (buildItems_)
        buildItems_(*menu_);
    // The menu takes the pointer from here on, so the pill does not stay pressed.
    setDown(false);
    // Under the pill, lined up with its leading edge.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    const int x = mirrored ? width() - menu_->sizeHint().width() : 0;
    menu_->popup(mapToGlobal(QPoint(x, height())));
    if (opening == Opening::keyboard) {
        for (QAction* action : menu_->actions()) {
            if (action->isEnabled() && !action->isSeparator() && action->isVisible()) {
                menu_->setActiveAction(action);
                break;
            }
        }
    }
}

void GlassMenu::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        if (!event->isAutoRepeat())
            openMenu(Opening::keyboard);
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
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
    if (layoutDirection() == Qt::RightToLeft) {
        const auto mirror = [w = width()](const QRectF& r) { return QRectF(w - r.right(), r.top(), r.width(), r.height()); };
        if (parts.symbol)
            parts.symbol = mirror(*parts.symbol);
        parts.chevron = mirror(parts.chevron);
        parts.title = mirror(parts.title);
    }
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
    return QSizeF(std::ceil(width), std::ceil(2 * menuVerticalPadding + metrics.height())).toSize();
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
    const Parts parts = this->parts();
    const qreal ratio = devicePixelRatioF();
    paintGroup(painter, rect(), stateOpacity(*this), 1.0, [&](QPainter& p) {
        paintGlassInset(p, rect(), Theme::radiusPanel, Theme::surfaceRaised());
        const auto drawSymbol = [&](const QString& symbol, const QRectF& box, qreal size) {
            const QPixmap glyph = tintedSymbol(symbol, size, Theme::textTertiary(), ratio);
            if (glyph.isNull())
                return;
            const QSizeF s = glyph.deviceIndependentSize();
            p.drawPixmap(QPointF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2), glyph);
        };
        if (parts.symbol && icon_)
            drawSymbol(*icon_, *parts.symbol, symbolSize);
        p.setFont(font());
        p.setPen(Theme::textPrimary());
        drawTextLine(p, parts.title, shownTitle(), Qt::AlignLeading | Qt::AlignVCenter, layoutDirection());
        drawSymbol(QStringLiteral("chevron.down"), parts.chevron, chevronSize);
    });
}

}  // namespace pal
