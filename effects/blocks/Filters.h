#pragma once

// Filter state and sections: state that has rung down put to exact zeros,
// and a second-order section over three-slot rings.

#include "effects/blocks/Rings.h"
#include "effects/blocks/Samples.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Filter state that has rung down below dBound in every value is put to exact
// zeros. Through a pause a stable filter's state shrinks into numbers so
// small that every step on them is slow, and may never reach zero; each
// effect that snaps says beside its bound why nothing it snaps can reach its
// output. The state is doubles, filter sections that say whether they are
// below a bound, or arrays of either.
template <typename T, size_t N>
bool AllBelow(const T (&aState)[N], double dBound)
{
    for (const T& state : aState) {
        if constexpr (std::is_array_v<T>) {
            if (!AllBelow(state, dBound))
                return false;
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!(std::fabs(state) < dBound))
                return false;
        } else if (!state.IsBelow(dBound)) {
            return false;
        }
    }
    return true;
}

template <typename T, size_t N>
void SnapToZero(T (&aState)[N], double dBound)
{
    if (AllBelow(aState, dBound))
        SetToZero(aState);
}

// A second-order section with a unit leading coefficient, in the form
//   y[n] = x[n] + (((x[n-1] b1 + y[n-1] a1) + x[n-2] b2) + y[n-2] a2)
// summed in that order. The last three inputs and outputs sit in three-slot
// rings (CThreeSlots) whose position the caller moves by the frame rule and
// shares among its sections.
struct CBiquadCoefficients {
    double dFeedforward1; // b1
    double dFeedback1;    // a1
    double dFeedforward2; // b2
    double dFeedback2;    // a2
};

class CBiquad {
public:
    static constexpr int32_t SLOTS = CThreeSlots::SLOTS;

    void Reset()
    {
        SetToZero(m_aIn);
        SetToZero(m_aOut);
    }

    // The section's output for input x at slot i.
    double Step(double x, int32_t i, const CBiquadCoefficients& k)
    {
        const int32_t i1 = CThreeSlots::PREVIOUS[i];
        const int32_t i2 = CThreeSlots::BEFORE_PREVIOUS[i];
        m_aIn[i] = x;
        double t = m_aIn[i1] * k.dFeedforward1;
        t = t + m_aOut[i1] * k.dFeedback1;
        t = t + m_aIn[i2] * k.dFeedforward2;
        t = t + m_aOut[i2] * k.dFeedback2;
        const double y = x + t;
        m_aOut[i] = y;
        return y;
    }

    bool IsBelow(double dBound) const { return AllBelow(m_aIn, dBound) && AllBelow(m_aOut, dBound); }

private:
    double m_aIn[SLOTS] = {};
    double m_aOut[SLOTS] = {};
};
