#include "recorder/RecordControlView.h"

#include "appstate/AppNotifications.h"
#include "platform/system/NotificationCenter.h"
#include "recorder/RecordingSessionControl.h"
#include "recorder/ShutterButton.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/SettingSlider.h"
#include "ui/tokens/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace pal {
namespace {

constexpr int statusHeight = 26;
constexpr int hintHeight = 18;
constexpr qreal shutterDiameter = 76;
constexpr int compactMinimumWidth = 74;

// The small actions under the shutter: 12-point semibold rounded words in the soft accent.
PlainTextButton* actionButton(const QString& title)
{
    auto* button = new PlainTextButton(title);
    button->setFont(Theme::font(12, QFont::DemiBold, Theme::FontDesign::rounded));
    button->setTextColor(Theme::accentSoft());
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void setLabelLook(QLabel* label, const QFont& font, const QColor& color)
{
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

RecordControlView::RecordControlView(RecordingSessionControl& session, Configuration configuration, QWidget* parent)
    : RecordControlView(session, std::move(configuration), NotificationCenter::shared(), parent)
{
}

RecordControlView::RecordControlView(RecordingSessionControl& session, Configuration configuration,
                                     NotificationCenter& notifications, QWidget* parent)
    : QWidget(parent), m_session(session), m_configuration(std::move(configuration))
{
    build();
    connect(&session, &RecordingSessionControl::stateChanged, this, [this] {
        m_reason.clear();
        refresh();
        handleStateChange();
    });
    connect(&session, &RecordingSessionControl::isTerminatingChanged, this, &RecordControlView::refresh);
    // Requests reach the control only while it is on screen.
    notifications.observe(AppNotifications::toggleRecordingRequested, this, [this](const QVariantMap& userInfo) {
        if (isVisible())
            handleToggle(toggleRequestSource(userInfo));
    });
    refresh();
}

void RecordControlView::build()
{
    m_presentations = new QStackedWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_presentations);

    auto* shutterPage = new QWidget;
    auto* column = new QVBoxLayout(shutterPage);
    column->setContentsMargins(0, 0, 0, 0);
    // The shutter keeps room around its disc for the halo and glows, more than the 12-point gap the lines need.
    m_shutter = new ShutterButton(shutterDiameter);
    column->setSpacing(0);

    m_status = new QLabel;
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setFixedHeight(statusHeight);
    m_status->setWordWrap(true);
    // The running time glows in the accent; the effect is switched on only while recording.
    m_statusGlow = new QGraphicsDropShadowEffect;
    m_statusGlow->setColor(Theme::withOpacity(Theme::accent(), 0.5));
    m_statusGlow->setBlurRadius(10);
    m_statusGlow->setOffset(0, 0);
    m_status->setGraphicsEffect(m_statusGlow);
    column->addWidget(m_status);
    column->addWidget(m_shutter, 0, Qt::AlignHCenter);
    connect(m_shutter, &QAbstractButton::clicked, this, [this] { handleToggle(); });

    m_hint = new QStackedWidget;
    m_hint->setFixedHeight(hintHeight);
    m_hintText = new QLabel;
    m_hintText->setAlignment(Qt::AlignCenter);
    setLabelLook(m_hintText, Theme::font(12, QFont::Medium, Theme::FontDesign::rounded), Theme::textTertiary());
    auto* cancel = actionButton(cancelActionTitle);
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_session.discardRecording(); });
    m_cancel = cancel;
    auto* cancelRow = new QWidget;
    auto* cancelLayout = new QHBoxLayout(cancelRow);
    cancelLayout->setContentsMargins(0, 0, 0, 0);
    cancelLayout->addWidget(cancel, 0, Qt::AlignCenter);
    auto* failureRow = new QWidget;
    auto* failureLayout = new QHBoxLayout(failureRow);
    failureLayout->setContentsMargins(0, 0, 0, 0);
    failureLayout->setSpacing(int(Theme::spaceM));
    auto* reveal = actionButton(revealActionTitle);
    auto* retry = actionButton(retryRecoveryActionTitle);
    connect(reveal, &QAbstractButton::clicked, this, [this] {
        if (const auto package = m_session.packageURL(); package && m_configuration.reveal)
            m_configuration.reveal(*package);
    });
    connect(retry, &QAbstractButton::clicked, this, [this] { m_session.retryRecovery(); });
    m_reveal = reveal;
    m_retry = retry;
    failureLayout->addStretch();
    failureLayout->addWidget(reveal);
    failureLayout->addWidget(retry);
    failureLayout->addStretch();
    m_hint->addWidget(new QWidget); // nothing
    m_hint->addWidget(m_hintText);
    m_hint->addWidget(cancelRow);
    m_hint->addWidget(failureRow);
    column->addWidget(m_hint);
    m_presentations->addWidget(shutterPage);

    auto* compactPage = new QWidget;
    auto* compactLayout = new QHBoxLayout(compactPage);
    compactLayout->setContentsMargins(0, 0, 0, 0);
    m_compactButton = new PrimaryButton(compactRecordTitle, Theme::accent());
    m_compactButton->setMinimumWidth(compactMinimumWidth);
    connect(m_compactButton, &QAbstractButton::clicked, this, [this] { handleToggle(); });
    compactLayout->addWidget(m_compactButton, 0, Qt::AlignCenter);
    m_presentations->addWidget(compactPage);

    // Return (and the keypad's Enter) act as the window's default action on either presentation.
    m_returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    m_enterKey = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    for (QShortcut* key : {m_returnKey, m_enterKey})
        connect(key, &QShortcut::activated, this, [this] { handleToggle(); });
}

void RecordControlView::setConfiguration(Configuration configuration)
{
    m_configuration = std::move(configuration);
    if (m_configuration.source)
        m_reason.clear();
    refresh();
}

void RecordControlView::explainMissingSource(const QString& reason)
{
    m_reason = reason;
    refresh();
    if (m_configuration.presentation == Presentation::compact && !reason.isEmpty())
        QToolTip::showText(m_compactButton->mapToGlobal(QPoint(0, m_compactButton->height() + 4)), reason, m_compactButton);
}

void RecordControlView::refresh()
{
    const RecordingLifecycleState& state = m_session.state();
    const bool hasSource = m_configuration.source.has_value();
    const bool enabled = recordControlCanToggle(state, hasSource);
    const bool compact = m_configuration.presentation == Presentation::compact;
    m_presentations->setCurrentIndex(compact ? 1 : 0);
    m_returnKey->setEnabled(enabled);
    m_enterKey->setEnabled(enabled);

    m_compactButton->setEnabled(enabled);
    m_compactButton->setToolTip(compactRecordToolTip(hasSource));

    m_shutter->setPhase(shutterPhase(state, m_configuration.countdownSeconds));
    m_shutter->setEnabled(enabled);

    RecordStatusLine status = recordStatusLine(state);
    if (!m_reason.isEmpty() && status.look == RecordStatusLine::Look::none)
        status = {RecordStatusLine::Look::failure, m_reason};
    m_status->setText(status.text);
    m_statusGlow->setEnabled(status.look == RecordStatusLine::Look::elapsed);
    switch (status.look) {
    case RecordStatusLine::Look::elapsed:
        setLabelLook(m_status, Theme::font(22, QFont::DemiBold, Theme::FontDesign::monospaced), Theme::accentSoft());
        break;
    case RecordStatusLine::Look::paused:
        setLabelLook(m_status, Theme::font(18, QFont::DemiBold, Theme::FontDesign::monospaced), Theme::textSecondary());
        break;
    case RecordStatusLine::Look::failure:
        setLabelLook(m_status, Theme::font(12, QFont::Medium, Theme::FontDesign::rounded), Theme::danger());
        break;
    case RecordStatusLine::Look::saving:
    case RecordStatusLine::Look::none:
        setLabelLook(m_status, Theme::font(12, QFont::Medium, Theme::FontDesign::rounded), Theme::textSecondary());
        break;
    }
    // A failure may take two lines: the status frame grows for it rather than cutting the message.
    m_status->setFixedHeight(status.look == RecordStatusLine::Look::failure ? 2 * statusHeight : statusHeight);

    const RecordHintLine hint = recordHintLine(state, hasSource, m_session.packageURL().has_value());
    switch (hint.kind) {
    case RecordHintLine::Kind::none: m_hint->setCurrentIndex(0); break;
    case RecordHintLine::Kind::text:
        m_hintText->setText(hint.text);
        m_hint->setCurrentIndex(1);
        break;
    case RecordHintLine::Kind::cancel: m_hint->setCurrentIndex(2); break;
    case RecordHintLine::Kind::revealAndRetry: m_hint->setCurrentIndex(3); break;
    }
}

void RecordControlView::handleToggle(const std::optional<CaptureSource>& requested)
{
    switch (toggleAction(m_session.state())) {
    case ToggleAction::stop: m_session.stopRecording(); return;
    case ToggleAction::ignore: return;
    case ToggleAction::start: break;
    }
    const std::optional<CaptureSource> source = requested ? requested : m_configuration.source;
    if (!source) {
        emit sourceNeeded();
        return;
    }
    m_session.resetAfterCompletion();
    if (m_configuration.beforeStart)
        m_configuration.beforeStart();
    start(*source);
}

void RecordControlView::start(const CaptureSource& source)
{
    // The folder and the countdown are always the control's own, never the coordinator's defaults.
    m_session.startRecording(RecordingStartRequest{source, m_configuration.frameRate, m_configuration.inputs,
                                                   m_configuration.recordingsDirectory, m_configuration.countdownSeconds,
                                                   m_configuration.hidesDesktopIcons});
}

void RecordControlView::handleStateChange()
{
    const auto* finished = m_session.state().as<RecordingLifecycleState::Finished>();
    if (!finished || !isVisible() || m_session.isTerminating())
        return;
    const RecordingLifecycleState::Finished result = *finished;
    if (m_configuration.onFinished)
        m_configuration.onFinished(result.projectURL, result.report);
    m_session.resetAfterCompletion();
}

} // namespace pal
