#pragma once

#include <QAbstractButton>
#include <QRectF>

#include <functional>
#include <optional>

class QMenu;

namespace pal {

// A pop-up menu button in the glass look: a pill with an optional symbol, the title (one line,
// cut when long) and a small chevron at its trailing end. A press anywhere on the pill opens
// the menu; so do Space, Enter and the Down key while it has focus, with the first item
// chosen so the keys go on into the menu. `buildItems` fills the menu afresh each time it
// opens, and the items carry their actions. In a right-to-left window the pill is mirrored.
class GlassMenu : public QAbstractButton {
    Q_OBJECT
public:
    using ItemBuilder = std::function<void(QMenu&)>;
    enum class Opening { pointer, keyboard };

    GlassMenu(const QString& title, std::optional<QString> icon, ItemBuilder buildItems, QWidget* parent = nullptr);

    QMenu* menu() const { return menu_; }
    void openMenu(Opening opening);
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
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<QString> icon_;
    ItemBuilder buildItems_;
    QMenu* menu_;
};

}  // namespace pal
