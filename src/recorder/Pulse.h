#pragma once
// The slow breathing of the recording marks: a level that swings from 0 to 1 and back with an
// ease-in-out curve, 1.15 s each way, for as long as it runs.

class QVariantAnimation;
class QWidget;

namespace pal {

// Repaints `target` on each step; not started.
QVariantAnimation* makePulseAnimation(QWidget* target);
// The pulse's level, 0…1.
double pulseLevel(const QVariantAnimation& pulse);

} // namespace pal
