#include "editor/inspectors/support/BoundControls.h"

#include "ui/controls/OptionPickers.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"

namespace pal {

DocumentControlLink::DocumentControlLink(QObject* control, ProjectDocument& document, std::function<void()> refresh)
    : QObject(control), m_document(document), m_refresh(std::move(refresh))
{
    connect(&document, &ProjectDocument::projectChanged, this, [this] {
        if (!m_writing)
            m_refresh();
    });
}

void DocumentControlLink::write(const std::function<void()>& write)
{
    m_writing = true;
    write();
    m_writing = false;
}

void DocumentControlLink::endEditing() { m_document.commitCheckpoint(); }

void DocumentControlLink::refresh() { m_refresh(); }

SettingSlider* bindSlider(SettingSlider* slider, DocumentBinding<double> binding)
{
    const BoundValue<double> bound(slider, std::move(binding), [slider](double value) { slider->setValue(value); });
    QObject::connect(slider, &SettingSlider::valueEdited, bound.link(), [bound](double value) { bound.edit(value); });
    QObject::connect(slider, &SettingSlider::dragEnded, bound.link(), [bound] { bound.endEditing(); });
    return slider;
}

SettingToggle* bindToggle(SettingToggle* toggle, DocumentBinding<bool> binding)
{
    const BoundValue<bool> bound(toggle, std::move(binding), [toggle](bool on) { toggle->setOn(on); });
    QObject::connect(toggle, &SettingToggle::isOnEdited, bound.link(), [bound](bool on) { bound.edit(on); });
    return toggle;
}

SegmentedGlass* bindSegments(SegmentedGlass* segments, DocumentBinding<QVariant> binding)
{
    const BoundValue<QVariant> bound(segments, std::move(binding),
                                     [segments](const QVariant& value) { segments->setSelection(value); });
    QObject::connect(segments, &SegmentedGlass::selectionEdited, bound.link(),
                     [bound](const QVariant& value) { bound.edit(value); });
    return segments;
}

OptionTileGrid* bindTiles(OptionTileGrid* tiles, DocumentBinding<QVariant> binding)
{
    const BoundValue<QVariant> bound(tiles, std::move(binding),
                                     [tiles](const QVariant& value) { tiles->setSelection(value); });
    QObject::connect(tiles, &OptionTileGrid::selectionEdited, bound.link(),
                     [bound](const QVariant& value) { bound.edit(value); });
    return tiles;
}

void refreshBoundControls(QObject& panel)
{
    for (DocumentControlLink* link : panel.findChildren<DocumentControlLink*>())
        link->refresh();
}

} // namespace pal
