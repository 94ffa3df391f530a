#include "platform/capture/FrameTicker.h"

#include <cerrno>
#include <ctime>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace pal {

std::int64_t monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::expected<FrameTicker, std::string> FrameTicker::create(std::int64_t periodNs)
{
    if (periodNs <= 0)
        return std::unexpected(std::string("The frame period must be positive."));
    const int timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timer < 0)
        return std::unexpected(std::string("Couldn't create the frame timer."));
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(timer);
        return std::unexpected(std::string("Couldn't create the frame timer's wake-up."));
    }
    // The first deadline a nanosecond from now: already due when the thread first waits.
    const std::int64_t first = monotonicNanoseconds() + 1;
    FrameTicker ticker(timer, wake);
    itimerspec schedule{};
    schedule.it_value = {time_t(first / 1'000'000'000), long(first % 1'000'000'000)};
    schedule.it_interval = {time_t(periodNs / 1'000'000'000), long(periodNs % 1'000'000'000)};
    if (::timerfd_settime(timer, TFD_TIMER_ABSTIME, &schedule, nullptr) != 0)
        return std::unexpected(std::string("Couldn't start the frame timer."));
    return ticker;
}

FrameTicker::FrameTicker(FrameTicker&& other) noexcept
    : m_timer(std::exchange(other.m_timer, -1))
    , m_wake(std::exchange(other.m_wake, -1))
{
}

FrameTicker::~FrameTicker()
{
    if (m_timer >= 0)
        ::close(m_timer);
    if (m_wake >= 0)
        ::close(m_wake);
}

FrameTicker::Wake FrameTicker::wait(int watchedDescriptor)
{
    pollfd fds[3] = {{m_timer, POLLIN, 0}, {m_wake, POLLIN, 0}, {watchedDescriptor, POLLIN, 0}};
    const nfds_t count = watchedDescriptor >= 0 ? 3 : 2;
    while (::poll(fds, count, -1) < 0 && errno == EINTR) {
    }
    Wake wake;
    std::uint64_t value = 0;
    if ((fds[0].revents & POLLIN) && ::read(m_timer, &value, sizeof value) == sizeof value)
        wake.deadlinesPassed = std::int64_t(value);
    if ((fds[1].revents & POLLIN) && ::read(m_wake, &value, sizeof value) == sizeof value)
        wake.stopRequested = true;
    wake.watchedReadable = count == 3 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return wake;
}

void FrameTicker::requestStop()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
}

} // namespace pal
