#pragma once
// The inspector column of the editor: a strip of the offered tabs over the inspector of the tab
// shown. Which tabs are offered follows the recording (Cursor with pointer movement, Keyboard with
// key events, Device for a phone or tablet); a tab that stops being offered gives way to Canvas.
// Each tab's inspector is made by its factory the first time the tab shows and is kept while the
// project stays open (hidden tabs get the usual hide and show events); a tab without a factory
// shows a placeholder saying what it will hold. The shown tab is the selection's `inspectorTab`.

#include "editor/context/EditorPlugIns.h"

#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QStackedWidget;

namespace pal {

class GlassIconButton;

class InspectorPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;

    InspectorPanel(EditorContext& context, const EditorPlugIns& plugIns, QWidget* parent = nullptr);

    std::vector<InspectorTab> offeredTabs() const { return m_offered; }
    InspectorTab shownTab() const { return m_shown; }
    // The tab's button in the strip; null while the tab isn't offered.
    GlassIconButton* tabButton(InspectorTab tab) const;
    // The tab's inspector (or placeholder); null until the tab has first shown.
    QWidget* inspector(InspectorTab tab) const { return m_pages[std::size_t(tab)]; }
    // The seven selections go; the zoom line being drawn stays. The overlay inspector gets it as
    // its clear-selection action.
    void clearSelections();
    // Reads the recording's facts again and offers the tabs they allow.
    void refreshTabs();

private:
    InspectorTabConditions conditions() const;
    void rebuildStrip();
    void showTab(InspectorTab wanted);
    QWidget* makePage(InspectorTab tab);

    EditorContext& m_context;
    EditorPlugIns m_plugIns;
    std::vector<InspectorTab> m_offered;
    InspectorTab m_shown = InspectorTab::canvas;
    QWidget* m_strip;
    QLabel* m_title;
    QStackedWidget* m_stack;
    std::array<GlassIconButton*, allInspectorTabs.size()> m_buttons{};
    std::array<QWidget*, allInspectorTabs.size()> m_pages{};
    std::array<QWidget*, allInspectorTabs.size()> m_scrollers{};
};

// What a tab without its inspector says will be there.
QString inspectorPlaceholderText(InspectorTab tab);

} // namespace pal
