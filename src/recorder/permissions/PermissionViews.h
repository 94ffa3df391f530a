#pragma once
// The views of recording permissions: the on/off row of an optional input whose use needs a
// permission, and the checklist of all four permissions shown in place of the recorder until the
// screen can be recorded. Both only show the statuses as last read and forward the user's actions.

#include "capture/sources/RecordingPermissions.h"

#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace pal {

class SymbolLabel;
class ToggleSwitch;

// Which control a gated row shows for a status.
enum class GatedControl { plainSwitch, requestingSwitch, openSettingsLink };
GatedControl gatedControl(PermissionStatus status, bool requestsWhenDenied);

// Icon, title and a switch (or "Open Settings" where a refused permission is not asked again), with an
// optional caption. The value is the caller's: a plain switch reports both ways through isOnEdited; a
// requesting switch reports only being turned off, and turning it on emits requested() instead.
class PermissionGatedToggle : public QWidget {
    Q_OBJECT
public:
    PermissionGatedToggle(const QString& icon, const QString& title, PermissionStatus status, bool isOn,
                          bool requestsWhenDenied = false, std::optional<QString> caption = std::nullopt,
                          QWidget* parent = nullptr);

    void setStatus(PermissionStatus status);
    void setOn(bool isOn);
    // A desktop that can never grant the permission: the switch stays off and can't be used, and the
    // caption gives the reason instead. None makes the row usable again.
    void setUnavailable(std::optional<QString> reason);
    bool isUnavailable() const { return m_unavailableReason.has_value(); }
    PermissionStatus status() const { return m_status; }
    bool isOn() const { return m_isOn; }
    GatedControl control() const { return gatedControl(m_status, m_requestsWhenDenied); }
    ToggleSwitch* toggleSwitch() const { return m_switch; }
    QWidget* openSettingsLink() const { return m_link; }
    SymbolLabel* icon() const { return m_icon; }
    QLabel* captionLabel() const { return m_caption; }

signals:
    void isOnEdited(bool isOn);
    void requested();
    void openSettingsRequested();

private:
    void showState();
    void addCaption();

    PermissionStatus m_status;
    bool m_isOn;
    bool m_requestsWhenDenied;
    SymbolLabel* m_icon;
    ToggleSwitch* m_switch;
    QWidget* m_link;
    QLabel* m_caption = nullptr;
    QString m_captionText;
    std::optional<QString> m_unavailableReason;
};

// The four permissions with their status badges and the action that fits each ("Continue", the check
// mark, "Open Settings"), under the header that explains them.
class PermissionsSectionView : public QWidget {
    Q_OBJECT
public:
    explicit PermissionsSectionView(RecordingPermissions& permissions, QWidget* parent = nullptr);

    // The row of a kind (for tests and screen readers).
    QWidget* row(PermissionKind kind) const;
    // The titles of the buttons a row offers now, in order; "Allowed" stands for the check mark.
    QStringList actions(PermissionKind kind) const;

    static const QString headerTitle;
    static const QString headerMessage;

    // The request action of a row: ask, then re-read everything after a screen request, and open the
    // settings when input monitoring is still refused.
    static void request(RecordingPermissions& permissions, PermissionKind kind);

private:
    void rebuildRows();

    RecordingPermissions& m_permissions;
    QVBoxLayout* m_rows;
};

} // namespace pal
