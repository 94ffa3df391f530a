#include "recording/RecordingLifecycleState.h"

#include <sstream>

namespace pal {

std::string RecordingLifecycleState::description() const
{
    std::ostringstream out;
    std::visit(
        [&](const auto& state) {
            using Case = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<Case, Idle>)
                out << "idle";
            else if constexpr (std::is_same_v<Case, Preparing>)
                out << "preparing";
            else if constexpr (std::is_same_v<Case, Countdown>)
                out << "countdown(" << state.secondsRemaining << ")";
            else if constexpr (std::is_same_v<Case, Recording>)
                out << "recording(" << state.elapsed << ")";
            else if constexpr (std::is_same_v<Case, Paused>)
                out << "paused(" << state.elapsed << ")";
            else if constexpr (std::is_same_v<Case, Stopping>)
                out << "stopping";
            else if constexpr (std::is_same_v<Case, Finalizing>)
                out << "finalizing";
            else if constexpr (std::is_same_v<Case, Finished>) {
                out << "finished(" << state.projectURL.string();
                if (state.report) {
                    out << ", issues:";
                    for (const auto issue : state.report->issues)
                        out << ' ' << rawValue(issue);
                }
                out << ")";
            } else
                out << "failed(" << state.message << ")";
        },
        value);
    return out.str();
}

} // namespace pal
