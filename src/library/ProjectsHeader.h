#pragma once
// The top row of the projects screen: "Projects" with the summary line, then either the library
// controls (search field, "Select", "New Recording") or, in selection mode, the selection
// controls ("Select All" or "Deselect All", "Cancel", "Move to Trash"). It shows what the screen
// tells it and reports what the user does.

#include <QWidget>

class QAbstractButton;
class QLineEdit;

namespace pal {

class ElidedLabel;
class PrimaryButton;
class SecondaryButton;
class GhostIconButton;

class ProjectsHeader : public QWidget {
    Q_OBJECT
public:
    explicit ProjectsHeader(QWidget* parent = nullptr);

    void setSummaryText(const QString& text);
    void setSelecting(bool selecting);
    // Changes the field only when it holds something else, so typing is never disturbed.
    void setQuery(const QString& query);
    void setAllFilteredSelected(bool allSelected);
    void setTrashEnabled(bool enabled);

    QString summaryText() const;
    QLineEdit* searchField() const { return m_search; }
    QAbstractButton* clearSearchButton() const;
    QAbstractButton* selectButton() const;
    QAbstractButton* newRecordingButton() const;
    QAbstractButton* selectAllButton() const;
    QAbstractButton* cancelButton() const;
    QAbstractButton* trashButton() const;
    bool isSelecting() const { return m_selecting; }

signals:
    void queryEdited(const QString& query);
    void selectClicked();
    void newRecordingClicked();
    void toggleSelectAllClicked();
    void cancelClicked();
    void trashClicked();

private:
    ElidedLabel* m_summary;
    QLineEdit* m_search;
    GhostIconButton* m_clear;
    QWidget* m_libraryControls;
    QWidget* m_selectionControls;
    SecondaryButton* m_select;
    PrimaryButton* m_newRecording;
    SecondaryButton* m_selectAll;
    SecondaryButton* m_cancel;
    PrimaryButton* m_trash;
    bool m_selecting = false;
};

} // namespace pal
