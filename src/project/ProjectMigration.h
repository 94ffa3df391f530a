#pragma once
// The only way project.json is read: the format version is checked before anything else.

#include "project/Json.h"

#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

namespace pal {

struct RecordingProject;
struct JsonError;

class ProjectMigration {
public:
    struct VersionProbe {
        std::int64_t schemaVersion = 0;
    };

    struct MigrationError {
        std::int64_t unsupportedSchemaVersion = 0;
        bool operator==(const MigrationError&) const = default;
    };

    // Either the version was refused, or the text is not a valid project.
    struct DecodeError {
        std::variant<MigrationError, std::string> cause; // the coder's own words in the second case
        std::string description() const;
    };

    // A project with more pieces than `pieceLimit` on one of its tracks is refused while it is read,
    // before the rest of it takes memory.
    static std::expected<RecordingProject, DecodeError> decode(
        std::string_view bytes, std::size_t pieceLimit = std::numeric_limits<std::size_t>::max());
};

} // namespace pal
