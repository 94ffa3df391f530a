#pragma once
// What opens when a recording has finished.

#include "project/EnumRawValue.h"

namespace pal {

enum class PostRecordingDestination {
    quickExport, // stay on the recorder and offer the quick-export panel
    editor,      // open the new project in the editor
};

template <>
struct EnumRawValues<PostRecordingDestination> {
    static constexpr std::array<std::string_view, 2> values{"quickExport", "editor"};
};

} // namespace pal
