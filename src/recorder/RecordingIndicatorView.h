#pragma once
// The small floating capsule shown while a recording is prepared, counted down, recorded, paused or
// saved: what the session is doing, and the controls of a running recording (flag, pause or resume,
// stop, and discard after a confirmation). Its window stays above every other, on every desktop,
// out of the taskbar, without decorations or shadow, never takes the keyboard from the application
// being recorded, and is dragged by any point of the capsule that is not a button.

#include "appstate/WindowChrome.h"
#include "recorder/RecordControlRules.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVariantAnimation;

namespace pal {

class ActivityIndicator;
class RecordingSessionControl;

class RecordingIndicatorView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* windowTitleText = "Recording";
    static constexpr const char* discardTitle = "Discard this recording?";
    static constexpr const char* discardMessage = "This stops the recording and permanently deletes it. This can't be undone.";
    static constexpr const char* discardButtonTitle = "Discard Recording";
    static constexpr const char* inputWarningToolTip = "An optional input disconnected. Screen recording is continuing.";

    explicit RecordingIndicatorView(RecordingSessionControl& session, QWidget* parent = nullptr);

    const RecordingIndicatorContent& content() const { return m_content; }
    // The items of the capsule, left to right, by their accessible names (for tests and screen readers).
    QStringList itemNames() const;
    // The button with this accessible name or tooltip, if shown.
    QAbstractButton* button(const QString& name) const;
    // The discard confirmation while it is open.
    QMessageBox* discardConfirmation() const { return m_confirmation; }

    // The capsule's outline in widget coordinates.
    QRectF capsuleRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    void rebuildItems();
    void confirmDiscard();
    QAbstractButton* addSymbolButton(const QString& symbol, const QString& toolTip, const QColor& color);

    RecordingSessionControl& m_session;
    RecordingIndicatorContent m_content;
    QHBoxLayout* m_row;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QLabel> m_elapsed;   // the running time, while recording or paused
    QPointer<QLabel> m_countdown; // the seconds left, while counting down
    WindowDragStart m_drag;
    std::optional<QPoint> m_dragOffset; // moving the capsule itself
};

// Makes `window` the floating indicator's window: frameless, translucent, above the others, on all
// desktops, out of the taskbar and pager, never focused by being shown. Call before it is first shown.
void configureRecordingIndicatorWindow(QWidget* window);
// Puts the window at the top centre of the screen that holds the pointer.
void placeRecordingIndicator(QWidget* window);

} // namespace pal
