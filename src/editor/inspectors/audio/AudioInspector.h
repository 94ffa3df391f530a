#pragma once
// The Audio tab of the editor's inspector. With no audio track selected it lists the tracks captured
// with the recording (volume, mute, own row on the timeline, the microphone's clean-up), offers
// audio files and the music library, and always ends with voice ducking. With a track selected it
// shows that track's level, role and fades, the selected piece with its cut joining, and removal.
// Everything is read from the open document each time and written straight back through it; the
// panel keeps only the import error and the library preview.

#include "audio/AudioLibraryItem.h"
#include "audio/AudioMediaStore.h"
#include "editor/context/EditorContext.h"

#include <QWidget>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMessageBox;
class QVBoxLayout;

namespace pal {

class AudioFilePlayer;
class AudioOutput;
class GlassIconButton;
class SecondaryButton;

class AudioInspector : public QWidget {
    Q_OBJECT
public:
    // `library` is the music offered; previews play on `output` (disabled without a sound server).
    AudioInspector(EditorContext& context, std::vector<AudioLibraryItem> library, AudioOutput& output,
                   QWidget* parent = nullptr);
    ~AudioInspector() override;

    // The message of the last failed import; while set, the "Couldn't Add Audio" alert shows it.
    const std::optional<QString>& importError() const { return m_importError; }
    void setImportError(std::optional<QString> message);
    QMessageBox* importAlert() const { return m_alert; }

    // Imports the first of the files as a new music track at the playhead; the others are ignored.
    void importPickedFiles(const std::vector<std::filesystem::path>& files);
    // Starts or stops the preview of a library item; one plays at a time.
    void togglePreview(const AudioLibraryItem& item);
    void stopLibraryPreview();
    const std::optional<std::string>& previewingLibraryID() const { return m_previewingLibraryID; }
    // Copies the item into the package and adds it as a looping music track from the playhead.
    void addLibraryTrack(const AudioLibraryItem& item);
    // Imports and library copies still under way.
    int pendingCopies() const { return m_pendingCopies; }

signals:
    void importErrorChanged();
    void copyFinished();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    struct Shape;
    Shape currentShape() const;
    void refresh();
    void rebuild(const Shape& shape);
    void updateCutButtons();
    // The length of a track's file as its analysis found it; the recording's while that is not known.
    double fileDuration(const Uuid& trackID) const;
    void syncPlayers();

    QWidget* capturedSection(const Shape& shape);
    QWidget* selectedTrackGroup(const Shape& shape);
    QWidget* pieceSection(const Shape& shape);
    QWidget* duckingSection(const Shape& shape);
    QWidget* yourAudioSection();
    QWidget* musicLibrarySection();
    void showPreviewState();

    enum class Source { library, importedFile };
    void copyIntoPackage(const std::filesystem::path& file, Source source, std::optional<AudioLibraryItem> item);
    void appendAudioTrack(const AudioMediaStore::ImportedAudio& copy, Source source, const std::optional<AudioLibraryItem>& item);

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
    QMessageBox* m_alert = nullptr;
    std::vector<AudioLibraryItem> m_library;
    AudioOutput& m_output;
    std::unique_ptr<AudioFilePlayer> m_previewPlayer;
    std::optional<std::string> m_previewingLibraryID;
    std::map<std::string, GlassIconButton*> m_previewButtons;
    int m_pendingCopies = 0;
};

// The factory the editor's inspector column calls for the Audio tab.
QWidget* makeAudioInspector(EditorContext& context);

// What the "Your Audio" zone takes: audio of any kind, MP4 movies and QuickTime movies, told by the
// file's content (its name when the content says nothing).
struct MediaFileRule;
MediaFileRule importableAudioFiles();

} // namespace pal
