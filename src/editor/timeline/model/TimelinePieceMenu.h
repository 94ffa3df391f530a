#pragma once
// The context menu of every timeline block: its vocabulary, what the block allows, the values and
// callbacks the block supplies, and the menu's content as plain entries that a platform menu shows.
// Nothing here edits anything; every entry reads a value or calls one of the block's callbacks.

#include "project/AudioTrack.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pal::timeline {

namespace TimelinePieceMenu {

enum class Kind { clipPiece, cameraPiece, keySoundPiece, audioClip, zoom, overlay };
inline constexpr std::array<Kind, 6> allKinds{Kind::clipPiece, Kind::cameraPiece, Kind::keySoundPiece,
                                              Kind::audioClip, Kind::zoom,        Kind::overlay};

// One item of the menu; the identity of the item within its section.
struct Command {
    enum class Type {
        speed,
        capturedVolume,
        volume,
        mute,
        hideCursor,
        zoomScale,
        splitAtPlayhead,
        removeCutBefore,
        removeCutAfter,
        resetTrim,
        duplicate,
        rippleDelete,
        deletePiece,
        deleteAllZooms,
        resetAllCutsAndTrims,
    };

    Type type = Type::speed;
    AudioTrackKind trackKind = AudioTrackKind::microphone; // only read for capturedVolume

    static Command captured(AudioTrackKind kind) { return {Type::capturedVolume, kind}; }
    bool operator==(const Command& other) const
    {
        return type == other.type && (type != Type::capturedVolume || trackKind == other.trackKind);
    }
};

// What the block is and what it allows; a command it cannot perform is left out of the menu.
struct Context {
    Kind kind = Kind::clipPiece;
    bool canSplitAtPlayhead = false;
    bool canRemoveCutBefore = false;
    bool canRemoveCutAfter = false;
    bool canResetTrim = false;
    bool canDelete = false;
    bool canDuplicate = false;
    std::vector<AudioTrackKind> mergedCapturedAudioKinds;
    bool hasOtherZooms = false;
    bool canResetAllCutsAndTrims = false;

    bool operator==(const Context&) const = default;
};

inline constexpr std::array<double, 7> speedPresets{0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 4.0};
inline constexpr std::array<double, 5> zoomLevelPresets{1.2, 1.5, 2.0, 2.5, 3.0};
inline constexpr std::array<double, 5> volumePresets{0.0, 0.25, 0.5, 0.75, 1.0};

// A speed preset is marked within this of the current speed, a volume preset likewise.
inline constexpr double speedMarkTolerance = 0.001;
inline constexpr double volumeMarkTolerance = 0.001;
inline constexpr double zoomScaleMarkTolerance = 0.05;

// The fill rules of the zoom lane's and the overlay rows' menus.
Context zoomContext(bool canDuplicate, bool hasOtherZooms);
Context overlayContext();

} // namespace TimelinePieceMenu

// The block's current values and callbacks. A callback the block's kind never shows is a no-op, a
// value it never reads a neutral one (inert() holds exactly those).
struct TimelinePieceMenuActions {
    double currentSpeed = 1.0;
    std::function<void(double)> setSpeed;
    std::optional<double> currentVolume;
    std::function<void(std::optional<double>)> setVolume;
    bool volumeInherits = true;
    bool isMuted = false;
    std::function<void(bool)> setMuted;
    bool hidesCursor = false;
    std::function<void(bool)> setHidesCursor;
    std::function<std::optional<double>(AudioTrackKind)> capturedVolume;
    std::function<void(AudioTrackKind, std::optional<double>)> setCapturedVolume;
    double currentZoomScale = 2.0;
    std::function<void(double)> setZoomScale;
    std::function<void()> splitAtPlayhead;
    std::function<void()> removeCutBefore;
    std::function<void()> removeCutAfter;
    std::function<void()> resetTrim;
    std::function<void()> duplicate;
    std::function<void()> rippleDelete;
    std::function<void()> deletePiece;
    std::function<void()> deleteAllZooms;
    std::function<void()> resetAllCutsAndTrims;

    static TimelinePieceMenuActions inert();
    // A zoom's menu: its scale and the zoom lane's four edits; everything else inert.
    static TimelinePieceMenuActions forZoom(double scale, std::function<void(double)> setZoomScale,
                                            std::function<void()> duplicate, std::function<void()> deletePiece,
                                            std::function<void()> deleteAllZooms);
    // An overlay's menu: the overlay rows' two edits; everything else inert.
    static TimelinePieceMenuActions forOverlay(std::function<void()> duplicate, std::function<void()> deletePiece);
};

// One line of the built menu. A markable item acts only when it becomes marked: choosing one that is
// already marked does nothing. A toggle switches to the other state.
struct PieceMenuEntry {
    enum class Style { button, toggle, markable, submenu, divider };

    Style style = Style::button;
    std::string title;
    bool marked = false; // markable: the check mark; toggle: its state
    std::vector<PieceMenuEntry> entries; // submenu items
    std::function<void()> choose;        // empty for dividers, submenus and marked items

    bool isChoosable() const { return bool(choose); }
};

class TimelinePieceMenuContent {
public:
    TimelinePieceMenuContent(TimelinePieceMenu::Context context, TimelinePieceMenuActions actions);

    const TimelinePieceMenu::Context& context() const { return m_context; }
    const TimelinePieceMenuActions& actions() const { return m_actions; }

    // The commands of the context's kind that it enables, in sections; empty sections left out.
    std::vector<std::vector<TimelinePieceMenu::Command>> sections() const;
    // The menu's lines: the sections' items with a divider before every section after the first.
    std::vector<PieceMenuEntry> entries() const;

    static std::string title(const TimelinePieceMenu::Command& command, TimelinePieceMenu::Kind kind);

private:
    PieceMenuEntry entry(const TimelinePieceMenu::Command& command) const;

    TimelinePieceMenu::Context m_context;
    TimelinePieceMenuActions m_actions;
};

} // namespace pal::timeline
