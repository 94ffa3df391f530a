#pragma once
// The Shortcuts and Typing rows as pure functions: which key presses get a badge and where, hiding
// one label or every press with the same label; which typing suggestions are pending, their blocks,
// and applying a speed to them or dismissing one. Also the reset of every cut and trim, which the
// piece rows offer. Edits return the project to write; one that does not apply returns nothing.

#include "editor/timeline/model/TimelineGeometry.h"
#include "project/KeyboardEvent.h"
#include "project/RecordingProject.h"
#include "project/TimelineMapper.h"
#include "project/TypingSuggestion.h"
#include "project/Uuid.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pal::timeline {

namespace shortcutrow {

// The presses the row shows, in recorded order: all of them with single keys shown, else only those
// with a modifier.
std::vector<KeyboardEvent> shownEvents(std::span<const KeyboardEvent> events, bool showsSingleKeys);

struct Badge {
    Uuid id;
    std::string signature; // what hiding by label stores: modifier symbols then the key ("⇧⌘4")
    std::string text;      // what the badge and its menu say: the modifiers as this desktop names them ("Shift+Super+4")
    double x = 0;          // the press's time on the strip
    bool hiddenByID = false;

    bool operator==(const Badge&) const = default;
};
// The shown presses that the timeline still holds (none for a press cut away or trimmed off).
std::vector<Badge> badges(std::span<const KeyboardEvent> events, const KeyboardOverlaySettings& settings,
                          const TimelineMapper& screenMapper, const TimelineGeometry& geometry);

// Hides the one press's label, or shows it again.
RecordingProject togglingLabel(const RecordingProject& project, const Uuid& eventID);
// Hides the label of every press that carries it.
RecordingProject hidingAll(const RecordingProject& project, const std::string& label);

} // namespace shortcutrow

namespace typingrow {

inline constexpr double minimumBlockWidth = 8;
inline constexpr double labelledBlockWidth = 66; // narrower blocks show only the symbol
inline constexpr double selectionTolerance = 0.001;
inline constexpr double defaultSpeed = 2.0;

// Suggestions not dismissed, by start then end.
std::vector<TypingSuggestion> pending(const RecordingProject& project);

struct Block {
    Uuid suggestionID;
    double start = 0; // timeline seconds of the stretch
    double end = 0;
    double x = 0;
    double width = 0; // at least minimumBlockWidth
    bool showsLabel = false;

    bool operator==(const Block&) const = default;
};
// One block per stretch of the timeline that shows a pending suggestion.
std::vector<Block> blocks(std::span<const TypingSuggestion> pending, const TimelineMapper& screenMapper,
                          const TimelineGeometry& geometry);

// Whether the block is the one clicked: the same suggestion, and its start within 0.001 s.
bool isSelected(const Block& block, const std::optional<Uuid>& selectedID, const std::optional<double>& selectedStart);

// The Clip pieces over the suggestions played at the factor (1...4), and the suggestions removed;
// nothing for an empty list.
std::optional<RecordingProject> applyingSpeed(const RecordingProject& project, std::span<const TypingSuggestion> suggestions,
                                              double factor);
// Marks the suggestion dismissed; nothing when it is gone.
std::optional<RecordingProject> dismissing(const RecordingProject& project, const Uuid& id);

} // namespace typingrow

// Every clip, camera and key-sound piece and the pieces of audio tracks on source time dropped, and
// the trim widened to the whole recording when its length is known (finite, above 0).
RecordingProject resettingAllCutsAndTrims(const RecordingProject& project, double recordingDuration);

} // namespace pal::timeline
