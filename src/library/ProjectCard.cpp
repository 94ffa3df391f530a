#include "library/ProjectCard.h"

#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/KitAccessibility.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/Blur.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Motion.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>
#include <QVariantAnimation>

#include <cmath>

namespace pal {

namespace {

constexpr qreal infoInset = 12;
constexpr qreal infoRowSpacing = 10;
constexpr qreal titleSpacing = 8;
constexpr qreal factSpacing = 7;
constexpr qreal dotSize = 2;
constexpr qreal barInset = 10;
constexpr QSizeF actionsButtonSize{28, 24};
constexpr qreal actionsButtonInset = 9;
constexpr qreal selectionCheckSide = 23;
constexpr qreal selectionCheckInset = 10;

QFont nameFont() { return Theme::font(13, QFont::DemiBold, Theme::FontDesign::rounded); }
QFont factsFont() { return Theme::font(11, QFont::Medium); }
QFont badgeFont() { return Theme::font(10, QFont::DemiBold); }
// On the card's raised fill the tertiary grey is too faint to read; the facts take the secondary.
QColor factsColor() { return Theme::textSecondary(); }
QFont hintFont() { return Theme::font(10, QFont::DemiBold, Theme::FontDesign::rounded); }

// The desktop-neutral orange of a finished recovery.
QColor recoveredOrange() { return QColor::fromRgbF(1.0f, 0.62f, 0.04f); }
// The danger red lightened a little, to read on the card's raised fill.
QColor dangerOnCard() { return Theme::mixColors(Theme::danger(), Qt::white, 0.15); }
QColor black(qreal opacity) { return QColor::fromRgbF(0, 0, 0, float(opacity)); }
QColor white(qreal opacity) { return QColor::fromRgbF(1, 1, 1, float(opacity)); }

void drawSymbol(QPainter& painter, const QString& symbol, const QRectF& box, qreal size, const QColor& color)
{
    const QPixmap pixmap = tintedSymbol(symbol, size, color, painter.device()->devicePixelRatioF());
    if (pixmap.isNull())
        return;
    const QSizeF shown = pixmap.deviceIndependentSize();
    painter.drawPixmap(QPointF(box.center().x() - shown.width() / 2, box.center().y() - shown.height() / 2), pixmap);
}

// A capsule label: text (and a symbol before it) with padding, drawn at the box.
struct Capsule {
    QString text;
    QString symbol;
    QFont font;
    qreal horizontalPadding = 0;
    qreal verticalPadding = 0;

    QSizeF size() const
    {
        const QFontMetricsF metrics(font);
        qreal width = metrics.horizontalAdvance(text);
        if (!symbol.isEmpty())
            width += metrics.height() * 0.8 + 4;
        return {width + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
    }

    void paint(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& ink) const
    {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(Shapes::capsule(box));
        const QRectF inner = box.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
        qreal x = inner.left();
        if (!symbol.isEmpty()) {
            const qreal side = QFontMetricsF(font).height() * 0.8;
            drawSymbol(painter, symbol, QRectF(x, inner.center().y() - side / 2, side, side), side, ink);
            x += side + 4;
        }
        painter.setFont(font);
        painter.setPen(ink);
        drawTextLine(painter, QRectF(x, inner.top(), inner.right() - x, inner.height()), text,
                     Qt::AlignVCenter | Qt::AlignLeft, Qt::LeftToRight);
    }
};

} // namespace

qreal ProjectCard::heightFor(qreal width)
{
    return width * 9 / 16 + infoInset + QFontMetricsF(nameFont()).height() + infoRowSpacing
           + QFontMetricsF(factsFont()).height() + infoInset;
}

QMargins ProjectCard::shadowReach()
{
    const int reach = int(std::ceil(pal::shadowReach(16))) + 5;
    return {reach, reach, reach, reach};
}

ProjectCard::ProjectCard(ProjectSummary summary, const ProjectCardContext& context, QWidget* parent)
    : QWidget(parent)
    , m_summary(std::move(summary))
    , m_context(context)
    , m_hover(new QVariantAnimation(this))
    , m_imageOpacity(new StateAnimator(this, Theme::easeQuick(), 0))
    , m_hint(new StateAnimator(this, Theme::easeQuick(), 0))
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    claimEnterBeforeShortcuts(*this);
    // A card opens its project (or toggles its selection) as a button does.
    announceAs(*this, AnnouncedRole::button);
    setAttribute(Qt::WA_Hover);
    m_hover->setDuration(Theme::easeQuick().durationMs);
    m_hover->setEasingCurve(Theme::easeQuick().easing);
    connect(m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverAmount = value.toReal();
        update();
        emit lookChanged();
    });
    enableFocusRing(*this, [this] { return FocusRingShape{cardRect(), cornerRadius}; });
    m_facts = cardFacts(m_summary, m_context.now(), m_context.locale);
    setAccessibleName(m_summary.name);
    setAccessibleDescription(cardToolTip(m_summary));
    // Turns in the middle of the picture while the picture is on its way.
    m_spinner = new ActivityIndicator(18, this);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
    loadImage();
}

ProjectCard::~ProjectCard()
{
    if (m_stop)
        m_stop->request_stop();
}

void ProjectCard::setSummary(ProjectSummary summary)
{
    const bool reload = summary.modifiedAt != m_summary.modifiedAt || summary.thumbnailURL != m_summary.thumbnailURL
                        || summary.screenURL != m_summary.screenURL;
    m_summary = std::move(summary);
    m_facts = cardFacts(m_summary, m_context.now(), m_context.locale);
    ++m_contentVersion;
    setAccessibleName(m_summary.name);
    setAccessibleDescription(cardToolTip(m_summary));
    if (reload)
        loadImage();
    update();
}

void ProjectCard::setSelectionMode(bool selectionMode)
{
    if (m_selectionMode == selectionMode)
        return;
    m_selectionMode = selectionMode;
    m_hint->animateTo(showsOpenHint() ? 1 : 0);
    update();
    emit lookChanged();
}

void ProjectCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
    emit lookChanged();
}

QRectF ProjectCard::cardRect() const
{
    return QRectF(rect()).adjusted(liftMargin, liftMargin, -liftMargin, -liftMargin);
}

QRectF ProjectCard::pictureRect() const
{
    const QRectF card = cardRect();
    return {card.topLeft(), QSizeF(card.width(), card.width() * 9 / 16)};
}

QRectF ProjectCard::cornerControlRect() const
{
    const QRectF card = cardRect();
    if (m_selectionMode)
        return {card.right() - selectionCheckInset - selectionCheckSide, card.top() + selectionCheckInset,
                selectionCheckSide, selectionCheckSide};
    return {QPointF(card.right() - actionsButtonInset - actionsButtonSize.width(), card.top() + actionsButtonInset),
            actionsButtonSize};
}

qreal ProjectCard::scale() const
{
    if (m_summary.availability == ProjectAvailability::unavailable)
        return 1.0;
    return 1.0 + (hoverScale - 1.0) * m_hoverAmount;
}

bool ProjectCard::showsOpenHint() const
{
    // The hint belongs to the pointer over a card that can be opened, never to selection mode.
    return m_hovering && !m_selectionMode && m_summary.availability == ProjectAvailability::ready;
}

std::unique_ptr<QMenu> ProjectCard::makeActionsMenu()
{
    const auto items = cardMenuItems(m_selectionMode, m_summary.availability);
    if (items.empty())
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    for (const CardMenuItem item : items) {
        if (item == CardMenuItem::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(cardMenuTitle(item));
        switch (item) {
        case CardMenuItem::open: connect(action, &QAction::triggered, this, &ProjectCard::openRequested); break;
        case CardMenuItem::rename: connect(action, &QAction::triggered, this, &ProjectCard::renameRequested); break;
        case CardMenuItem::reveal: connect(action, &QAction::triggered, this, &ProjectCard::revealRequested); break;
        case CardMenuItem::moveToTrash:
            connect(action, &QAction::triggered, this, &ProjectCard::deleteRequested);
            break;
        case CardMenuItem::separator: break;
        }
    }
    return menu;
}

void ProjectCard::paintShadow(QPainter& painter, QPointF origin) const
{
    const QRectF card = cardRect().translated(origin);
    const qreal s = scale();
    const QSizeF size = card.size() * s;
    const QPointF corner = card.center() - QPointF(size.width() / 2, size.height() / 2);
    // Drawn at the origin and moved there, so every card shares one blurred shadow; the hover
    // shadow fades in over the idle one instead of making a new blur for every animation step.
    const QPainterPath shape = Shapes::roundedRect(QRectF(QPointF(0, 0), size), cornerRadius * s);
    painter.save();
    painter.translate(corner);
    if (m_hoverAmount < 1) {
        painter.setOpacity(1 - m_hoverAmount);
        pal::paintShadow(painter, shape, black(0.22), 8, QPointF(0, 5));
    }
    if (m_hoverAmount > 0) {
        painter.setOpacity(m_hoverAmount);
        pal::paintShadow(painter, shape, Theme::withOpacity(Theme::accent(), 0.15), 16, QPointF(0, 5));
    }
    painter.restore();
}

ProjectCard::Look ProjectCard::currentLook() const
{
    return {m_hoverAmount,      m_imageOpacity->value(), m_hint->value(), m_selected, m_selectionMode, size(),
            devicePixelRatioF(), m_image.cacheKey(),     m_contentVersion, isLoadingImage()};
}

void ProjectCard::paintEvent(QPaintEvent*)
{
    const Look look = currentLook();
    if (m_rendered.isNull() || look != m_renderedLook) {
        m_rendered = QPixmap((QSizeF(size()) * look.ratio).toSize());
        m_rendered.setDevicePixelRatio(look.ratio);
        m_rendered.fill(Qt::transparent);
        QPainter painter(&m_rendered);
        paintCard(painter);
        m_renderedLook = look;
    }
    QPainter(this).drawPixmap(0, 0, m_rendered);
}

void ProjectCard::paintCard(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = cardRect();

    painter.save();
    const qreal s = scale();
    painter.translate(card.center());
    painter.scale(s, s);
    painter.translate(-card.center());
    painter.save();
    painter.setClipPath(Shapes::roundedRect(card, cornerRadius));
    painter.fillRect(card, Theme::controlFill());
    paintPicture(painter, pictureRect());
    paintInfo(painter, QRectF(card.left(), pictureRect().bottom(), card.width(), card.bottom() - pictureRect().bottom())
                           .adjusted(infoInset, infoInset, -infoInset, -infoInset));
    painter.restore();
    if (m_selected)
        Shapes::strokeInside(painter, card, cornerRadius, Theme::accent(), 2);
    else
        Shapes::strokeInside(painter, card, cornerRadius,
                             Theme::mixColors(white(0.14), Theme::withOpacity(Theme::accent(), 0.52), m_hoverAmount));
    painter.restore();

    paintCornerControl(painter);
}

void ProjectCard::paintPicture(QPainter& painter, const QRectF& box)
{
    painter.fillRect(box, Theme::windowBackground());
    const qreal shown = m_image.isNull() ? 0 : m_imageOpacity->value();
    // While the picture loads the spinner stands in its place; a card without one shows the film.
    if (shown < 1 && !(isLoadingImage() && m_image.isNull())) {
        const bool ready = m_summary.availability == ProjectAvailability::ready;
        painter.setOpacity(1 - shown);
        drawSymbol(painter, ready ? QStringLiteral("film") : QStringLiteral("film.stack"), box, 31,
                   ready ? Theme::textTertiary() : Theme::withOpacity(Theme::danger(), 0.72));
        painter.setOpacity(1);
    }
    if (shown > 0) {
        const qreal ratio = devicePixelRatioF();
        const QSizeF fitted = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QSize pixels = (fitted * ratio).toSize();
        if (m_scaledImage.isNull() || m_scaledImage.size() != pixels) {
            m_scaledImage = QPixmap::fromImage(m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_scaledImage.setDevicePixelRatio(ratio);
        }
        painter.setOpacity(shown);
        painter.drawPixmap(QPointF(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2),
                           m_scaledImage);
        painter.setOpacity(1);
    }

    QLinearGradient shade(QPointF(0, box.center().y()), QPointF(0, box.bottom()));
    shade.setColorAt(0, black(0));
    shade.setColorAt(1, black(0.48));
    painter.fillRect(QRectF(box.left(), box.center().y(), box.width(), box.height() / 2), shade);

    const QRectF bar = box.adjusted(barInset, barInset, -barInset, -barInset);
    if (m_summary.fps) {
        const Capsule badge{QStringLiteral("%1 FPS").arg(*m_summary.fps), {}, badgeFont(), 7, 4};
        const QSizeF size = badge.size();
        badge.paint(painter, QRectF(QPointF(bar.left(), bar.bottom() - size.height()), size), black(0.52), white(0.82));
    }
    if (const qreal amount = m_hint->value(); amount > 0.001) {
        const Capsule hint{QStringLiteral("Open"), QStringLiteral("play.fill"), hintFont(), 9, 5};
        const QSizeF size = hint.size();
        const QRectF at(QPointF(bar.right() - size.width(), bar.bottom() - size.height()), size);
        painter.save();
        painter.setOpacity(amount);
        const qreal grow = 0.94 + 0.06 * amount;
        painter.translate(at.center());
        painter.scale(grow, grow);
        painter.translate(-at.center());
        hint.paint(painter, at, Theme::withOpacity(Theme::accent(), 0.82), Qt::white);
        painter.restore();
    }
}

void ProjectCard::paintInfo(QPainter& painter, const QRectF& box)
{
    const QFont title = nameFont();
    const QFontMetricsF titleMetrics(title);
    const qreal iconSide = 10;
    const QRectF titleRow(box.left(), box.top(), box.width(), titleMetrics.height());
    const bool ready = m_summary.availability == ProjectAvailability::ready;
    drawSymbol(painter, ready ? QStringLiteral("arrow.up.right") : QStringLiteral("exclamationmark.triangle.fill"),
               QRectF(titleRow.right() - iconSide - 1, titleRow.top(), iconSide + 1, titleRow.height()), iconSide,
               ready ? Theme::accentSoft() : Theme::danger());
    painter.setFont(title);
    painter.setPen(Theme::textPrimary());
    const qreal nameWidth = titleRow.width() - iconSide - titleSpacing - 4;
    drawTextLine(painter, QRectF(titleRow.left(), titleRow.top(), nameWidth, titleRow.height()),
                 titleMetrics.elidedText(m_summary.name, Qt::ElideRight, nameWidth), Qt::AlignLeft | Qt::AlignVCenter,
                 Qt::LeftToRight);

    const QFont facts = factsFont();
    const QFontMetricsF factsMetrics(facts);
    const QRectF line(box.left(), titleRow.bottom() + infoRowSpacing, box.width(), factsMetrics.height());
    painter.setFont(facts);
    qreal x = line.left();
    const auto text = [&](const QString& value, const QColor& color) {
        const qreal width = std::min(factsMetrics.horizontalAdvance(value), std::max(line.right() - x, 0.0));
        painter.setPen(color);
        drawTextLine(painter, QRectF(x, line.top(), width + 1, line.height()),
                     factsMetrics.elidedText(value, Qt::ElideRight, width + 1), Qt::AlignLeft | Qt::AlignVCenter,
                     Qt::LeftToRight);
        x += width + factSpacing;
    };
    const auto dot = [&] {
        if (x + dotSize > line.right())
            return;
        painter.setPen(Qt::NoPen);
        painter.setBrush(factsColor());
        painter.drawEllipse(QRectF(x, line.center().y() - dotSize / 2, dotSize, dotSize));
        x += dotSize + factSpacing;
    };
    if (m_facts.badge) {
        text(recoveryBadgeText(*m_facts.badge),
             *m_facts.badge == RecoveryBadge::recovered ? recoveredOrange() : dangerOnCard());
        dot();
    }
    text(m_facts.age, factsColor());
    if (m_facts.size) {
        dot();
        text(*m_facts.size, factsColor());
    }
    if (m_facts.duration) {
        dot();
        text(*m_facts.duration, factsColor());
    }
}

void ProjectCard::paintCornerControl(QPainter& painter)
{
    const QRectF box = cornerControlRect();
    if (!m_selectionMode) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(black(0.58));
        painter.drawPath(Shapes::capsule(box));
        Shapes::strokeInsideCapsule(painter, box, white(0.12));
        drawSymbol(painter, QStringLiteral("ellipsis"), box, 12, white(0.88));
        return;
    }
    const QPainterPath circle = Shapes::circle(box);
    if (m_selected) {
        painter.save();
        painter.translate(box.topLeft());
        pal::paintShadow(painter, Shapes::circle(QRectF(QPointF(0, 0), box.size())),
                         Theme::withOpacity(Theme::accent(), 0.5), 6);
        painter.restore();
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_selected ? Theme::accent() : black(0.58));
    painter.drawPath(circle);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_selected ? Theme::withOpacity(Theme::accentSoft(), 0.72) : white(0.42), 1));
    painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    if (m_selected)
        drawSymbol(painter, QStringLiteral("checkmark"), box, 10, Qt::white);
}

bool ProjectCard::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (!cardRect().contains(help->pos())) {
            QToolTip::hideText();
            return true;
        }
        const bool onActions = !m_selectionMode && cornerControlRect().contains(help->pos());
        QToolTip::showText(help->globalPos(), onActions ? QStringLiteral("Project actions") : cardToolTip(m_summary),
                           this);
        return true;
    }
    return QWidget::event(event);
}

void ProjectCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !cardRect().contains(event->position())) {
        event->ignore();
        return;
    }
    if (!m_selectionMode && cornerControlRect().contains(event->position())) {
        openActionsMenu(mapToGlobal(cornerControlRect().bottomLeft().toPoint()), false);
        return;
    }
    m_pressed = true;
}

void ProjectCard::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked = m_pressed && event->button() == Qt::LeftButton && cardRect().contains(event->position());
    m_pressed = false;
    if (clicked)
        click();
}

void ProjectCard::mouseMoveEvent(QMouseEvent* event)
{
    setHovering(cardRect().contains(event->position()));
    QWidget::mouseMoveEvent(event);
}

void ProjectCard::leaveEvent(QEvent* event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void ProjectCard::keyPressEvent(QKeyEvent* event)
{
    if (isContextMenuKey(*event)) {
        if (!m_selectionMode)
            openActionsMenu(mapToGlobal(cornerControlRect().bottomLeft().toPoint()), true);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: click(); return;
    default: QWidget::keyPressEvent(event);
    }
}

void ProjectCard::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_selectionMode)
        return;
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                   : mapToGlobal(cornerControlRect().bottomLeft().toPoint());
    openActionsMenu(at, event->reason() != QContextMenuEvent::Mouse);
}

void ProjectCard::resizeEvent(QResizeEvent* event)
{
    m_scaledImage = {};
    placeSpinner();
    QWidget::resizeEvent(event);
}

void ProjectCard::placeSpinner()
{
    const QSize size = m_spinner->sizeHint();
    m_spinner->setGeometry(QRect(pictureRect().center().toPoint() - QPoint(size.width() / 2, size.height() / 2), size));
    m_spinner->setVisible(isLoadingImage() && m_image.isNull());
}

void ProjectCard::click()
{
    switch (cardClickAction(m_selectionMode, m_summary.availability)) {
    case CardClickAction::toggleSelection: emit toggleSelectionRequested(); break;
    case CardClickAction::reveal: emit revealRequested(); break;
    case CardClickAction::open: emit openRequested(); break;
    }
}

void ProjectCard::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_hover->stop();
    m_hover->setStartValue(m_hoverAmount);
    m_hover->setEndValue(hovering ? 1.0 : 0.0);
    m_hover->start();
    m_hint->animateTo(showsOpenHint() ? 1 : 0);
}

QMenu* ProjectCard::openMenu() const
{
    return m_openMenu;
}

void ProjectCard::openActionsMenu(const QPoint& globalPosition, bool fromKeyboard)
{
    auto menu = makeActionsMenu();
    if (!menu)
        return;
    QMenu* shown = menu.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    // Opened from the keyboard, the first item is ready for the arrow keys and Return.
    shown->popup(globalPosition, fromKeyboard ? shown->actions().value(0) : nullptr);
    if (fromKeyboard && !shown->actions().isEmpty())
        shown->setActiveAction(shown->actions().constFirst());
    m_openMenu = shown;
}

int ProjectCard::pictureMaxPixelSize() const
{
    // One size per screen density, whatever the column width, so a picture is made once.
    return int(std::ceil(360 * devicePixelRatioF()));
}

void ProjectCard::loadImage()
{
    if (m_stop)
        m_stop->request_stop();
    if (m_watcher) {
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
    if (!m_context.thumbnails)
        return;
    const auto request = ProjectThumbnailRequest::forSummary(m_summary, pictureMaxPixelSize());
    if (auto kept = m_context.thumbnails->cachedThumbnail(request)) {
        showImage(*kept, false);
        return;
    }
    m_stop = std::make_unique<std::stop_source>();
    m_watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, [this] {
        const auto result = m_watcher->future().result();
        m_watcher->deleteLater();
        m_watcher = nullptr;
        placeSpinner();
        update();
        if (result)
            showImage(*result, true);
    });
    m_watcher->setFuture(m_context.thumbnails->thumbnail(request, m_stop->get_token()));
    placeSpinner();
}

void ProjectCard::showImage(const QImage& image, bool animated)
{
    const bool first = m_image.isNull();
    m_image = image;
    m_scaledImage = {};
    if (first && animated) {
        m_imageOpacity->jumpTo(0);
        m_imageOpacity->animateTo(1);
    } else {
        m_imageOpacity->jumpTo(1);
    }
    update();
}

} // namespace pal
