#pragma once
// What the editor screen tells the parts it holds about itself: the height its layout leaves for the
// timeline panel, whether the crop window is up, and the screen's own clear-selection action. Main
// thread only.

#include "editor/context/EditorSelection.h"

#include <QObject>

namespace pal {

class EditorScreenState : public QObject {
    Q_OBJECT
public:
    explicit EditorScreenState(EditorSelection& selection, QObject* parent = nullptr);

    // The most the timeline panel may grow to in the window as it is laid out now (points).
    int maximumPanelHeight() const { return m_maximumPanelHeight; }
    void setMaximumPanelHeight(int height);

    bool isCropWindowShown() const { return m_cropWindowShown; }
    void setCropWindowShown(bool shown);

    // The timeline's clear-selection: every selection and the zoom line being drawn go, unless the
    // crop window is up, which works on the selected piece; then nothing changes.
    void clearSelection();
    // Shows an inspector tab (the timeline switches it when it selects a block).
    void showInspectorTab(InspectorTab tab);

signals:
    void maximumPanelHeightChanged(int height);
    void cropWindowShownChanged(bool shown);

private:
    EditorSelection& m_selection;
    int m_maximumPanelHeight = 0;
    bool m_cropWindowShown = false;
};

} // namespace pal
