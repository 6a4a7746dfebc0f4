// CPumpGate: decides whether a long loop's message pump is due. Looking for messages is
// a round trip to the window system (under Wine a server request that also gives up the
// processor), so a loop that pumps per folder entry, file or buffer would spend more time
// asking than working; a clock read that costs nothing decides instead.
#pragma once
#include <cstdint>

class CPumpGate {
public:
    explicit CPumpGate(uint64_t intervalMs) : m_nInterval(intervalMs) {}

    // True on the first call and whenever at least the interval has passed since the last
    // call that returned true. A clock that goes back (another clock source, a test) makes
    // the pump due rather than silent for a long time.
    bool Due(uint64_t nowMs)
    {
        if (m_bLooked && nowMs >= m_nLast && nowMs - m_nLast < m_nInterval) return false;
        m_bLooked = true;
        m_nLast = nowMs;
        return true;
    }

    uint64_t Interval() const { return m_nInterval; }

private:
    uint64_t m_nInterval;
    uint64_t m_nLast = 0;
    bool m_bLooked = false;
};
