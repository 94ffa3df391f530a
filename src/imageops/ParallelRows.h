#pragma once
// A small parallel-for over row ranges for the image operations. The calling thread takes part
// in the work, so a call made from a worker (or while the pool is busy with other calls) always
// finishes; the pool only adds helpers. Small jobs run on the calling thread alone.

#include <functional>

namespace pal::imageops {

// How many threads one operation may use, the caller included; at most the cores this process may
// run on.
int threadLimit();
// Sets the limit, clamped to 1...those cores; 0 restores the default (all of them).
void setThreadLimit(int threads);

// While it lives, the operations called on this thread run on it alone, whatever the limit: for a
// thread that is one of a pool already keeping every core busy (an export's drawing workers), where
// helpers would only take cores from the others and add hand-overs.
class SerialOnThisThread {
public:
    SerialOnThisThread();
    ~SerialOnThisThread();
    SerialOnThisThread(const SerialOnThisThread&) = delete;
    SerialOnThisThread& operator=(const SerialOnThisThread&) = delete;

private:
    bool m_wasSerial;
};

// Calls body(begin, end) over disjoint ranges covering [0, count). workPerItem is a rough cost of
// one item (for example pixels per row); ranges are never cut below what is worth a thread.
void parallelFor(int count, double workPerItem, const std::function<void(int begin, int end)>& body);

} // namespace pal::imageops
