#pragma once
// What a window without the desktop's title bar needs back: a strip along the top that moves it, a
// double click on that strip that maximises or minimises as the desktop is set up to, and its own
// close, minimise and maximise buttons at a fixed place. Main thread only.

#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>

class QWindow;

namespace pal {

inline constexpr int titleBarStripHeight = 60;
inline constexpr double windowButtonsCenterY = 31;
inline constexpr double windowButtonsLeadingX = 16;
inline constexpr double windowButtonSpacing = 23;

// Runs configure with the view's window once the event loop is back, if the window still exists then.
void configureAttachedWindow(QWidget* view, std::function<void(QWidget* window)> configure);

enum class TitleBarDoubleClickAction { toggleMaximize, minimize, none };

// The desktop's choice for a double click on a title bar (GNOME's setting when there is one),
// read each time; anything unknown maximises.
TitleBarDoubleClickAction desktopTitleBarDoubleClickAction();
TitleBarDoubleClickAction titleBarDoubleClickActionFromSetting(const QString& value);

// Controls that take a click themselves: buttons, fields, sliders, menus and what they are made of.
bool isInteractiveWidget(const QWidget* widget);

// Acts on the active window (else the given fallback) unless the pointer is over a control.
void performTitleBarDoubleClick(QWidget* fallbackWindow,
                                TitleBarDoubleClickAction action = desktopTitleBarDoubleClickAction());

// The top edge of a button of height buttonHeight whose centre sits centerY below the top of a
// container of height containerHeight, kept inside the container.
double windowButtonTop(double containerHeight, double buttonHeight, double centerY = windowButtonsCenterY);

// A press on a window's background that becomes a move by the window manager once the pointer has
// gone a few pixels with the button held. Asked for at the press itself, a move misses a release that
// comes before the window manager takes the pointer (a click, a touchpad tap): the window then
// follows the pointer until the next click.
class WindowDragStart {
public:
    static constexpr int startDistance = 3; // pixels: a click's own wobble stays below it

    void press(QPoint global) { m_pressAt = global; }
    void release() { m_pressAt.reset(); }
    // A press that has not yet become a move.
    bool isPending() const { return m_pressAt.has_value(); }
    // Hands the move to the window manager once the pointer has gone far enough, and says whether it
    // took it; a press whose button is no longer held is dropped.
    bool follow(QWindow* window, QPoint global, Qt::MouseButtons buttons);

private:
    std::optional<QPoint> m_pressAt;
};

// Makes the top strip of a screen's root widget move the window and answer double clicks. Presses
// on controls, and presses below the strip, are left alone.
class WindowTitleBar : public QObject {
    Q_OBJECT
public:
    explicit WindowTitleBar(QWidget* root);
    // Whether a press at this point of the root would move the window.
    bool isDragPoint(const QPoint& rootPoint) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_root;
    WindowDragStart m_drag;
};

// Close, minimise and maximise, drawn in the interface kit's style at the fixed place.
class WindowButtons : public QWidget {
    Q_OBJECT
public:
    static constexpr int buttonSize = 14;
    explicit WindowButtons(QWidget* parent = nullptr);
    // Which button lies under a point of this widget: 0 close, 1 minimise, 2 maximise, -1 none.
    int buttonAt(const QPoint& point) const;
    QRect buttonRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_hovered = -1;
};

// A window that shows a rounded card smaller than its rectangle (the compact bar, the quick-export
// panel, the recording indicator). Where a compositing manager runs, the window is see-through
// around the card. Where none runs, see-through pixels show as black, so the window is cut to the
// card's outline with an X shape instead. Made before the window's native window exists (it makes
// the window see-through); `outline` gives the card in the window's coordinates, or nothing when
// the window shows whole, and is asked again on every show and resize and on refresh().
class RoundedWindowShape : public QObject {
    Q_OBJECT
public:
    RoundedWindowShape(QWidget& window, std::function<std::optional<QPainterPath>()> outline);
    // Applies the outline again (after the card changed without a resize).
    void refresh();
    // Whether the window is cut to the outline now.
    bool isCutToOutline() const { return m_cut; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    std::function<std::optional<QPainterPath>()> m_outline;
    bool m_cut = false;
};

} // namespace pal
