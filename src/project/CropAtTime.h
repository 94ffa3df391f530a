#pragma once
// The crop in force at a timeline time: each piece's own, gliding from one to the next over
// 0.4 s around a cut between touching pieces.

#include "project/CropRegion.h"
#include "project/TimelineMapper.h"
#include "project/Uuid.h"

#include <functional>
#include <optional>
#include <span>

namespace pal {

// Asked with a run's segmentID, or with no id for a gap, the run of an empty piece list and when
// there are no runs; answers the piece's crop or the project's.
using CropForPiece = std::function<CropRegion(const std::optional<Uuid>&)>;

// Always clamped with the default minimum size.
CropRegion effectiveCrop(std::span<const TimelineMapper::Run> runs, double t, const CropForPiece& crop);

} // namespace pal
