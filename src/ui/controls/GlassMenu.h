#pragma once

#include <QAbstractButton>
#include <QRectF>

#include <functional>
#include <optional>

class QMenu;

namespace pal {

// A pop-up menu button in the glass look: a pill with an optional symbol, the title (one line,
// cut when long) and a small chevron at its trailing end. A press anywhere on the pill opens
// the menu; `buildItems` fills it afresh each time it opens, and the items carry their actions.
class GlassMenu : public QAbstractButton {
    Q_OBJECT
public:
    using ItemBuilder = std::function<void(QMenu&)>;

    GlassMenu(const QString& title, std::optional<QString> icon, ItemBuilder buildItems, QWidget* parent = nullptr);

    QMenu* menu() const { return menu_; }
    // Where the parts of the pill sit at the current size.
    struct Parts {
        std::optional<QRectF> symbol;
        QRectF title;
        QRectF chevron;
    };
    Parts parts() const;
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openMenu();

    std::optional<QString> icon_;
    ItemBuilder buildItems_;
    QMenu* menu_;
};

}  // namespace pal
