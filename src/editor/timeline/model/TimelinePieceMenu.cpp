#include "editor/timeline/model/TimelinePieceMenu.h"

#include "editor/timeline/model/TimelineLabels.h"

#include <cmath>

namespace pal::timeline {

using TimelinePieceMenu::Command;
using TimelinePieceMenu::Kind;
using Type = Command::Type;

namespace TimelinePieceMenu {

Context zoomContext(bool canDuplicate, bool hasOtherZooms)
{
    Context context;
    context.kind = Kind::zoom;
    context.canDelete = true;
    context.canDuplicate = canDuplicate;
    context.hasOtherZooms = hasOtherZooms;
    return context;
}

Context overlayContext()
{
    Context context;
    context.kind = Kind::overlay;
    context.canDelete = true;
    context.canDuplicate = true;
    return context;
}

} // namespace TimelinePieceMenu

TimelinePieceMenuActions TimelinePieceMenuActions::inert()
{
    TimelinePieceMenuActions a;
    a.setSpeed = [](double) {};
    a.setVolume = [](std::optional<double>) {};
    a.setMuted = [](bool) {};
    a.setHidesCursor = [](bool) {};
    a.capturedVolume = [](AudioTrackKind) { return std::optional<double>(); };
    a.setCapturedVolume = [](AudioTrackKind, std::optional<double>) {};
    a.setZoomScale = [](double) {};
    for (auto* command : {&a.splitAtPlayhead, &a.removeCutBefore, &a.removeCutAfter, &a.resetTrim, &a.duplicate,
                          &a.rippleDelete, &a.deletePiece, &a.deleteAllZooms, &a.resetAllCutsAndTrims})
        *command = [] {};
    return a;
}

TimelinePieceMenuActions TimelinePieceMenuActions::forZoom(double scale, std::function<void(double)> setZoomScale,
                                                           std::function<void()> duplicate,
                                                           std::function<void()> deletePiece,
                                                           std::function<void()> deleteAllZooms)
{
    TimelinePieceMenuActions a = inert();
    a.currentZoomScale = scale;
    a.setZoomScale = std::move(setZoomScale);
    a.duplicate = std::move(duplicate);
    a.deletePiece = std::move(deletePiece);
    a.deleteAllZooms = std::move(deleteAllZooms);
    return a;
}

TimelinePieceMenuActions TimelinePieceMenuActions::forOverlay(std::function<void()> duplicate,
                                                              std::function<void()> deletePiece)
{
    TimelinePieceMenuActions a = inert();
    a.duplicate = std::move(duplicate);
    a.deletePiece = std::move(deletePiece);
    return a;
}

TimelinePieceMenuContent::TimelinePieceMenuContent(TimelinePieceMenu::Context context, TimelinePieceMenuActions actions)
    : m_context(std::move(context))
    , m_actions(std::move(actions))
{
}

std::vector<std::vector<Command>> TimelinePieceMenuContent::sections() const
{
    const auto& c = m_context;
    std::vector<Command> edit;
    if (c.canSplitAtPlayhead)
        edit.push_back({Type::splitAtPlayhead});
    if (c.canRemoveCutBefore)
        edit.push_back({Type::removeCutBefore});
    if (c.canRemoveCutAfter)
        edit.push_back({Type::removeCutAfter});
    if (c.canResetTrim)
        edit.push_back({Type::resetTrim});
    std::vector<Command> resetAll;
    if (c.canResetAllCutsAndTrims)
        resetAll.push_back({Type::resetAllCutsAndTrims});
    std::vector<Command> deletion;
    if (c.canDelete)
        deletion.push_back({Type::deletePiece});

    std::vector<std::vector<Command>> sections;
    switch (c.kind) {
    case Kind::clipPiece: {
        std::vector<Command> first{{Type::speed}};
        for (const AudioTrackKind kind : c.mergedCapturedAudioKinds)
            first.push_back(Command::captured(kind));
        first.push_back({Type::hideCursor});
        std::vector<Command> deletes;
        if (c.canDelete)
            deletes = {{Type::rippleDelete}, {Type::deletePiece}};
        sections = {first, edit, deletes, resetAll};
        break;
    }
    case Kind::cameraPiece:
        sections = {{{Type::speed}}, edit, deletion, resetAll};
        break;
    case Kind::keySoundPiece:
    case Kind::audioClip:
        sections = {{{Type::volume}, {Type::mute}}, edit, deletion, resetAll};
        break;
    case Kind::zoom: {
        std::vector<Command> duplicate;
        if (c.canDuplicate)
            duplicate.push_back({Type::duplicate});
        std::vector<Command> deletes = deletion;
        if (c.hasOtherZooms)
            deletes.push_back({Type::deleteAllZooms});
        sections = {{{Type::zoomScale}}, duplicate, deletes};
        break;
    }
    case Kind::overlay: {
        std::vector<Command> duplicate;
        if (c.canDuplicate)
            duplicate.push_back({Type::duplicate});
        sections = {duplicate, deletion};
        break;
    }
    }
    std::erase_if(sections, [](const std::vector<Command>& s) { return s.empty(); });
    return sections;
}

std::string TimelinePieceMenuContent::title(const Command& command, Kind kind)
{
    switch (command.type) {
    case Type::speed:
        return "Speed";
    case Type::capturedVolume:
        switch (command.trackKind) {
        case AudioTrackKind::microphone:
            return "Microphone Volume";
        case AudioTrackKind::system:
            return "System Audio Volume";
        case AudioTrackKind::device:
            return "Device Audio Volume";
        case AudioTrackKind::imported:
        case AudioTrackKind::library:
            return "Volume";
        }
        return "Volume";
    case Type::volume:
        return "Volume";
    case Type::mute:
        return "Mute";
    case Type::hideCursor:
        return "Hide Mouse Cursor";
    case Type::zoomScale:
        return "Zoom Level";
    case Type::splitAtPlayhead:
        return "Split at Playhead";
    case Type::removeCutBefore:
        return "Merge with Previous";
    case Type::removeCutAfter:
        return "Merge with Next";
    case Type::resetTrim:
        return "Reset Trim";
    case Type::duplicate:
        return "Duplicate";
    case Type::rippleDelete:
        return "Ripple Delete";
    case Type::deletePiece:
        switch (kind) {
        case Kind::clipPiece:
            return "Delete, Leave Gap";
        case Kind::zoom:
            return "Delete Zoom";
        case Kind::overlay:
            return "Delete Overlay";
        case Kind::cameraPiece:
        case Kind::keySoundPiece:
        case Kind::audioClip:
            return "Delete This Piece";
        }
        return "Delete This Piece";
    case Type::deleteAllZooms:
        return "Delete All Zooms";
    case Type::resetAllCutsAndTrims:
        return "Reset All Cuts & Trims";
    }
    return {};
}

namespace {

PieceMenuEntry divider()
{
    return {PieceMenuEntry::Style::divider, {}, false, {}, {}};
}

// Acts only when it becomes marked.
PieceMenuEntry markable(std::string title, bool marked, std::function<void()> act)
{
    PieceMenuEntry e{PieceMenuEntry::Style::markable, std::move(title), marked, {}, {}};
    if (!marked && act)
        e.choose = std::move(act);
    return e;
}

PieceMenuEntry button(std::string title, const std::function<void()>& act)
{
    PieceMenuEntry e{PieceMenuEntry::Style::button, std::move(title), false, {}, {}};
    if (act)
        e.choose = act;
    return e;
}

PieceMenuEntry toggle(std::string title, bool on, const std::function<void(bool)>& set)
{
    PieceMenuEntry e{PieceMenuEntry::Style::toggle, std::move(title), on, {}, {}};
    if (set)
        e.choose = [set, on] { set(!on); };
    return e;
}

bool within(std::optional<double> value, double preset, double tolerance)
{
    return value && std::abs(*value - preset) < tolerance;
}

} // namespace

PieceMenuEntry TimelinePieceMenuContent::entry(const Command& command) const
{
    const auto& a = m_actions;
    const std::string name = title(command, m_context.kind);
    PieceMenuEntry submenu{PieceMenuEntry::Style::submenu, name, false, {}, {}};
    switch (command.type) {
    case Type::speed:
        for (const double preset : TimelinePieceMenu::speedPresets) {
            const auto set = a.setSpeed;
            submenu.entries.push_back(
                markable(speedLabel(preset), within(a.currentSpeed, preset, TimelinePieceMenu::speedMarkTolerance),
                         set ? std::function<void()>([set, preset] { set(preset); }) : nullptr));
        }
        return submenu;
    case Type::capturedVolume: {
        const AudioTrackKind kind = command.trackKind;
        const std::optional<double> current = a.capturedVolume ? a.capturedVolume(kind) : std::nullopt;
        const auto set = a.setCapturedVolume;
        for (const double preset : TimelinePieceMenu::volumePresets)
            submenu.entries.push_back(
                markable(percentLabel(preset), within(current, preset, TimelinePieceMenu::volumeMarkTolerance),
                         set ? std::function<void()>([set, kind, preset] { set(kind, preset); }) : nullptr));
        submenu.entries.push_back(divider());
        submenu.entries.push_back(
            markable("Use Full Volume", !current,
                     set ? std::function<void()>([set, kind] { set(kind, std::nullopt); }) : nullptr));
        return submenu;
    }
    case Type::volume: {
        const auto set = a.setVolume;
        for (const double preset : TimelinePieceMenu::volumePresets)
            submenu.entries.push_back(
                markable(percentLabel(preset), within(a.currentVolume, preset, TimelinePieceMenu::volumeMarkTolerance),
                         set ? std::function<void()>([set, preset] { set(preset); }) : nullptr));
        if (a.volumeInherits) {
            submenu.entries.push_back(divider());
            submenu.entries.push_back(markable("Use Default", !a.currentVolume,
                                               set ? std::function<void()>([set] { set(std::nullopt); }) : nullptr));
        }
        return submenu;
    }
    case Type::mute:
        return toggle(name, a.isMuted, a.setMuted);
    case Type::hideCursor:
        return toggle(name, a.hidesCursor, a.setHidesCursor);
    case Type::zoomScale:
        for (const double preset : TimelinePieceMenu::zoomLevelPresets) {
            const auto set = a.setZoomScale;
            submenu.entries.push_back(markable(
                zoomScaleLabel(preset), within(a.currentZoomScale, preset, TimelinePieceMenu::zoomScaleMarkTolerance),
                set ? std::function<void()>([set, preset] { set(preset); }) : nullptr));
        }
        return submenu;
    case Type::splitAtPlayhead:
        return button(name, a.splitAtPlayhead);
    case Type::removeCutBefore:
        return button(name, a.removeCutBefore);
    case Type::removeCutAfter:
        return button(name, a.removeCutAfter);
    case Type::resetTrim:
        return button(name, a.resetTrim);
    case Type::duplicate:
        return button(name, a.duplicate);
    case Type::rippleDelete:
        return button(name, a.rippleDelete);
    case Type::deletePiece:
        return button(name, a.deletePiece);
    case Type::deleteAllZooms:
        return button(name, a.deleteAllZooms);
    case Type::resetAllCutsAndTrims:
        return button(name, a.resetAllCutsAndTrims);
    }
    return button(name, nullptr);
}

std::vector<PieceMenuEntry> TimelinePieceMenuContent::entries() const
{
    std::vector<PieceMenuEntry> out;
    bool first = true;
    for (const auto& section : sections()) {
        if (!first)
            out.push_back(divider());
        first = false;
        for (const auto& command : section)
            out.push_back(entry(command));
    }
    return out;
}

} // namespace pal::timeline
