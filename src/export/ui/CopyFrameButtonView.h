#pragma once

#include "export/ExportResolutionPreset.h"
#include "export/ui/CopyFrameButtonModel.h"

#include <QWidget>

#include <functional>

namespace pal {

class GlassIconButton;
class ProjectDocument;

// The editor's small button that copies the frame under the playhead, as the export draws it at
// the chosen resolution, to the clipboard. Its icon shows the copy's progress and outcome for a
// moment. `currentTime` is read when the button is clicked (the editor passes its playback clock).
class CopyFrameButtonView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal buttonSize = 30;

    CopyFrameButtonView(ProjectDocument& document, std::function<double()> currentTime,
                        ExportResolutionPreset resolution, FrameCopyButtonModel::FrameRenderer renderer = {},
                        Scheduler* scheduler = nullptr, QWidget* parent = nullptr);

    void setResolution(ExportResolutionPreset resolution) { m_resolution = resolution; }
    const FrameCopyButtonModel& model() const { return m_model; }
    GlassIconButton* button() const { return m_button; }

private:
    void copy();
    void showState();

    ProjectDocument& m_document;
    std::function<double()> m_currentTime;
    ExportResolutionPreset m_resolution;
    FrameCopyButtonModel m_model;
    GlassIconButton* m_button;
};

} // namespace pal
