#pragma once
// The timeline's edits: the Zoom row (add at the playhead, draw, drag, the block menu), the overlay
// rows (drag, duplicate, delete, import a picture or movie at the playhead), the Shortcuts row
// (hide one label or every press with a label), the Typing row (its popover's speed-up and
// dismissal) and the reset of every cut and trim. Each action takes the edit from the headless
// timeline model and writes it through the document, which names the undo step; the rows only call
// these actions. Main thread only; lives as long as its panel.

#include <QObject>
#include <QPointer>

#include "project/Uuid.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QMessageBox;

namespace pal {
struct EditorContext;
struct MediaOverlay;
struct RecordingProject;
struct TypingSuggestion;
struct ZoomEvent;
} // namespace pal

namespace pal::timeline {

class TimelinePanel;
class TimelinePieceMenuContent;
class TypingPopover;
struct TimelineEditing;
namespace typingrow {
struct Block;
}

class TimelineEditor : public QObject {
    Q_OBJECT
public:
    TimelineEditor(EditorContext& context, TimelinePanel& panel);
    ~TimelineEditor() override;

    // The hooks the panel's rows call.
    TimelineEditing hooks();

    // --- Zoom row (zooms in timeline time) ---
    void addZoomAtPlayhead();
    // The end of a drawing drag from time a to time b.
    void drawZoom(double a, double b);
    void changeZoom(const ZoomEvent& zoom);
    TimelinePieceMenuContent zoomMenu(const ZoomEvent& zoom);
    void setZoomScale(double scale, const Uuid& id);
    void duplicateZoom(const ZoomEvent& zoom);
    void deleteZoom(const Uuid& id);
    void deleteAllZooms();

    // --- Overlay rows ---
    void changeOverlay(const MediaOverlay& overlay);
    TimelinePieceMenuContent overlayMenu(const MediaOverlay& overlay);
    void duplicateOverlay(const MediaOverlay& overlay);
    void deleteOverlay(const Uuid& id);
    // Shows the file dialog; a picked file is imported at the playhead.
    void beginOverlayImport();
    bool isImportingOverlay() const;
    QFileDialog* overlayFileDialog() const;
    // Imports the file through the Overlays tab's import at the playhead as it is now, selects
    // the new overlay and shows the Overlays tab; a failure shows its line.
    void importOverlay(const std::filesystem::path& file);
    int importsRunning() const { return m_importsRunning; }
    // The message shown when the last import failed (null once closed).
    QMessageBox* importErrorMessage() const;

    // --- Shortcuts row ---
    void toggleShortcutLabel(const Uuid& eventID);
    void hideAllShortcuts(const std::string& label);

    // --- Typing row ---
    // A copy: the block a caller holds may be the lane's own, which selecting redraws.
    void selectTypingBlock(typingrow::Block block);
    // The popover was closed without an edit.
    void typingPopoverClosed();
    const std::optional<Uuid>& selectedTypingSuggestionID() const { return m_typingID; }
    double typingSpeed() const { return m_typingSpeed; }
    void setTypingSpeed(double speed);
    void applyTypingSuggestion(const Uuid& id);
    void applyAllTypingSuggestions();
    void removeTypingSuggestion(const Uuid& id);
    TypingPopover* typingPopover() const;

    // --- Piece rows ---
    void resetAllCutsAndTrims();

signals:
    // An import ended: with the message shown, or an empty text when the overlay was added.
    void overlayImportFinished(const QString& error);

private:
    void write(RecordingProject project, bool commit);
    void selectZoom(const Uuid& id);
    void selectOverlay(const Uuid& id);
    double timelineDuration() const;
    std::vector<ZoomEvent> timelineZooms() const;
    void applyTypingSpeed(const std::vector<TypingSuggestion>& suggestions);
    void endTypingSelection();
    void showPopover(const typingrow::Block& block);
    void showImportError(const QString& message);

    EditorContext& m_context;
    TimelinePanel& m_panel;
    QPointer<QFileDialog> m_fileDialog;
    QPointer<QMessageBox> m_importError;
    int m_importsRunning = 0;
    std::optional<Uuid> m_typingID;
    std::optional<double> m_typingStart;
    double m_typingSpeed = 2.0;
    QPointer<TypingPopover> m_popover;
};

// The editing of a panel as the program makes it.
TimelineEditing makeTimelineEditing(EditorContext& context, TimelinePanel& panel);

} // namespace pal::timeline
