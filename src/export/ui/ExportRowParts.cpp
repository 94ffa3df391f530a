#include "export/ui/ExportRowParts.h"

#include "export/ui/ExportFlow.h"
#include "export/ui/ExportPresentation.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace pal {

QWidget* makeSymbolText(const QString& symbol, const QString& text, const QFont& font, const QColor& color,
                        int maxLines, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(Theme::spaceXS) + 1);
    const qreal symbolSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    row->addWidget(new SymbolLabel(symbol, symbolSize, color, static_cast<int>(symbolSize) + 4, box), 0,
                   Qt::AlignVCenter);
    if (maxLines <= 1) {
        row->addWidget(new ElidedLabel(text, font, color, Qt::ElideRight, 1.0, box), 1);
    } else {
        QLabel* label = makePlainLabel(text, font, color, box);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setMaximumHeight(QFontMetrics(font).lineSpacing() * maxLines);
        row->addWidget(label, 1);
    }
    return box;
}

QLabel* makeExportingLabel(double progress, const QFont& font, QWidget* parent)
{
    QLabel* label = makePlainLabel(exportingText(progress), font, Theme::textSecondary(), parent);
    // Wide enough for "Exporting 100%", so the row does not move while the number grows.
    label->setMinimumWidth(QFontMetrics(font).horizontalAdvance(exportingText(1.0)) + 2);
    return label;
}

namespace {

// Clicks its button on a Return or Enter that reaches the scope unused by the focused child.
class DefaultActionFilter : public QObject {
public:
    DefaultActionFilter(QAbstractButton* button)
        : QObject(button)
        , m_button(button)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !m_button->isVisible() || !m_button->isEnabled())
            return false;
        m_button->click();
        return true;
    }

private:
    QAbstractButton* m_button;
};

} // namespace

namespace {

constexpr int popoverWidth = 330;

class ExportPopover : public QWidget {
public:
    explicit ExportPopover(QWidget* parent)
        : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setFixedWidth(popoverWidth);
    }

protected:
    // A window keeps its size when its contents shrink (the GIF options have one row fewer than
    // the MP4 ones): without this the layout would spread the spare height between the rows. The
    // top stays where it is, under the button that opened it.
    bool event(QEvent* event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest && layout())
            resize(width(), layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                            : layout()->totalSizeHint().height());
        return handled;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(0.059f, 0.063f, 0.075f));
        painter.setPen(Theme::hairline());
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

QWidget* makeExportPopover(QWidget* parent)
{
    return new ExportPopover(parent);
}

void showPopoverUnder(QWidget* popover, QWidget* anchor)
{
    popover->adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height() + 6));
    at.rx() -= popover->width() / 2;
    if (const QScreen* screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popover->width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - popover->height())));
    }
    popover->move(at);
    popover->show();
}

QMessageBox* showLargeGIFAlert(QWidget* parent, ExportFlow& flow)
{
    auto* box = new QMessageBox(parent);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::NoIcon);
    box->setText(ExportFlow::largeGIFTitle);
    box->setInformativeText(ExportFlow::largeGIFMessage);
    QPushButton* proceed = box->addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
    box->setDefaultButton(proceed);
    box->addButton(QMessageBox::Cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, &flow, [&flow, proceed](QAbstractButton* clicked) {
        if (clicked == proceed)
            flow.confirmPendingAction();
        else
            flow.cancelPendingAction();
    });
    QObject::connect(box, &QDialog::finished, &flow, [&flow] {
        if (flow.isShowingLongGIFWarning())
            flow.cancelPendingAction();
    });
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    box->open();
    return box;
}

void addDefaultAction(QWidget* scope, QAbstractButton* button)
{
    // The filter lives as long as the button, so a rebuilt row leaves no stale default behind.
    scope->installEventFilter(new DefaultActionFilter(button));
}

bool rowHasFocus(const QWidget* row)
{
    const QWidget* focused = row ? row->window()->focusWidget() : nullptr;
    return focused && row->isAncestorOf(focused);
}

namespace {

void collectTexts(const QLayout* layout, QStringList& texts);

void collectTexts(const QWidget* widget, QStringList& texts)
{
    if (widget->isHidden())
        return;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        texts.push_back(label->text());
        return;
    }
    if (const auto* elided = qobject_cast<const ElidedLabel*>(widget)) {
        texts.push_back(elided->text());
        return;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (!button->text().isEmpty())
            texts.push_back(button->text());
        return;
    }
    if (widget->layout())
        collectTexts(widget->layout(), texts);
}

void collectTexts(const QLayout* layout, QStringList& texts)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget())
            collectTexts(item->widget(), texts);
        else if (item->layout())
            collectTexts(item->layout(), texts);
    }
}

} // namespace

QStringList visibleTexts(const QWidget* root)
{
    QStringList texts;
    if (root)
        collectTexts(root, texts);
    return texts;
}

} // namespace pal
