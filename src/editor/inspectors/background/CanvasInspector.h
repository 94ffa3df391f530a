#pragma once
// The Canvas tab: how the recording sits on the canvas — its background, the padding around it,
// the rounding of its corners and its drop shadow. Everything it edits lives in the project's
// canvas settings; the panel keeps no state of its own beyond the Background section's choices.

#include <QWidget>

#include <memory>

namespace pal {

class BackgroundInspector;
class EditorImageCache;
class ProjectDocument;
class SettingSlider;
class SettingToggle;
class SettingsStore;
class WallpaperSource;
struct EditorContext;

class CanvasInspector : public QWidget {
    Q_OBJECT
public:
    CanvasInspector(ProjectDocument& document, SettingsStore& defaults, std::shared_ptr<const WallpaperSource> wallpapers,
                    EditorImageCache& images, QWidget* parent = nullptr);

    BackgroundInspector* background() const { return m_background; }
    SettingSlider* padding() const { return m_padding; }
    SettingSlider* cornerRadius() const { return m_cornerRadius; }
    SettingToggle* dropShadow() const { return m_dropShadow; }
    SettingSlider* strength() const { return m_strength; }

private:
    void showShadow();

    ProjectDocument& m_document;
    BackgroundInspector* m_background;
    SettingSlider* m_padding;
    SettingSlider* m_cornerRadius;
    SettingToggle* m_dropShadow;
    SettingSlider* m_strength;
};

// The Canvas tab of the editor, over the desktop's wallpapers and the shared picture cache.
QWidget* makeCanvasInspector(EditorContext& context);

} // namespace pal
