#pragma once
// Copies the finished frame at the playhead to the clipboard as PNG data, for the editor's "Copy
// Current Frame as PNG" command. The frame is rendered and encoded on the thread pool; the result
// goes onto the clipboard on the main thread, even when the editor that asked has closed since.

#include "export/ExportClipboard.h"
#include "export/ExportResolutionPreset.h"
#include "project/RecordingProject.h"

#include <QObject>
#include <QString>

#include <filesystem>

namespace pal {

struct FrameCopyState {
    enum class Phase { idle, copying, copied, failed };
    Phase phase = Phase::idle;
    QString failureText; // shown to the user while failed; empty otherwise

    static FrameCopyState failed(QString text) { return {Phase::failed, std::move(text)}; }
    bool operator==(const FrameCopyState&) const = default;
};

class FrameCopyCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr const char* pngMimeType = pal::pngMimeType;
    // The one text of every failure.
    static QString failureText();

    explicit FrameCopyCoordinator(QObject* parent = nullptr);

    const FrameCopyState& state() const { return m_state; }
    // The editor dismissed the failure alert.
    void resetToIdle();

    // Starts a copy of the frame at timeline time t, as large as an export at that preset, and
    // returns at once. Does nothing while a copy is under way.
    void copyFrame(RecordingProject project, std::filesystem::path package, ExportResolutionPreset resolution,
                   double timelineTime);

signals:
    void stateChanged();

private:
    void setState(FrameCopyState state);

    FrameCopyState m_state;
};

} // namespace pal
