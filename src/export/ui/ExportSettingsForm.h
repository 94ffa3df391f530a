#pragma once

#include "export/ExportSettings.h"
#include "project/CanvasSettings.h"

#include <QWidget>

#include <cstdint>
#include <vector>

namespace pal {

class ExportSettingsStore;
class OptionTileGrid;
class PanelSection;
class SegmentedGlass;

// The rows of the export settings (format, resolution, frame rate and, for MP4, quality), editing
// the shared store in place: a choice is written to the store at once and the rows follow the
// store, so every form and the next export agree. The frame-rate row offers the current format's
// rates and shows that format's stored rate. Under the resolution a note says when a 4K export
// would upscale the source.
class ExportSettingsForm : public QWidget {
    Q_OBJECT
public:
    ExportSettingsForm(ExportSettingsStore& settings, std::int64_t sourceHeight, CanvasAspectRatio aspectRatio,
                       bool showsUpscaleWarning, QWidget* parent = nullptr);

    // The titles of the rows shown, in order.
    std::vector<QString> rowTitles() const;
    SegmentedGlass* formatPicker() const { return m_format; }
    OptionTileGrid* resolutionPicker() const { return m_resolution; }
    SegmentedGlass* frameRatePicker() const { return m_frameRate; }
    SegmentedGlass* qualityPicker() const { return m_quality; }
    bool isShowingUpscaleNote() const;

private:
    void showSettings();

    ExportSettingsStore& m_settings;
    std::int64_t m_sourceHeight;
    CanvasAspectRatio m_aspectRatio;
    bool m_showsUpscaleWarning;
    SegmentedGlass* m_format;
    OptionTileGrid* m_resolution;
    QWidget* m_upscaleNote;
    QWidget* m_frameRateHolder;
    SegmentedGlass* m_frameRate = nullptr;
    ExportFormat m_frameRateFormat = ExportFormat::mp4;
    SegmentedGlass* m_quality;
    std::vector<std::pair<QString, PanelSection*>> m_rows;
};

} // namespace pal
