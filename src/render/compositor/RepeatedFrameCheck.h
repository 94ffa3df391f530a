#pragma once
// Whether a frame is drawn exactly as the one before it. A still screen recording gives a run of
// output frames with the same picture, cursor and zoom; a job that sees this can repeat the frame
// it made instead of drawing it again. The compositor draws from its inputs alone, so equal inputs
// give equal pixels.

#include "render/compositor/FrameInputs.h"

#include <QtGlobal>

#include <optional>
#include <vector>

namespace pal {

class RepeatedFrameCheck {
public:
    // Whether `inputs` are the last inputs given: every value equal and every picture the very same
    // one, unwritten since. A picture is known by its cache key, which changes whenever its pixels
    // are written, so no pixel is looked at and a picture that only looks the same is a change.
    // Remembers `inputs` for the next call, holding none of their pictures.
    bool repeatsLast(const FrameInputs& inputs);

private:
    struct Seen {
        FrameInputs values; // its pictures null, their places kept
        std::vector<qint64> pictures;

        bool operator==(const Seen&) const = default;
    };
    static Seen seen(const FrameInputs& inputs);

    std::optional<Seen> m_last;
};

} // namespace pal
