#pragma once
// The Device tab: puts the recording into a device mockup — the frame on or off, a flat frame or
// the 3-D phone, the frame model and its colour (from the frames of the class the recording came
// from, each shown with its picture), the orientation and the device's scale on the canvas. Every
// control writes the project's device frame settings.

#include <QWidget>

#include <string>

class QLabel;

namespace pal {

class DeviceFrameCatalog;
class EditorImageCache;
class GlassMenu;
class ProjectDocument;
class SegmentedGlass;
class SelectableRow;

class DeviceFrameInspector : public QWidget {
    Q_OBJECT
public:
    DeviceFrameInspector(ProjectDocument& document, const DeviceFrameCatalog& catalog, EditorImageCache& cache,
                         QWidget* parent = nullptr);

    GlassMenu* modelMenu() const { return m_modelMenu; }
    GlassMenu* colorMenu() const { return m_colorMenu; }
    SegmentedGlass* renderModes() const { return m_renderModes; }
    SegmentedGlass* orientations() const { return m_orientations; }
    // The badge's text ("Recorded from …"); empty without a recorded device.
    QString badgeText() const;

private:
    void refresh();
    void chooseModel(const std::string& definitionID);
    void chooseColor(const std::string& colorID);

    ProjectDocument& m_document;
    const DeviceFrameCatalog& m_catalog;
    EditorImageCache& m_cache;
    QWidget* m_badge;
    QLabel* m_badgeText;
    QWidget* m_frameSections;
    SegmentedGlass* m_renderModes;
    SelectableRow* m_threeDModel;
    GlassMenu* m_modelMenu;
    GlassMenu* m_colorMenu;
    SegmentedGlass* m_orientations;
};

} // namespace pal
