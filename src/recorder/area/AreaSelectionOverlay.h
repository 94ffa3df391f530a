#pragma once
// Choosing an area of one display to record. The controller covers every screen with an overlay
// window showing a still picture of that screen, dimmed outside the selection (no compositor is
// needed); the user draws, moves and resizes a rectangle or types its size and position in pixels,
// then presses "Use This Area" or "Cancel" (or Escape anywhere). The result is reported once.

#include "capture/sources/CaptureSource.h"
#include "recorder/area/AreaSelectionModel.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QScreen;

namespace pal {

class PrimaryButton;

class AreaSelectionOverlayView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* hintText = "Drag to select an area to record";
    static constexpr const char* confirmTitle = "Use This Area";

    AreaSelectionOverlayView(QSizeF screenSize, double backingScaleFactor, QPixmap background,
                             std::function<void(const QRectF&)> onConfirm, std::function<void()> onCancel,
                             QWidget* parent = nullptr);

    const AreaSelectionModel& model() const { return m_model; }
    QLineEdit* field(AreaSelectionModel::Field field) const { return m_fields[std::size_t(field)]; }
    QWidget* infoPanel() const { return m_panel; }
    PrimaryButton* confirmButton() const { return m_confirm; }
    QWidget* cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    void selectionChanged(const std::optional<QRectF>& before);
    void showFieldTexts();
    QRect hintRect() const;

    AreaSelectionModel m_model;
    QPixmap m_background;
    std::function<void(const QRectF&)> m_onConfirm;
    std::function<void()> m_onCancel;
    std::optional<QPointF> m_pressPoint;
    bool m_dragging = false;
    QWidget* m_panel = nullptr;
    std::array<QLineEdit*, 4> m_fields{};
    PrimaryButton* m_confirm = nullptr;
    QWidget* m_cancel = nullptr;
};

// One screen as the selection sees it.
struct AreaOverlayScreen {
    QScreen* screen = nullptr;              // none in tests
    QRect geometry;                         // logical pixels (points) in Qt's virtual desktop
    double scale = 1.0;                     // pixels per point
    QString name;                           // shown in the area's label
    std::optional<std::uint32_t> displayID; // none when the screen can't be tied to a display
    QPointF displayOrigin;                  // the display's top-left corner in the global display space, points
};

// The area a confirmed rectangle (points, relative to the screen's top-left corner) stands for: the
// display's number, the global rectangle and the label "W × H on <screen>" in pixels. None without a
// display number.
std::optional<AreaSource> areaSourceFor(const QRectF& rect, const AreaOverlayScreen& screen);

// The screens of this session, each tied to its display through the X server's monitor list.
std::vector<AreaOverlayScreen> currentAreaOverlayScreens();

// The index of the screen whose geometry holds the point (a point on a maximum edge is outside); the
// first screen when none does.
std::size_t areaSelectionKeyScreen(const std::vector<AreaOverlayScreen>& screens, QPoint globalPoint);

class AreaSelectionController : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(std::optional<AreaSource>)>;
    using ScreenProvider = std::function<std::vector<AreaOverlayScreen>()>;

    explicit AreaSelectionController(ScreenProvider screens = currentAreaOverlayScreens, QObject* parent = nullptr);
    ~AreaSelectionController() override;

    // Ignored while a selection runs (its completion is never called).
    void beginSelection(Completion completion);
    bool isSelecting() const { return m_completion != nullptr; }
    const std::vector<QPointer<AreaSelectionOverlayView>>& windows() const { return m_windows; }
    // Ends the selection on every screen and reports once: an area for a rectangle on a screen tied to a
    // display, none otherwise.
    void finishAreaSelection(std::optional<QRectF> rect, std::optional<std::size_t> screenIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScreenProvider m_screenProvider;
    std::vector<AreaOverlayScreen> m_screens;
    std::vector<QPointer<AreaSelectionOverlayView>> m_windows;
    Completion m_completion;
};

} // namespace pal
