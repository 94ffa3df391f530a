#pragma once
// The strip at the top of the timeline panel: on the left undo, redo, delete, clear trim and the cut
// tool; in the middle the playback buttons; on the right the playback timecode and the timeline's
// zoom buttons and slider. Its keys (frame, second and five-second steps, cutting at the playhead,
// removing the piece before the previous cut, the two delete modes, play and pause, undo and redo,
// the zoom keys) follow the user's bindings. What each control does is TransportActions'; the bar
// shows the enabled states and help texts as they change.

#include "editor/timeline/TransportActions.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace pal {
class GhostIconButton;
class Halo;
class GlassIconButton;
class GlassSlider;
class ShortcutKeyCatcher;
} // namespace pal

namespace pal::timeline {

class SurfaceSnapshot;

// The round play and pause button in the accent colour.
class PlayPauseButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int diameter = 42;
    explicit PlayPauseButton(QWidget* parent = nullptr);
    ~PlayPauseButton() override;
    void setPlaying(bool playing);
    bool isPlaying() const { return m_playing; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Dimmed while disabled and while pressed; the glow with the circle.
    qreal stateOpacity() const;

    bool m_playing = false;
    // The accent glow, which reaches beyond the button's rectangle.
    QPointer<Halo> m_glow;
    qreal m_glowOpacityShown = -1;
};

// "mm:ss.hh / mm:ss.hh", the playhead and the timeline's length, right-aligned in a fixed width.
class PlaybackTimecodeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int frameWidth = 193;
    explicit PlaybackTimecodeView(QWidget* parent = nullptr);
    void setTimes(double current, double duration);
    QString currentText() const { return m_current; }
    QString durationText() const { return m_duration; }
    // How much of the frame the text takes, from its trailing edge.
    double textWidth() const;
    // Paints the panel's surface under the text from a kept picture (the view is opaque then).
    void setSurface(SurfaceSnapshot* surface);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SurfaceSnapshot* m_surface = nullptr;
    QString m_current;
    QString m_duration;
};

class TimelineTransportBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int editGroupWidth = 269;
    static constexpr int editButtonSize = 28;
    static constexpr int sliderWidth = 82;

    TimelineTransportBar(EditorContext& context, TransportActions::Panel panel, QWidget* parent = nullptr);
    ~TimelineTransportBar() override;

    TransportActions& actions() { return m_actions; }
    // Everything the bar shows again from the model (the panel calls this after zoom changes).
    void refresh();
    void refreshTime();

    QAbstractButton& undoButton() const;
    QAbstractButton& redoButton() const;
    QAbstractButton& deleteButton() const;
    QAbstractButton& clearTrimButton() const;
    QAbstractButton& cutToolButton() const;
    QAbstractButton& skipBackwardButton() const;
    QAbstractButton& jumpToStartButton() const;
    PlayPauseButton& playButton() const { return *m_play; }
    QAbstractButton& jumpToEndButton() const;
    QAbstractButton& skipForwardButton() const;
    QAbstractButton& zoomOutButton() const;
    QAbstractButton& zoomInButton() const;
    QAbstractButton& fitButton() const;
    GlassSlider& zoomSlider() const { return *m_slider; }
    PlaybackTimecodeView& timecode() const { return *m_timecode; }
    QWidget& playbackGroup() const { return *m_playbackGroup; }
    // The key catcher of the playback commands; disabled while the recording can't be played.
    QWidget& playbackKeys() const { return *m_playbackKeysHost; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click on the bar where no control is.
    void backgroundTapped();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void build();
    void placeGroups();

    TransportActions m_actions;
    GlassIconButton* m_undo = nullptr;
    GlassIconButton* m_redo = nullptr;
    GlassIconButton* m_delete = nullptr;
    GlassIconButton* m_clearTrim = nullptr;
    GlassIconButton* m_cutTool = nullptr;
    QWidget* m_editGroup = nullptr;
    QWidget* m_playbackGroup = nullptr;
    GhostIconButton* m_back = nullptr;
    GhostIconButton* m_start = nullptr;
    PlayPauseButton* m_play = nullptr;
    GhostIconButton* m_end = nullptr;
    GhostIconButton* m_forward = nullptr;
    QWidget* m_rightRow = nullptr;
    PlaybackTimecodeView* m_timecode = nullptr;
    GlassIconButton* m_zoomOut = nullptr;
    GlassSlider* m_slider = nullptr;
    GlassIconButton* m_zoomIn = nullptr;
    GlassIconButton* m_fit = nullptr;
    QWidget* m_playbackKeysHost = nullptr;
    ShortcutKeyCatcher* m_playbackKeys = nullptr;
    ShortcutKeyCatcher* m_editKeys = nullptr;
};

} // namespace pal::timeline
