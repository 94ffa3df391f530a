#include "appstate/GlobalHotKeyManager.h"

#include "platform/capture/PermissionProbes.h"
#include "platform/input/GlobalKeyGrabs.h"
#include "platform/input/GlobalShortcutsPortal.h"
#include "platform/log/AppLog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

namespace pal {
namespace {

// The portal's names of the three shortcuts, with their ids.
const std::map<int, QString>& portalShortcutNames()
{
    static const std::map<int, QString> names{{GlobalHotKeyManager::toggleRecordingID, QStringLiteral("toggle-recording")},
                                              {GlobalHotKeyManager::pauseResumeID, QStringLiteral("pause-resume-recording")},
                                              {GlobalHotKeyManager::addFlagID, QStringLiteral("add-recording-flag")}};
    return names;
}

QString portalShortcutDescription(int id)
{
    switch (id) {
    case GlobalHotKeyManager::toggleRecordingID: return QStringLiteral("Start or stop recording");
    case GlobalHotKeyManager::pauseResumeID: return QStringLiteral("Pause or resume recording");
    default: return QStringLiteral("Flag the recording");
    }
}

// Wayland's choice: the portal where the desktop offers global shortcuts, else only with the focus.
GlobalHotKeyManager::Backend waylandBackend(const QString& service)
{
    return GlobalShortcutsPortal(service).isAvailable() ? GlobalHotKeyManager::Backend::shortcutsPortal
                                                        : GlobalHotKeyManager::Backend::focusOnly;
}

} // namespace

GlobalHotKeyManager::GlobalHotKeyManager(QObject* parent)
    : GlobalHotKeyManager(isWaylandSession() ? waylandBackend(QString::fromLatin1(GlobalShortcutsPortal::desktopService))
                                             : Backend::x11Grabs,
                          QString::fromLatin1(GlobalShortcutsPortal::desktopService), parent)
{
}

GlobalHotKeyManager::GlobalHotKeyManager(Backend backend, const QString& portalService, QObject* parent)
    : QObject(parent), m_backend(backend)
{
    if (m_backend == Backend::shortcutsPortal) {
        m_portal = new GlobalShortcutsPortal(portalService, this);
        connect(m_portal, &GlobalShortcutsPortal::activated, this, [this](const QString& name) {
            for (const auto& [id, known] : portalShortcutNames())
                if (known == name)
                    dispatch(id);
        });
        return;
    }
    if (m_backend == Backend::focusOnly) {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
        return;
    }
    auto grabs = GlobalKeyGrabs::open();
    if (!grabs) {
        AppLog::error(LogCategory::app, "Global shortcuts are unavailable: %{public}s", {grabs.error()});
        return;
    }
    m_grabs = std::move(*grabs);
    m_notifier = new QSocketNotifier(m_grabs->fd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &GlobalHotKeyManager::dispatchPressed);
}

GlobalHotKeyManager::~GlobalHotKeyManager() = default;

std::optional<std::uint32_t> GlobalHotKeyManager::hotKeySymbol(const std::string& key)
{
    const auto lowered = QString::fromStdString(key).toLower();
    if (lowered.size() != 1)
        return std::nullopt;
    const char16_t c = lowered.at(0).unicode();
    // Letters, digits, space and the punctuation of the US layout: their key symbols are their code points.
    const bool letter = c >= u'a' && c <= u'z';
    const bool digit = c >= u'0' && c <= u'9';
    const bool punctuation = std::u16string_view(u" -=[];',./\\`").find(c) != std::u16string_view::npos;
    if (!letter && !digit && !punctuation)
        return std::nullopt;
    return std::uint32_t(c);
}

std::uint16_t GlobalHotKeyManager::grabModifiers(ShortcutModifiers modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers.contains(ShortcutModifiers::command))
        mask |= KeyGrabModifiers::control;
    if (modifiers.contains(ShortcutModifiers::shift))
        mask |= KeyGrabModifiers::shift;
    if (modifiers.contains(ShortcutModifiers::option))
        mask |= KeyGrabModifiers::alt;
    if (modifiers.contains(ShortcutModifiers::control))
        mask |= KeyGrabModifiers::super;
    return mask;
}

std::optional<KeyCombination> GlobalHotKeyManager::keyCombination(const KeyboardShortcutBinding& binding)
{
    const auto symbol = hotKeySymbol(binding.key);
    if (!symbol)
        return std::nullopt;
    // The monitor names the modifiers as a recording stores them: Super 1, Alt 2, Ctrl 4, Shift 8.
    const std::uint16_t grabbed = grabModifiers(binding.modifiers);
    std::int64_t modifiers = 0;
    for (const auto& [mask, recorded] : {std::pair{KeyGrabModifiers::super, 1}, std::pair{KeyGrabModifiers::alt, 2},
                                         std::pair{KeyGrabModifiers::control, 4}, std::pair{KeyGrabModifiers::shift, 8}})
        if (grabbed & mask)
            modifiers |= recorded;
    return KeyCombination{*symbol, modifiers};
}

std::vector<KeyCombination> GlobalHotKeyManager::registeredCombinations() const
{
    std::vector<KeyCombination> combinations;
    for (const auto& [id, binding] : m_bindings)
        if (const auto combination = keyCombination(binding))
            combinations.push_back(*combination);
    return combinations;
}

void GlobalHotKeyManager::setRegistrationError(std::optional<QString> error)
{
    m_registrationError = std::move(error);
    emit registrationErrorChanged();
}

QString GlobalHotKeyManager::portalTrigger(const KeyboardShortcutBinding& binding)
{
    if (!hotKeySymbol(binding.key))
        return {};
    const ShortcutModifiers& m = binding.modifiers;
    return pal::portalTrigger(QString::fromStdString(binding.key).at(0), m.contains(ShortcutModifiers::command),
                              m.contains(ShortcutModifiers::option), m.contains(ShortcutModifiers::shift),
                              m.contains(ShortcutModifiers::control));
}

void GlobalHotKeyManager::registerBinding(const KeyboardShortcutBinding& binding)
{
    if (m_grabs)
        m_grabs->release(toggleRecordingID);
    m_bindings.erase(toggleRecordingID);
    m_currentBinding.reset();
    const auto symbol = hotKeySymbol(binding.key);
    if (!symbol) {
        setRegistrationError(unregistrableKeyMessage());
        if (m_backend == Backend::shortcutsPortal)
            bindOnPortal();
        return;
    }
    switch (m_backend) {
    case Backend::x11Grabs:
        if (!m_grabs || !m_grabs->grab(toggleRecordingID, *symbol, grabModifiers(binding.modifiers))) {
            setRegistrationError(reservedMessage());
            return;
        }
        m_bindings[toggleRecordingID] = binding;
        setRegistrationError(std::nullopt);
        break;
    case Backend::shortcutsPortal:
        // The desktop answers later; a refusal then shows as the error.
        m_bindings[toggleRecordingID] = binding;
        setRegistrationError(std::nullopt);
        bindOnPortal();
        break;
    case Backend::focusOnly:
        m_bindings[toggleRecordingID] = binding;
        setRegistrationError(focusOnlyMessage());
        break;
    }
    m_currentBinding = binding;
}

void GlobalHotKeyManager::registerSupplementalHotKeys(const KeyboardShortcutBinding& pause, const KeyboardShortcutBinding& flag)
{
    if (m_backend != Backend::x11Grabs) {
        for (const auto& [id, binding] : {std::pair{pauseResumeID, pause}, std::pair{addFlagID, flag}}) {
            m_bindings.erase(id);
            if (hotKeySymbol(binding.key))
                m_bindings[id] = binding;
        }
        if (m_backend == Backend::shortcutsPortal)
            bindOnPortal();
        return;
    }
    if (!m_grabs)
        return;
    for (const auto& [id, binding] : {std::pair{pauseResumeID, pause}, std::pair{addFlagID, flag}}) {
        m_grabs->release(id);
        m_bindings.erase(id);
        if (const auto symbol = hotKeySymbol(binding.key); symbol && m_grabs->grab(id, *symbol, grabModifiers(binding.modifiers)))
            m_bindings[id] = binding;
    }
}

void GlobalHotKeyManager::bindOnPortal()
{
    std::vector<PortalShortcut> shortcuts;
    for (const auto& [id, binding] : m_bindings)
        shortcuts.push_back({portalShortcutNames().at(id), portalShortcutDescription(id), portalTrigger(binding)});
    // Only the newest binding's answer counts.
    const int generation = ++m_portalGeneration;
    QCoro::connect(m_portal->bind(std::move(shortcuts)), this, [this, generation](const std::expected<QStringList, QString>& bound) {
        if (generation != m_portalGeneration || !m_currentBinding)
            return;
        if (!bound) {
            AppLog::error(LogCategory::app, "The desktop didn't bind the recording shortcuts: %{public}s", {bound.error().toStdString()});
            setRegistrationError(bound.error());
        } else if (!bound->contains(portalShortcutNames().at(toggleRecordingID))) {
            setRegistrationError(reservedMessage());
        }
    });
}

std::optional<QString> GlobalHotKeyManager::validationMessage(const std::string& key, ShortcutModifiers modifiers)
{
    if (m_currentBinding && m_currentBinding->key == key && m_currentBinding->modifiers == modifiers)
        return std::nullopt;
    if (modifiers.isEmpty())
        return needsModifierMessage();
    const auto symbol = hotKeySymbol(key);
    if (!symbol)
        return printableKeyMessage();
    // Only X11 can be asked ahead: a portal's desktop decides when binding, and the focus has no rivals.
    if (m_backend != Backend::x11Grabs)
        return std::nullopt;
    if (!m_grabs || !m_grabs->grab(probeID, *symbol, grabModifiers(modifiers)))
        return reservedMessage();
    m_grabs->release(probeID);
    return std::nullopt;
}

std::optional<int> GlobalHotKeyManager::matchingID(const QKeyEvent& event) const
{
    const Qt::KeyboardModifiers pressed = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    for (const auto& [id, binding] : m_bindings) {
        const ShortcutModifiers& m = binding.modifiers;
        Qt::KeyboardModifiers wanted;
        wanted.setFlag(Qt::ControlModifier, m.contains(ShortcutModifiers::command));
        wanted.setFlag(Qt::AltModifier, m.contains(ShortcutModifiers::option));
        wanted.setFlag(Qt::ShiftModifier, m.contains(ShortcutModifiers::shift));
        wanted.setFlag(Qt::MetaModifier, m.contains(ShortcutModifiers::control));
        const auto symbol = hotKeySymbol(binding.key);
        // Qt names letter keys by their capital: the key symbol of 'r' is Key_R.
        if (symbol && pressed == wanted && event.key() == int(QChar(char16_t(*symbol)).toUpper().unicode()))
            return id;
    }
    return std::nullopt;
}

bool GlobalHotKeyManager::eventFilter(QObject* watched, QEvent* event)
{
    // Only with the focus: every key press of the application passes here first.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && watched->isWidgetType()) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (const auto id = matchingID(key); id && !key.isAutoRepeat()) {
            if (event->type() == QEvent::KeyPress)
                dispatch(*id);
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QObject::eventFilter(watched, event);
}

void GlobalHotKeyManager::dispatch(int id)
{
    // Run after the key's or the bus's handling returns, never inside it.
    QTimer::singleShot(0, this, [this, id] {
        const auto& handler = id == toggleRecordingID ? onToggleRecording
                              : id == pauseResumeID   ? onPauseResume
                              : id == addFlagID       ? onAddFlag
                                                      : std::function<void()>{};
        if (handler)
            handler();
    });
}

void GlobalHotKeyManager::dispatchPressed()
{
    if (!m_grabs)
        return;
    for (const int id : m_grabs->takePressed())
        dispatch(id);
}

} // namespace pal
