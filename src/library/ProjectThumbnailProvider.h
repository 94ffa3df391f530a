#pragma once
// Where project cards get their pictures. The screen asks on the main thread and never waits:
// the picture is made on workers and comes back through a future.

#include "library/ProjectSummary.h"

#include <QFuture>
#include <QImage>

#include <filesystem>
#include <optional>
#include <stop_token>

namespace pal {

struct ProjectThumbnailRequest {
    std::filesystem::path packageURL;
    std::optional<std::filesystem::path> thumbnailURL; // preferred: no media has to be opened
    std::optional<std::filesystem::path> screenURL;    // else the frame on screen at thumbnailTime
    double thumbnailTime = 0;
    Timestamp modifiedAt; // a saved project is another picture
    int maxPixelSize = 0; // the longer side wanted; 0 keeps the full size

    static ProjectThumbnailRequest forSummary(const ProjectSummary& summary, int maxPixelSize);
};

class ProjectThumbnailProvider {
public:
    virtual ~ProjectThumbnailProvider() = default;

    // Main thread. The picture when it is at hand without any work (kept in memory); else nothing.
    virtual std::optional<QImage> cachedThumbnail(const ProjectThumbnailRequest& request) = 0;

    // Main thread. Makes the picture on a worker; the future gives nothing when no picture can be
    // made (no files, unreadable files) or when the stop was requested before it was done.
    virtual QFuture<std::optional<QImage>> thumbnail(const ProjectThumbnailRequest& request, std::stop_token stop) = 0;
};

} // namespace pal
