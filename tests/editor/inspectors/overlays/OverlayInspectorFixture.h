#pragma once
// An Overlays tab over an editor session of a real package, with ways to find its controls by what a
// person reads on them.

#include "editor/inspectors/audio/AudioInspectorFixture.h"
#include "editor/inspectors/overlays/MediaOverlayInspector.h"
#include "editor/inspectors/overlays/OverlayEdits.h"
#include "editor/inspectors/overlays/OverlayPickers.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/MediaDropZone.h"
#include "editor/inspectors/support/SymbolChoiceTile.h"
#include "editor/model/EditorViewModel.h"
#include "support/EventLoopWait.h"
#include "ui/controls/GlassMenu.h"

#include <QLabel>

#include <chrono>

namespace pal::testing {

class OverlayInspectorFixture : public InspectorSessionFixture {
public:
    // Opens a project of `seconds` holding `overlays` and shows the tab for it.
    MediaOverlayInspector& inspect(std::vector<MediaOverlay> overlays = {}, double seconds = 20)
    {
        RecordingProject recording = project(seconds);
        recording.mediaOverlays = std::move(overlays);
        panel.reset();
        open(std::move(recording));
        return show();
    }
    MediaOverlayInspector& show()
    {
        panel = std::make_unique<MediaOverlayInspector>(session->context());
        panel->resize(320, 2000);
        return *panel;
    }
    void playheadAt(double seconds) { session->viewModel().playbackClock().setCurrentTime(seconds); }
    void select(const MediaOverlay& overlay) { selection().setSelected(EditorSelection::Slot::overlay, overlay.id); }
    void finishImports()
    {
        ASSERT_TRUE(waitFor([&] { return panel->pendingImports() == 0; }, std::chrono::seconds(60)));
    }

    // The texts of the layers list, top row first.
    std::vector<QString> rowTitles() const
    {
        std::vector<QString> titles;
        for (SelectableRow* row : panel->findChildren<SelectableRow*>())
            if (row->isVisibleTo(panel.get()))
                titles.push_back(row->titleLabel()->text());
        return titles;
    }
    SelectableRow* row(const QString& title) const
    {
        for (SelectableRow* row : panel->findChildren<SelectableRow*>())
            if (row->isVisibleTo(panel.get()) && row->titleLabel()->text() == title)
                return row;
        return nullptr;
    }
    // Visible labels with exactly this text.
    bool showsText(const QString& text) const
    {
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (label->isVisibleTo(panel.get()) && label->text() == text)
                return true;
        for (InspectorNote* note : panel->findChildren<InspectorNote*>())
            if (note->isVisibleTo(panel.get()) && note->text() == text)
                return true;
        return false;
    }
    std::vector<QString> visibleSliders() const
    {
        std::vector<QString> titles;
        for (SettingSlider* slider : panel->findChildren<SettingSlider*>())
            if (slider->isVisibleTo(panel.get()))
                titles.push_back(slider->title());
        return titles;
    }
    SettingSlider* visibleSlider(const QString& title) const
    {
        for (SettingSlider* slider : panel->findChildren<SettingSlider*>())
            if (slider->isVisibleTo(panel.get()) && slider->title() == title)
                return slider;
        return nullptr;
    }
    MediaDropZone* dropZone() const
    {
        for (MediaDropZone* zone : panel->findChildren<MediaDropZone*>())
            if (zone->isVisibleTo(panel.get()))
                return zone;
        return nullptr;
    }
    template <class Picker>
    Picker* picker(const QString& name) const
    {
        for (Picker* picker : panel->findChildren<Picker*>())
            if (picker->isVisibleTo(panel.get()) && picker->accessibleName() == name)
                return picker;
        return nullptr;
    }
    KindPicker* kinds(const QString& name) const { return picker<KindPicker>(name); }
    SlideDirectionPicker* directions() const
    {
        for (SlideDirectionPicker* grid : panel->findChildren<SlideDirectionPicker*>())
            if (grid->isVisibleTo(panel.get()))
                return grid;
        return nullptr;
    }
    const MediaOverlay& overlay(std::size_t index) { return current().mediaOverlays[index]; }

    std::unique_ptr<MediaOverlayInspector> panel;
};

} // namespace pal::testing
