#pragma once
// The crop window beside the editor window: made for a parent window, placed on it inside its
// screen, holding the crop editor, and ended exactly once whatever ends it first: Confirm (with the
// draft's commit), Discard or Escape, the window's close button, the parent window closing, or
// the owner. The owner hears of the ending through onCommit (confirmed only) and then onDismiss;
// by then the window is gone and the controller idle again, so a callback may present anew.
// Main thread only.

#include "editor/crop/CropDraftSession.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace pal {

class CompositionPlayer;
class CropEditorView;
class CropWindowController;
class ShortcutSettingsStore;

// The crop window itself. Closing it asks its controller to cancel instead of closing at once.
class CropWindow : public QWidget {
    Q_OBJECT
public:
    CropWindow(CropWindowController& controller, std::shared_ptr<CompositionPlayer> player, CropDraftSession& session,
               ShortcutSettingsStore* shortcuts);
    ~CropWindow() override;

    CropEditorView& editor() const { return *m_editor; }
    // Sizes and places the window on its parent; done once, at the latest when it first shows.
    void place();
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<CropWindowController> m_controller;
    CropEditorView* m_editor;
    bool m_placed = false;
};

class CropWindowController : public QObject {
    Q_OBJECT
public:
    using CommitHandler = std::function<void(const CropCommit&)>;
    using DismissHandler = std::function<void()>;

    explicit CropWindowController(QObject* parent = nullptr);
    ~CropWindowController() override;

    bool isPresented() const { return m_isPresented; }
    QWidget* cropWindow() const { return m_cropWindow; }
    QWidget* parentWindow() const { return m_parentWindow; }

    // Shows the window for `parentWindow` (its top-level window counts), or brings the open one to
    // the front keeping the first session and callbacks. The session must outlive the window.
    void present(QWidget* parentWindow, std::shared_ptr<CompositionPlayer> player, CropDraftSession& session,
                 ShortcutSettingsStore* shortcuts, CommitHandler onCommit, DismissHandler onDismiss);
    // Makes the window without showing it, for an owner that parents and shows it itself: it is
    // placed, and counts as presented, when it first shows.
    CropWindow* prepare(std::shared_ptr<CompositionPlayer> player, CropDraftSession& session,
                        ShortcutSettingsStore* shortcuts, CommitHandler onCommit, DismissHandler onDismiss);
    // Closes the window and reports; nothing when no window is up or an ending is under way.
    void finish(std::optional<CropCommit> commit);

signals:
    void presentedChanged(bool isPresented);

private:
    friend class CropWindow;
    void windowShown(CropWindow& window);
    void closeRequested();
    void windowDestroyed();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setPresented(bool presented);

    bool m_isPresented = false;
    QPointer<QWidget> m_parentWindow;
    QPointer<CropWindow> m_cropWindow;
    CommitHandler m_onCommit;
    DismissHandler m_onDismiss;
    bool m_isFinishing = false;
    bool m_watchesParent = false;
};

} // namespace pal
