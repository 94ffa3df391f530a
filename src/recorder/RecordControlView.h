#pragma once
// The one control that starts and stops a recording: in the shutter presentation a status line, the
// round shutter button and a hint line (with Cancel, or Show in File Manager and Try Recovery after a
// failure that kept its files); in the compact presentation a single "Record" button. It keeps no
// state of its own: it shows the session's state and forwards clicks, the Return key and the
// application-wide toggle request through one toggle rule, and hands each finished recording over.

#include "recording/RecordingCompletionReport.h"
#include "recording/RecordingInputOptions.h"
#include "capture/sources/CaptureSource.h"
#include "recorder/RecordControlRules.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

class QGraphicsDropShadowEffect;
class QLabel;
class QStackedWidget;
class QShortcut;

namespace pal {

class NotificationCenter;
class PrimaryButton;
class RecordingSessionControl;
class ShutterButton;

class RecordControlView : public QWidget {
    Q_OBJECT
public:
    enum class Presentation { shutter, compact };

    struct Configuration {
        std::optional<CaptureSource> source; // chosen on the recorder screen
        Presentation presentation = Presentation::shutter;
        RecordingInputOptions inputs;
        int frameRate = 60;
        int countdownSeconds = 3;
        std::filesystem::path recordingsDirectory;
        bool hidesDesktopIcons = false;
        std::function<void()> beforeStart;
        // Once per recording that finishes while the application is not quitting.
        std::function<void(const std::filesystem::path& package, const std::optional<RecordingCompletionReport>& report)>
            onFinished;
        // Shows a kept package in the file manager.
        std::function<void(const std::filesystem::path& package)> reveal;
    };

    RecordControlView(RecordingSessionControl& session, Configuration configuration, NotificationCenter& notifications,
                      QWidget* parent = nullptr);
    RecordControlView(RecordingSessionControl& session, Configuration configuration, QWidget* parent = nullptr);

    const Configuration& configuration() const { return m_configuration; }
    // The owner passes its new choices whenever they change.
    void setConfiguration(Configuration configuration);

    // Stop when recording or paused; start with the requested source (else the chosen one) when idle or
    // failed; ignore everything else. A start without a source is never silent: sourceNeeded asks the
    // owner to find one or to say why there is none.
    void handleToggle(const std::optional<CaptureSource>& requested = std::nullopt);
    // Says why nothing can be recorded yet: in the status line above the shutter, or beside the compact
    // Record button. It goes once a source is chosen or the state changes.
    void explainMissingSource(const QString& reason);
    const QString& shownReason() const { return m_reason; }

    ShutterButton* shutterButton() const { return m_shutter; }
    PrimaryButton* compactButton() const { return m_compactButton; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* hintLabel() const { return m_hintText; }
    QWidget* cancelAction() const { return m_cancel; }
    QWidget* revealAction() const { return m_reveal; }
    QWidget* retryAction() const { return m_retry; }

signals:
    // A start was asked for while no source is chosen.
    void sourceNeeded();

private:
    void build();
    void refresh();
    void handleStateChange();
    void start(const CaptureSource& source);

    RecordingSessionControl& m_session;
    Configuration m_configuration;
    QStackedWidget* m_presentations = nullptr;
    QLabel* m_status = nullptr;
    QGraphicsDropShadowEffect* m_statusGlow = nullptr;
    ShutterButton* m_shutter = nullptr;
    QStackedWidget* m_hint = nullptr;
    QLabel* m_hintText = nullptr;
    QWidget* m_cancel = nullptr;
    QWidget* m_reveal = nullptr;
    QWidget* m_retry = nullptr;
    PrimaryButton* m_compactButton = nullptr;
    QShortcut* m_returnKey = nullptr;
    QShortcut* m_enterKey = nullptr;
    QString m_reason; // why nothing can be recorded, while it applies
};

} // namespace pal
