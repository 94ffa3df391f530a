#pragma once
// The narrow rail at the main window's left edge: the application mark, the four destinations and an
// optional thumbnail at its foot. It holds no state of its own beyond hover: the shell says which
// destination is active, whether the editor can be chosen and which thumbnail to show, and hears the
// user's choice through `selected`. It narrows and shortens with the window's content size.

#include "appstate/RailDestination.h"
#include "appstate/ShellMetrics.h"

#include <QAbstractButton>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QVBoxLayout;
class QSpacerItem;

namespace pal {

class AppMark;
class StateAnimator;

inline constexpr std::array<RailDestination, 4> allRailDestinations{
    RailDestination::editor, RailDestination::record, RailDestination::projects, RailDestination::settings};

QString railTitle(RailDestination destination);
QString railSymbol(RailDestination destination);

// The rail's measurements for a content size (points). Narrow below 1280 wide, short below 860 high.
struct RailMetrics {
    double railWidth = 96;
    double markSize = 44;
    double markTopPadding = 62;
    double markBottomPadding = 32;
    double buttonSize = 72;
    double buttonSpacing = 12;
    double bottomPadding = 20;

    static RailMetrics forContentSize(const QSizeF& size);
    // The height the rail needs without a thumbnail; the editor subtracts the same sum.
    double neededHeight() const;
    bool operator==(const RailMetrics&) const = default;
};

// One destination: symbol over title in a square; the active one sits on an accent-tinted tile.
class RailButton : public QAbstractButton {
    Q_OBJECT
public:
    RailButton(RailDestination destination, QWidget* parent = nullptr);

    RailDestination destination() const { return m_destination; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    void setSide(double side);
    double side() const { return m_side; }
    bool isHovering() const { return m_hovering; }
    // The label colour as it is painted now (for its state, with the hover animation settled).
    QColor labelColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    // The rail never changes the active destination itself; the shell does.
    void nextCheckState() override {}

private:
    void updateToolTip();

    RailDestination m_destination;
    bool m_active = false;
    bool m_hovering = false;
    double m_side = 72;
    StateAnimator* m_hover;
};

class NavigationRail : public QWidget {
    Q_OBJECT
public:
    NavigationRail(RailDestination active, bool isEditorAvailable, QWidget* parent = nullptr);

    static RailMetrics metrics(const ShellMetrics& shellMetrics) { return RailMetrics::forContentSize(shellMetrics.size); }

    void setShellMetrics(const ShellMetrics& shellMetrics);
    void setActive(RailDestination active);
    void setEditorAvailable(bool available);
    void setFooterThumbnail(std::optional<QImage> thumbnail);

    const RailMetrics& currentMetrics() const { return m_metrics; }
    RailButton* button(RailDestination destination) const { return m_buttons[std::size_t(destination)]; }
    AppMark* mark() const { return m_mark; }
    QWidget* thumbnail() const { return m_thumbnail; }

signals:
    void selected(pal::RailDestination destination);
    void backgroundTapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyMetrics();

    RailMetrics m_metrics;
    AppMark* m_mark = nullptr;
    std::array<RailButton*, 4> m_buttons{};
    QWidget* m_thumbnail = nullptr;
    std::optional<QImage> m_thumbnailImage;
    QVBoxLayout* m_column = nullptr;
    QVBoxLayout* m_upper = nullptr;
    bool m_pressedOnBackground = false;
};

} // namespace pal
