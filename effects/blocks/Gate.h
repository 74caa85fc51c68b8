#pragma once

// The gate: the soft gate with which the compressor and the noise cut hold
// quiet passages down.

#include <cstdint>

// A soft gate: a counter climbs by one on every quiet sample, up to 20000,
// and falls by 39 on every loud one while it is above 40. Past 500 the gate
// closes gradually, turning the signal down by 500 / count: to a fortieth at
// most.
class CSoftGate {
public:
    void Reset() { m_nCount = 0; }

    void Step(bool bQuiet)
    {
        if (bQuiet) {
            if (m_nCount < MAX_COUNT)
                ++m_nCount;
        } else if (m_nCount > LOUD_FLOOR) {
            m_nCount -= LOUD_STEP;
        }
    }

    bool IsClosing() const { return m_nCount > OPEN_COUNT; }
    double Gain() const { return 500.0 / m_nCount; }

private:
    static constexpr int32_t MAX_COUNT = 20000;
    static constexpr int32_t OPEN_COUNT = 500;
    static constexpr int32_t LOUD_STEP = 39;
    static constexpr int32_t LOUD_FLOOR = 40;

    int32_t m_nCount = 0;
};
