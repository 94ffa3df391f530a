#pragma once
// The small modal sheet in which a project gets a new name. It knows nothing of packages: it runs
// the rename action it is given with the typed text, closes itself when the action succeeds and
// shows the action's error in place when it fails. While the action runs the whole sheet is
// disabled, so a second Submit can't start another.

#include <QCoroTask>
#include <QDialog>

#include <expected>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace pal {

class PrimaryButton;
class SecondaryButton;

class RenameProjectSheet : public QDialog {
    Q_OBJECT
public:
    // Gives nothing on success, else the error's description.
    using RenameAction = std::function<QCoro::Task<std::expected<void, QString>>(QString name)>;

    // The name the Rename button accepts: something besides spaces, and no slash. The full
    // rules are the action's.
    static bool passesNameCheck(const QString& name);

    RenameProjectSheet(const QString& projectName, RenameAction rename, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QAbstractButton* renameButton() const;
    QAbstractButton* cancelButton() const;
    bool isWorking() const { return m_working; }
    const std::optional<QString>& errorMessage() const { return m_error; }

    // The Rename button and Return in the field.
    void submit();

private:
    void setWorking(bool working);
    void setError(std::optional<QString> message);
    void updateRenameButton();

    RenameAction m_rename;
    QLineEdit* m_name;
    QWidget* m_errorLine;
    QLabel* m_errorText;
    SecondaryButton* m_cancel;
    PrimaryButton* m_renameButton;
    bool m_working = false;
    std::optional<QString> m_error;
};

} // namespace pal
