#pragma once
// The presenting thread of the composition player. Not for use outside the player.

#include "platform/media/detail/CompositionPlayerShared.h"
#include "platform/media/detail/PictureScaler.h"

#include <vector>

namespace pal::compositionplayer {

// The presenting thread: converts queued pictures to the consumers' size and hands each over when
// it is due, dropping those that come too late.
class Presenting {
public:
    Presenting(std::shared_ptr<Shared> shared, std::shared_ptr<MediaClock> clock, GuiCalls gui)
        : m_shared(std::move(shared)), m_clock(std::move(clock)), m_gui(std::move(gui))
    {
    }

    void run();

private:
    QImage convert(const QueuedPicture& picture, QSize box);
    // Hands the picture over; returns what to tell the GUI thread.
    std::vector<std::function<void()>> publishLocked(QueuedPicture picture, QImage image, QSize box);

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<MediaClock> m_clock;
    GuiCalls m_gui;
    media_detail::PictureScaler m_scaler;

    // The picture on screen, kept to convert it again when the consumers' size changes.
    std::optional<QueuedPicture> m_current;
    // The size pictures were last converted to, and the one the scaler's pictures were made ready for.
    QSize m_convertedSize;
    QSize m_preparedSize;
    QSize m_currentBox;
    std::uint64_t m_serial = 0;
};

} // namespace pal::compositionplayer
