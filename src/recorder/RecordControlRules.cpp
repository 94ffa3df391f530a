#include "recorder/RecordControlRules.h"

#include "appstate/AppNotifications.h"
#include "platform/system/NotificationCenter.h"

#include <algorithm>
#include <cmath>

namespace pal {

QString formattedElapsedTime(double seconds)
{
    // Truncated toward zero; the coordinator never reports a negative or unbounded time, but a
    // stray value must not overflow the conversion.
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, -1e9, 1e9) : 0.0;
    const auto whole = static_cast<long long>(clamped);
    return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}

double shutterCountdownProgress(int remaining, int total)
{
    const double divisor = total >= 2 ? double(total) : 1.0;
    return (double(total) - double(remaining)) / divisor;
}

QString shutterAccessibilityLabel(const ShutterPhase& phase)
{
    switch (phase.kind) {
    case ShutterPhase::Kind::idle: return QStringLiteral("Start Recording");
    case ShutterPhase::Kind::recording: return QStringLiteral("Stop Recording");
    case ShutterPhase::Kind::busy: return QStringLiteral("Working");
    case ShutterPhase::Kind::countdown: return QStringLiteral("Starting in %1").arg(phase.remaining);
    }
    return {};
}

ShutterPhase shutterPhase(const RecordingLifecycleState& state, int countdownSeconds)
{
    using S = RecordingLifecycleState;
    if (const auto* countdown = state.as<S::Countdown>())
        return ShutterPhase::countdown(countdown->secondsRemaining, std::max(countdownSeconds, 1));
    if (state.is<S::Recording>() || state.is<S::Paused>())
        return ShutterPhase::recording();
    if (state.is<S::Preparing>() || state.is<S::Stopping>() || state.is<S::Finalizing>())
        return ShutterPhase::busy();
    return ShutterPhase::idle();
}

bool recordControlCanToggle(const RecordingLifecycleState& state, bool hasSource)
{
    using S = RecordingLifecycleState;
    if (state.is<S::Idle>() || state.is<S::Failed>())
        return hasSource;
    return !(state.is<S::Stopping>() || state.is<S::Finalizing>());
}

ToggleAction toggleAction(const RecordingLifecycleState& state)
{
    using S = RecordingLifecycleState;
    if (state.is<S::Recording>() || state.is<S::Paused>())
        return ToggleAction::stop;
    if (state.is<S::Idle>() || state.is<S::Failed>())
        return ToggleAction::start;
    return ToggleAction::ignore;
}

RecordStatusLine recordStatusLine(const RecordingLifecycleState& state)
{
    using S = RecordingLifecycleState;
    using Look = RecordStatusLine::Look;
    if (const auto* recording = state.as<S::Recording>())
        return {Look::elapsed, formattedElapsedTime(recording->elapsed)};
    if (const auto* paused = state.as<S::Paused>())
        return {Look::paused, QStringLiteral("Paused · ") + formattedElapsedTime(paused->elapsed)};
    if (state.is<S::Stopping>() || state.is<S::Finalizing>())
        return {Look::saving, QStringLiteral("Saving your recording…")};
    if (const auto* failed = state.as<S::Failed>())
        return {Look::failure, QString::fromStdString(failed->message)};
    return {};
}

RecordHintLine recordHintLine(const RecordingLifecycleState& state, bool hasSource, bool hasPackage)
{
    using S = RecordingLifecycleState;
    using Kind = RecordHintLine::Kind;
    const RecordHintLine idleHint{Kind::text, hasSource ? QStringLiteral("Start recording")
                                                        : QStringLiteral("Choose a source to begin")};
    if (state.is<S::Idle>())
        return idleHint;
    if (state.is<S::Preparing>() || state.is<S::Countdown>())
        return {Kind::cancel, cancelActionTitle};
    if (state.is<S::Recording>())
        return {Kind::text, QStringLiteral("Click to stop")};
    if (state.is<S::Paused>())
        return {Kind::text, QStringLiteral("Recording is paused")};
    if (state.is<S::Failed>())
        return hasPackage ? RecordHintLine{Kind::revealAndRetry, {}} : idleHint;
    return {};
}

QString compactRecordToolTip(bool hasSource)
{
    return hasSource ? QStringLiteral("Start recording") : QStringLiteral("Choose a source first");
}

QVariantMap toggleRequestUserInfo(const std::optional<CaptureSource>& source)
{
    if (!source)
        return {};
    return {{AppNotifications::sourceKey, QVariant::fromValue(*source)}};
}

std::optional<CaptureSource> toggleRequestSource(const QVariantMap& userInfo)
{
    const auto entry = userInfo.find(AppNotifications::sourceKey);
    if (entry == userInfo.end() || entry->metaType() != QMetaType::fromType<CaptureSource>())
        return std::nullopt;
    return entry->value<CaptureSource>();
}

void requestToggleRecording(const std::optional<CaptureSource>& source)
{
    NotificationCenter::shared().post(AppNotifications::toggleRecordingRequested, toggleRequestUserInfo(source));
}

RecordingIndicatorContent recordingIndicatorContent(const RecordingLifecycleState& state,
                                                    const std::set<RecordingCompletionReport::Issue>& inputWarnings)
{
    using S = RecordingLifecycleState;
    using Kind = RecordingIndicatorContent::Kind;
    if (state.is<S::Preparing>())
        return {Kind::preparing, 0, {}, false};
    if (const auto* countdown = state.as<S::Countdown>())
        return {Kind::countdown, countdown->secondsRemaining, {}, false};
    if (const auto* recording = state.as<S::Recording>())
        return {Kind::recording, 0, formattedElapsedTime(recording->elapsed), !inputWarnings.empty()};
    if (const auto* paused = state.as<S::Paused>())
        return {Kind::paused, 0, formattedElapsedTime(paused->elapsed), false};
    if (state.is<S::Stopping>() || state.is<S::Finalizing>())
        return {Kind::saving, 0, {}, false};
    return {};
}

bool showsRecordingIndicator(const RecordingLifecycleState& state)
{
    return recordingIndicatorContent(state, {}).kind != RecordingIndicatorContent::Kind::empty;
}

} // namespace pal
