#pragma once
// The full recorder: the navigation rail beside a header ("New Recording", the reopen and compact
// buttons), and below it either the permission checklist or the working area: the stage with what will
// be recorded (or the live camera) above the record control, and the sidebar with the source picker and
// the inputs. It shows the recorder screen's state and reports the user's actions; the screen hands in
// the record control, the source picker, the input panels and the camera preview.

#include "appstate/NavigationRail.h"
#include "capture/sources/CaptureSource.h"

#include <QWidget>

#include <filesystem>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace pal {

class CaptureSourceListModel;
class GlassIconButton;
class PanelSection;
class PermissionsSectionView;
class RecordingPermissions;
class SecondaryButton;
class StageSummary;
class WindowTitleBar;

// The stage's title for a selection: display or area name, window title, device marketing name or name.
QString sourceSummaryTitle(const CaptureSource& source);
QString sourceSummarySymbol(const std::optional<CaptureSource>& source);

class FullRecorderLayout : public QWidget {
    Q_OBJECT
public:
    FullRecorderLayout(RecordingPermissions& permissions, CaptureSourceListModel& sources, QWidget* parent = nullptr);

    NavigationRail* rail() const { return m_rail; }
    void setEditorAvailable(bool available);
    void setRecentProject(std::optional<std::filesystem::path> package);
    // Hides the header's buttons while a recording is under way.
    void setCoordinatorIdle(bool idle);
    void setCountdownSeconds(int seconds);
    // What this desktop can't do for a recording, shown under the record control; none hides them.
    void setDesktopNotes(const QStringList& notes);
    QLabel* desktopNotes() const { return m_desktopNotes; }
    // The kind chosen in the source picker: the stage shows the selection only when it is of this kind.
    void setSourceKind(CaptureSourceKind kind);

    // The views made by the recorder screen; the layout owns each from then on. Null leaves a slot empty.
    void setRecordControl(QWidget* recordControl);
    void setSourcePicker(QWidget* picker);
    void setInputOptions(QWidget* inputOptions);
    void setCameraSection(QWidget* cameraSection);
    // The camera preview shown in a circle on the stage while `showsLiveCamera` is set.
    void setCameraPreview(QWidget* preview);
    void setShowsLiveCamera(bool shows);

    QString subtitle() const;
    QWidget* reopenButton() const;
    QWidget* compactButton() const;
    QWidget* workingArea() const { return m_workingArea; }
    PermissionsSectionView* permissionChecklist() const { return m_checklist; }
    StageSummary* stageSummary() const { return m_summary; }
    QWidget* liveCamera() const { return m_liveCamera; }

signals:
    void railSelected(pal::RailDestination destination);
    void reopenRequested(const std::filesystem::path& package);
    void compactRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    static void fillSlot(QVBoxLayout* slot, QWidget* widget);

    RecordingPermissions& m_permissions;
    CaptureSourceListModel& m_sources;
    NavigationRail* m_rail = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_desktopNotes = nullptr;
    SecondaryButton* m_reopen = nullptr;
    GlassIconButton* m_compact = nullptr;
    PermissionsSectionView* m_checklist = nullptr;
    QWidget* m_workingArea = nullptr;
    StageSummary* m_summary = nullptr;
    QWidget* m_liveCamera = nullptr;
    QVBoxLayout* m_cameraSlot = nullptr;
    QVBoxLayout* m_recordSlot = nullptr;
    QVBoxLayout* m_pickerSlot = nullptr;
    QVBoxLayout* m_inputsSlot = nullptr;
    QVBoxLayout* m_cameraSectionSlot = nullptr;
    PanelSection* m_inputsSection = nullptr;
    std::optional<std::filesystem::path> m_recentProject;
    bool m_idle = true;
    bool m_showsLiveCamera = false;
    int m_countdownSeconds = 3;
    CaptureSourceKind m_sourceKind = CaptureSourceKind::display;
};

// The stage's middle when no camera shows: the source's symbol on a glow, its name and a note.
class StageSummary : public QWidget {
    Q_OBJECT
public:
    explicit StageSummary(QWidget* parent = nullptr);
    void showSelection(const std::optional<CaptureSource>& selection, int countdownSeconds);
    QString title() const;
    QString note() const;
    QString symbol() const { return m_symbol; }
    QColor symbolColor() const { return m_symbolColor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_note;
    QString m_symbol;
    QColor m_symbolColor;
};

} // namespace pal
