#pragma once
// Controls bound to one field of the open document. A bound control writes through the document on
// every change the user makes, and shows the document's value again after every change it didn't
// make itself (undo, another control, the timeline) — its own writes are not fed back, so a drag is
// never pulled back to an older value. The control stays the same widget while the user drags; the
// end of a slider drag closes the undo step at once, so one drag is one step.
//
//     auto* padding = bindSlider(new SettingSlider("Padding", {0, 200}, pointsLabel, 0),
//                                bindField(document, &RecordingProject::canvas, &CanvasSettings::padding));

#include "editor/inspectors/support/DocumentBinding.h"

#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>

namespace pal {

class OptionTileGrid;
class SegmentedGlass;
class SettingSlider;
class SettingToggle;

// The link between one control and the document, owned by the control. `show` puts a value in the
// control without reporting it as the user's; `edit` is what the control calls for the user's
// changes.
class DocumentControlLink : public QObject {
    Q_OBJECT
public:
    DocumentControlLink(QObject* control, ProjectDocument& document, std::function<void()> refresh);

    ProjectDocument& document() const { return m_document; }
    // Runs a write of the control's own; the document changes it makes are not shown back.
    void write(const std::function<void()>& write);
    // The end of a continuous change (a drag): the undo step closes now.
    void endEditing();
    // Shows the document's value again (also done after every outside change).
    void refresh();

private:
    ProjectDocument& m_document;
    std::function<void()> m_refresh;
    bool m_writing = false;
};

// Links any control to a document binding: `show` receives the value now and after every outside
// change of it. Returns the link; call its write() through `edit` for the user's changes.
template <class T>
class BoundValue {
public:
    BoundValue(QObject* control, DocumentBinding<T> binding, std::function<void(const T&)> show)
        : m_binding(std::move(binding))
    {
        auto lastShown = std::make_shared<std::optional<T>>();
        auto refresh = [binding = m_binding, show = std::move(show), lastShown] {
            T value = binding.get();
            if (*lastShown == value)
                return;
            *lastShown = value;
            show(value);
        };
        m_lastShown = lastShown;
        m_link = new DocumentControlLink(control, m_binding.document(), std::move(refresh));
        m_link->refresh();
    }

    // A change the user made in the control.
    void edit(const T& value) const
    {
        m_link->write([&] { m_binding.set(value); });
        *m_lastShown = value;
    }
    void endEditing() const { m_link->endEditing(); }
    DocumentControlLink* link() const { return m_link; }
    const DocumentBinding<T>& binding() const { return m_binding; }

private:
    DocumentBinding<T> m_binding;
    std::shared_ptr<std::optional<T>> m_lastShown;
    DocumentControlLink* m_link;
};

// The kit's setting row over a number: each value of a drag is written, the drag's end is one undo
// step, and "Reset" only sets the value (the document's timer closes that step).
SettingSlider* bindSlider(SettingSlider* slider, DocumentBinding<double> binding);
// A switch row; its step closes on the document's timer.
SettingToggle* bindToggle(SettingToggle* toggle, DocumentBinding<bool> binding);
// A segmented choice over a field whose values the options carry.
SegmentedGlass* bindSegments(SegmentedGlass* segments, DocumentBinding<QVariant> binding);
// A tile grid over a field whose values the options carry; a null value marks no tile.
OptionTileGrid* bindTiles(OptionTileGrid* tiles, DocumentBinding<QVariant> binding);
// Shows the document's values again in every bound control inside `panel`: for a panel whose
// bindings read through something besides the document (a selection that changed).
void refreshBoundControls(QObject& panel);

} // namespace pal
