#pragma once
// The Keyboard tab of the editor's inspector: how recorded key presses show as shortcut labels
// (size, how long they stay, single keys, their own timeline row) and the mechanical key sounds
// (the pack, a preview, the volume, their own track and the selected key-sound piece's level).
// Every control reads the project's keyboard settings and writes them back through the document;
// the recorded presses the user hid stay as they are on every write.

#include "editor/context/EditorContext.h"
#include "project/KeySoundPack.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace pal {

class AudioOutput;
struct RecordingProject;
class LiveKeySoundPlayer;
class TimelineMapper;

class KeyboardInspector : public QWidget {
    Q_OBJECT
public:
    // The preview plays on `output`; without a sound server the preview button is disabled.
    KeyboardInspector(EditorContext& context, AudioOutput& output, QWidget* parent = nullptr);
    ~KeyboardInspector() override;

    // The extent of the recording the Clip track uses: from its first content to its last, or the
    // trim range when it has none.
    std::pair<double, double> keySoundRange();
    // Keeps one key-sound piece selected while the key sounds have a track of their own: selects
    // the only piece, or makes one over the whole range when there is none.
    void ensureKeySoundSelection();
    // One sound of the chosen pack at the chosen volume; the project doesn't change.
    void playPreview();

private:
    struct Shape;
    Shape currentShape() const;
    void refresh();
    void projectChanged(const RecordingProject& previous);
    void rebuild(const Shape& shape);
    QWidget* shortcutsSection(const Shape& shape);
    QWidget* keySoundSection(const Shape& shape);
    // The selected key-sound piece's controls (the shared piece controls), or the empty state.
    QWidget* pieceArea(const Shape& shape);
    void followBaseVolume();

    EditorContext& m_context;
    AudioOutput& m_output;
    std::unique_ptr<LiveKeySoundPlayer> m_previewPlayer;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QWidget* m_pieceArea = nullptr;
    // The pack volume the piece controls were made with; none while they are not shown.
    std::optional<double> m_pieceBaseVolume;
    std::unique_ptr<Shape> m_shape;
};

// Whether previews can be heard: false when no sound server answered.
bool canPreviewSounds(const AudioOutput& output);
// What a disabled preview button says.
inline constexpr const char* previewUnavailableText = "Previews need a running sound server.";

// The factory the editor's inspector column calls for the Keyboard tab.
QWidget* makeKeyboardInspector(EditorContext& context);

} // namespace pal
