#pragma once
// The content of recovery.json: what an unfinished recording asked for, so that it can be rebuilt
// into a project after a crash.

#include "project/CaptureSourceMetadata.h"
#include "project/IsoDate.h"
#include "project/Json.h"

#include <cstdint>
#include <optional>

namespace pal {

struct RecordingRecoveryManifest {
    Timestamp createdAt;
    std::int64_t frameRate = 0;
    std::optional<CaptureSourceMetadata> captureSource;
    bool requestedSystemAudio = false;
    bool requestedMicrophone = false;
    bool requestedCamera = false;
    bool embeddedScreenAudioEnabled = false; // system audio rides inside a cabled device's screen movie

    bool operator==(const RecordingRecoveryManifest&) const = default;
};

void readJson(const Json& j, RecordingRecoveryManifest& out);
Json writeJson(const RecordingRecoveryManifest& manifest);

} // namespace pal
