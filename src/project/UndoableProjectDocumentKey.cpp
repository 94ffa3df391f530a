#include "project/UndoableProjectDocumentKey.h"

#include "project/ProjectDocument.h"

namespace pal {

void UndoableProjectDocumentKey::publish(ProjectDocument* document)
{
    if (m_document == document)
        return;
    follow(document);
    emit documentChanged(document);
    emit undoRedoChanged();
}

void UndoableProjectDocumentKey::follow(ProjectDocument* document)
{
    disconnect(m_historyConnection);
    disconnect(m_destroyedConnection);
    m_document = document;
    if (!document)
        return;
    m_historyConnection =
        connect(document, &ProjectDocument::historyChanged, this, &UndoableProjectDocumentKey::undoRedoChanged);
    m_destroyedConnection = connect(document, &QObject::destroyed, this, [this] {
        follow(nullptr);
        emit documentChanged(nullptr);
        emit undoRedoChanged();
    });
}

bool UndoableProjectDocumentKey::canUndo() const { return m_document && m_document->canUndo(); }
bool UndoableProjectDocumentKey::canRedo() const { return m_document && m_document->canRedo(); }

std::string UndoableProjectDocumentKey::undoTitle() const
{
    const auto name = m_document ? m_document->undoActionName() : std::nullopt;
    return name ? "Undo " + *name : "Undo";
}

std::string UndoableProjectDocumentKey::redoTitle() const
{
    const auto name = m_document ? m_document->redoActionName() : std::nullopt;
    return name ? "Redo " + *name : "Redo";
}

void UndoableProjectDocumentKey::undo() const
{
    if (m_document)
        m_document->undo();
}

void UndoableProjectDocumentKey::redo() const
{
    if (m_document)
        m_document->redo();
}

} // namespace pal
