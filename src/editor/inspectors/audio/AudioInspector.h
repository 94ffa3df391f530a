#pragma once
// The Audio tab of the editor's inspector. With no audio track selected it lists the tracks captured
// with the recording (volume, mute, own row on the timeline, the microphone's clean-up), offers
// audio files and the music library, and always ends with voice ducking. With a track selected it
// shows that track's level, role and fades, the selected piece with its cut joining, and removal.
// Everything is read from the open document each time and written straight back through it; the
// panel keeps only the import error and the library preview.

#include "editor/context/EditorContext.h"

#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace pal {

class AudioLibraryPreview;
class SecondaryButton;

class AudioInspector : public QWidget {
    Q_OBJECT
public:
    explicit AudioInspector(EditorContext& context, QWidget* parent = nullptr);
    ~AudioInspector() override;

    // The message of the last failed import; while set, the "Couldn't Add Audio" alert shows it.
    const std::optional<QString>& importError() const { return m_importError; }
    void setImportError(std::optional<QString> message);

signals:
    void importErrorChanged();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    struct Shape;
    Shape currentShape() const;
    void refresh();
    void rebuild(const Shape& shape);
    void updateCutButtons();
    void syncPlayers();

    QWidget* capturedSection(const Shape& shape);
    QWidget* selectedTrackGroup(const Shape& shape);
    QWidget* pieceSection(const Shape& shape);
    QWidget* duckingSection(const Shape& shape);

    void removeSelectedTrack();
    void deleteSelectedPiece();
    void removeCut(bool after);

    EditorContext& m_context;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    std::unique_ptr<Shape> m_shape;
    SecondaryButton* m_cutBefore = nullptr;
    SecondaryButton* m_cutAfter = nullptr;
    std::optional<QString> m_importError;
};

// The factory the editor's inspector column calls for the Audio tab.
QWidget* makeAudioInspector(EditorContext& context);

} // namespace pal
