#pragma once
// The Cursor tab: how the recorded pointer is drawn again — shown or not, its size, its style with
// fill, border colour and border width, how its path is smoothed, its motion blur, its squash on
// clicks, hiding while it rests, easing back to its start, and the click sound and effect. Every
// control is one field of the project's cursor settings; an absent field shows its fallback.

#include "project/CursorSettings.h"

#include <QWidget>

namespace pal {

class CursorStyleGrid;
class EditorImageCache;
class InspectorNote;
class ProjectDocument;
class SettingSlider;

// What a cursor setting shows while the project doesn't hold it.
namespace cursorinspector {

// The system cursor's border width as shown: 1 while absent, a stored width held to 0…4.
double shownSystemBorderWidth(const CursorSettings& cursor);
// The help under "Smoothing" for the level shown.
QString smoothingNote(CursorSmoothingLevel level);

} // namespace cursorinspector

class CursorInspector : public QWidget {
    Q_OBJECT
public:
    explicit CursorInspector(ProjectDocument& document, EditorImageCache& cache, QWidget* parent = nullptr);

    CursorStyleGrid* styleGrid() const { return m_styleGrid; }

private:
    void refresh();

    ProjectDocument& m_document;
    QWidget* m_visibleSections;
    CursorStyleGrid* m_styleGrid;
    QWidget* m_systemColorRow;
    QWidget* m_fillRow;
    InspectorNote* m_confettiNote;
    SettingSlider* m_systemBorderWidth;
    SettingSlider* m_glyphBorderWidth;
    InspectorNote* m_smoothingNote;
    SettingSlider* m_clickSoundVolume;
};

} // namespace pal
