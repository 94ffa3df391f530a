#pragma once
// The export settings page: format, resolution, frame rate and quality, the same choices the
// editor's export popover and the quick-export panel offer. Writes through ExportSettingsChoices.

#include "settings/SettingsPage.h"

namespace pal {

class ExportSettingsChoices;
class OptionTileGrid;
class PanelSection;
class SegmentedGlass;

class ExportSettingsContent : public SettingsPage {
    Q_OBJECT
public:
    explicit ExportSettingsContent(ExportSettingsChoices& choices, QWidget* parent = nullptr);

    SegmentedGlass* formatPicker() const { return m_format; }
    OptionTileGrid* resolutionPicker() const { return m_resolution; }
    // The frame rates of the current format.
    SegmentedGlass* frameRatePicker() const;
    // Hidden while the format is GIF.
    PanelSection* qualitySection() const { return m_qualitySection; }
    SegmentedGlass* qualityPicker() const { return m_quality; }

private:
    void showChoices();

    ExportSettingsChoices& m_choices;
    SegmentedGlass* m_format;
    OptionTileGrid* m_resolution;
    SegmentedGlass* m_mp4FrameRate;
    SegmentedGlass* m_gifFrameRate;
    PanelSection* m_qualitySection;
    SegmentedGlass* m_quality;
};

} // namespace pal
