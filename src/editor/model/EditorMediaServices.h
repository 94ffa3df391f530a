#pragma once
// What the editor's view model asks of the media layer: players, the length of the screen
// recording, and the edited compositions its players play. The work runs away from the GUI thread;
// each answer comes back on it. Tests put fakes in its place.

#include "editor/model/TimelineCompositionBuilder.h"
#include "platform/media/CompositionPlayer.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaProbe.h"
#include "project/TimelineMapper.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace pal {

struct TimelineItemRequest {
    std::filesystem::path url;
    TimelineMapper mapper;
    std::optional<double> timelineDuration;
    bool isCamera = false;
};

class EditorMediaServices {
public:
    using DurationResult = std::expected<double, MediaError>;
    using ItemResult = std::expected<std::shared_ptr<const EditedComposition>, TimelineCompositionError>;

    virtual ~EditorMediaServices() = default;

    // Shared: a view may hold a player after the model let go of it; the last owner may let go on
    // any thread.
    virtual std::shared_ptr<CompositionPlayer> makePlayer() = 0;
    // Seconds of the file; an unreadable file or one whose length isn't a finite number fails.
    virtual void loadDuration(const std::filesystem::path& url, std::function<void(DurationResult)> done) = 0;
    // How far the file's pictures really go (see readableVideoExtent); none when that can't be read.
    virtual void loadVideoExtent(const std::filesystem::path& url,
                                 std::function<void(std::optional<ReadableVideoExtent>)> done) = 0;
    // A stop ends the build at its next check with a cancelled error.
    virtual void buildTimelineItem(TimelineItemRequest request, std::stop_token stop,
                                   std::function<void(ItemResult)> done) = 0;
};

// The media layer's players and readers, on the thread pool; answers run on the main thread.
std::unique_ptr<EditorMediaServices> makeEditorMediaServices(std::shared_ptr<MediaClock> clock = steadyMediaClock());

} // namespace pal
