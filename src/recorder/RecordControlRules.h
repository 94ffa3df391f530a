#pragma once
// What the record control, its shutter button and the floating recording indicator show and allow in
// each state of the recording coordinator. Plain functions of the state, so every combination can be
// checked without a window.

#include "recording/RecordingCompletionReport.h"
#include "capture/sources/CaptureSource.h"
#include "recording/RecordingLifecycleState.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <set>

namespace pal {

// Whole minutes and seconds, "%02d:%02d"; minutes are not wrapped into hours (3725.9 s is "62:05").
QString formattedElapsedTime(double seconds);

// What the round shutter button draws.
struct ShutterPhase {
    enum class Kind { idle, countdown, recording, busy };
    Kind kind = Kind::idle;
    int remaining = 0; // countdown only: seconds left
    int total = 0;     // countdown only: seconds of the whole countdown

    static ShutterPhase idle() { return {}; }
    static ShutterPhase countdown(int remaining, int total) { return {Kind::countdown, remaining, total}; }
    static ShutterPhase recording() { return {Kind::recording}; }
    static ShutterPhase busy() { return {Kind::busy}; }
    bool operator==(const ShutterPhase&) const = default;
};

// How much of the countdown ring is drawn: (total − remaining) / total, the divisor 1 for a total
// below 2. Negative (no arc) when more remains than the total.
double shutterCountdownProgress(int remaining, int total);
QString shutterAccessibilityLabel(const ShutterPhase& phase);

// The record control's phase for a coordinator state; the ring's total is the chosen countdown, at least 1.
ShutterPhase shutterPhase(const RecordingLifecycleState& state, int countdownSeconds);
// Whether the shutter and the compact button take clicks.
bool recordControlCanToggle(const RecordingLifecycleState& state, bool hasSource);

// The one toggle rule of every record button, hot key and toggle request.
enum class ToggleAction { stop, start, ignore };
ToggleAction toggleAction(const RecordingLifecycleState& state);

struct RecordStatusLine {
    enum class Look { none, elapsed, paused, saving, failure };
    Look look = Look::none;
    QString text;
    bool operator==(const RecordStatusLine&) const = default;
};
RecordStatusLine recordStatusLine(const RecordingLifecycleState& state);

struct RecordHintLine {
    // text: a grey line; cancel: a "Cancel" action; revealAndRetry: the two actions of a kept failure.
    enum class Kind { none, text, cancel, revealAndRetry };
    Kind kind = Kind::none;
    QString text;
    bool operator==(const RecordHintLine&) const = default;
};
RecordHintLine recordHintLine(const RecordingLifecycleState& state, bool hasSource, bool hasPackage);

inline const QString cancelActionTitle = QStringLiteral("Cancel");
inline const QString revealActionTitle = QStringLiteral("Show in File Manager");
inline const QString retryRecoveryActionTitle = QStringLiteral("Try Recovery");
inline const QString compactRecordTitle = QStringLiteral("Record");
QString compactRecordToolTip(bool hasSource);

// The toggle request's user info: nothing, or exactly {"source": the source}.
QVariantMap toggleRequestUserInfo(const std::optional<CaptureSource>& source);
// The source a toggle request names; none when the entry is missing or holds something else.
std::optional<CaptureSource> toggleRequestSource(const QVariantMap& userInfo);
// Posts "Pallastrome.toggleRecordingRequested" on the application's notification centre.
void requestToggleRecording(const std::optional<CaptureSource>& source);

// The floating indicator's capsule for a coordinator state.
struct RecordingIndicatorContent {
    enum class Kind { empty, preparing, countdown, recording, paused, saving };
    Kind kind = Kind::empty;
    int countdown = 0;
    QString elapsedText;
    bool showsInputWarning = false; // recording only, while an optional input is lost
    bool operator==(const RecordingIndicatorContent&) const = default;
};
RecordingIndicatorContent recordingIndicatorContent(const RecordingLifecycleState& state,
                                                    const std::set<RecordingCompletionReport::Issue>& inputWarnings);
// Whether the shell shows the indicator (and hides the main window) in this state.
bool showsRecordingIndicator(const RecordingLifecycleState& state);

} // namespace pal

Q_DECLARE_METATYPE(pal::CaptureSource)
