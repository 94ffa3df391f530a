#pragma once
// The full-screen watching mode of the editor: the edited frame fitted to the screen on black, and a
// floating transport bar (back 5 s, play or pause, forward 5 s, the playhead, a scrubber, the length,
// the playback speed and the way out) that fades out once the pointer has rested for 2.5 s, and the
// pointer with it; any movement brings both back. The picture is the stage in its watching role, so
// nothing here selects or edits anything: playback, seeking and the speed go through the editor's
// view model, and leaving the mode leaves the playhead where it was watched to.
//
// Keys (the user's bindings): play and pause, the frame, one-second and five-second steps, and the
// preview-mode key and Escape to leave. While the recording can't be played nothing plays: the bar's
// transport and the other keys are off and the play button says why, but Escape, the preview-mode
// key and the exit button still leave; the controls still come and go with the pointer. Laid directly on a window, it covers the
// window and follows its size. Main thread only.

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

namespace pal {

struct EditorContext;
class GlassSlider;
class ScheduledTask;
class ShortcutKeyCatcher;
class StageView;

class PreviewModeView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds controlsHideAfter{2500};

    PreviewModeView(EditorContext& context, std::function<void()> onExit, QWidget* parent = nullptr);
    ~PreviewModeView() override;

    StageView& stage() const { return *m_stage; }
    QWidget& controls() const { return *m_bar; }
    bool areControlsVisible() const { return m_controlsVisible; }
    QAbstractButton& backButton() const { return *m_back; }
    QAbstractButton& playButton() const { return *m_play; }
    QAbstractButton& forwardButton() const { return *m_forward; }
    QAbstractButton& speedButton() const { return *m_speed; }
    QAbstractButton& exitButton() const { return *m_exit; }
    GlassSlider& scrubber() const { return *m_scrubber; }
    QString shownTime() const;
    QString shownDuration() const;
    // The host of the key commands.
    QWidget& keys() const { return *m_keysHost; }

    // Shows the controls and starts the wait after which they hide again.
    void showControls();
    // Hides the controls and the pointer until it moves.
    void hideControls();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Tab goes round the bar's controls and never leaves the mode for what lies hidden under it.
    bool focusNextPrevChild(bool next) override;

private:
    void refreshTime();
    void refreshPlayback();
    void refreshEnabled();
    bool isPlayable() const;
    void seekBy(double seconds);
    double frameDuration() const;
    void placeBar();

    EditorContext& m_context;
    std::function<void()> m_onExit;
    StageView* m_stage = nullptr;
    QWidget* m_bar = nullptr;
    QAbstractButton* m_back = nullptr;
    QAbstractButton* m_play = nullptr;
    QAbstractButton* m_forward = nullptr;
    QLabel* m_time = nullptr;
    GlassSlider* m_scrubber = nullptr;
    QLabel* m_duration = nullptr;
    QAbstractButton* m_speed = nullptr;
    QAbstractButton* m_exit = nullptr;
    QWidget* m_keysHost = nullptr;
    ShortcutKeyCatcher* m_keys = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QPropertyAnimation* m_fadeAnimation = nullptr;
    bool m_controlsVisible = true;
    bool m_appeared = false;
    std::unique_ptr<ScheduledTask> m_hideTask;
};

// The factory the editor screen calls when the mode starts; `onExit` ends the mode.
QWidget* makePreviewMode(EditorContext& context, std::function<void()> onExit);

} // namespace pal
