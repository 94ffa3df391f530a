#pragma once
// The one place where the editor's parts are registered with the screen.

#include "editor/context/EditorPlugIns.h"

namespace pal {

// The parts the program has: each registers one line in EditorPlugInRegistry.cpp.
EditorPlugIns editorPlugIns();

} // namespace pal
