#pragma once
// Where the focused window makes its open document known to the application's menu commands:
// Undo and Redo are enabled, titled and carried out through it. Held weakly, so a document that
// goes away unpublishes itself. Main thread only.

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <string>

namespace pal {

class ProjectDocument;

class UndoableProjectDocumentKey : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // None where no window publishes a document.
    ProjectDocument* document() const { return m_document; }
    void publish(ProjectDocument* document);

    // Both false without a document.
    bool canUndo() const;
    bool canRedo() const;
    // "Undo Edit Zoom", or plain "Undo" when the step has no name or there is no document.
    std::string undoTitle() const;
    std::string redoTitle() const;
    // Do nothing without a document.
    void undo() const;
    void redo() const;

signals:
    // Another document, or none, is published (also when the published one is destroyed).
    void documentChanged(pal::ProjectDocument* document);
    // canUndo, canRedo or a title may read differently: the document or its history changed.
    void undoRedoChanged();

private:
    void follow(ProjectDocument* document);

    QPointer<ProjectDocument> m_document;
    QMetaObject::Connection m_historyConnection;
    QMetaObject::Connection m_destroyedConnection;
};

} // namespace pal
