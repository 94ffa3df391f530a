#pragma once
// Recorded pointer events for tests: a move sample or a left click at a time and place.

#include "project/CursorEvent.h"

namespace pal::testing {

inline CursorEvent move(double t, double x, double y, CursorType type = CursorType::arrow)
{
    return {t, x, y, type, CursorEventKind::move};
}

inline CursorEvent click(double t, double x, double y)
{
    return {t, x, y, CursorType::arrow, CursorEventKind::leftClick};
}

} // namespace pal::testing
