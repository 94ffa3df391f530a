#pragma once
// The items of the main window's navigation rail, in the rail's order.

namespace pal {

enum class RailDestination { editor, record, projects, settings };

} // namespace pal
