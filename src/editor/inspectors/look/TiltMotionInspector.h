#pragma once
// The 3D Motion tab: gives the selected clip piece a movement of its screen card between a start
// and an end pose — from a preset or from neutral poses — edits either pose with seven sliders,
// swaps, mirrors and resets poses, and removes the motion. The one thing it keeps of its own is
// which endpoint the sliders edit; it starts at the start whenever the tab is shown anew.

#include "editor/context/EditorContext.h"
#include "editor/inspectors/look/ScreenMotionEdits.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

namespace pal {

class AsyncPicture;
class EditorImageCache;
class InspectorEmptyState;
class PanelSection;
class SecondaryButton;
class SegmentedGlass;
class SettingSlider;

// A preset's tile: the posed card, then the preset's symbol and title, on a glass chip.
class MotionPresetTile : public QAbstractButton {
    Q_OBJECT
public:
    MotionPresetTile(const motioninspector::MotionPreset& preset, EditorImageCache& cache, QWidget* parent = nullptr);

    const motioninspector::MotionPreset& preset() const { return m_preset; }
    const QImage& picture() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const motioninspector::MotionPreset& m_preset;
    AsyncPicture* m_picture;
    bool m_hovering = false;
};

class ScreenMotion3DInspector : public QWidget {
    Q_OBJECT
public:
    explicit ScreenMotion3DInspector(EditorContext& context, EditorImageCache& cache, QWidget* parent = nullptr);

    motioninspector::Endpoint endpoint() const { return m_endpoint; }
    void setEndpoint(motioninspector::Endpoint endpoint);

    // The buttons' edits of the selected piece; each is one undo step at once.
    void startFromScratch();
    void applyPreset(const motioninspector::MotionPreset& preset);
    void swapEndpoints();
    void resetPose();
    void mirrorPose();
    void removeMotion();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::optional<Uuid> resolvedSegmentID() const;
    QWidget* presetGrid(EditorImageCache& cache);
    // Stores the edited motion of the selected piece and closes the undo step.
    void commitMotion(const std::function<ScreenMotion3D(ScreenMotion3D)>& edit);
    void refresh();

    EditorContext& m_context;
    motioninspector::Endpoint m_endpoint = motioninspector::Endpoint::start;
    InspectorEmptyState* m_noPiece;
    QWidget* m_withoutMotion;
    QWidget* m_withMotion;
    SegmentedGlass* m_endpointPicker;
    PanelSection* m_startPoseSection;
    PanelSection* m_endPoseSection;
    SecondaryButton* m_mirror;
};

} // namespace pal
