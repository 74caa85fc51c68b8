#pragma once

// Smoothing: the one-pole stages that the tone sliders of several effects set.

#include <cstddef>
#include <limits>

// One-pole smoothing stages in series, y = y + (x - y) / T or
// y = y + (x - y) * k, each stage smoothing the one before, that skip their
// steps while they are at rest. Through a pause the stages decay until their
// steps round to nothing and then keep tiny values for good, and every step
// on such numbers is slow. A step is a pure function of its operands: once a
// step with an input of 0 (of either sign) has left every stage, nonzero, as
// it was, another one with the same values and the same T (or k) does so
// again, and such steps are skipped.
template <size_t STAGES>
class CRestingSmoother {
public:
    // Every stage at dStart: silence, unless the effect starts elsewhere.
    void Reset(double dStart = 0.0)
    {
        for (size_t k = 0; k < STAGES; ++k) {
            m_aValue[k] = dStart;
            m_aRest[k] = NOT_RESTING;
        }
    }

    // The last stage.
    double Value() const { return m_aValue[STAGES - 1]; }
    double Stage(size_t k) const { return m_aValue[k]; }

    double StepDivided(double x, double dDivisor)
    {
        return Step(x, dDivisor, [dDivisor](double dIn, double y) { return y + (dIn - y) / dDivisor; });
    }

    double StepScaled(double x, double dFactor)
    {
        return Step(x, dFactor, [dFactor](double dIn, double y) { return y + (dIn - y) * dFactor; });
    }

private:
    // NaN: equal to no value, so nothing is skipped until the stages have rested.
    static constexpr double NOT_RESTING = std::numeric_limits<double>::quiet_NaN();

    template <typename TStep>
    double Step(double x, double dFactor, TStep step)
    {
        if (x == 0.0 && dFactor == m_dRestFactor && IsAtRest()) [[unlikely]]
            return Value();
        double aBefore[STAGES];
        double dIn = x;
        for (size_t k = 0; k < STAGES; ++k) {
            aBefore[k] = m_aValue[k];
            m_aValue[k] = step(dIn, m_aValue[k]);
            dIn = m_aValue[k];
        }
        if (x == 0.0) [[unlikely]]
            Remember(aBefore, dFactor);
        return Value();
    }

    bool IsAtRest() const
    {
        for (size_t k = 0; k < STAGES; ++k)
            if (m_aValue[k] != m_aRest[k])
                return false;
        return true;
    }

    // Zeros are left out: 0 and -0 compare equal but are not the same
    // operand, and a step from zeros is quick anyway.
    void Remember(const double (&aBefore)[STAGES], double dFactor)
    {
        for (size_t k = 0; k < STAGES; ++k)
            if (m_aValue[k] != aBefore[k] || m_aValue[k] == 0.0)
                return;
        for (size_t k = 0; k < STAGES; ++k)
            m_aRest[k] = m_aValue[k];
        m_dRestFactor = dFactor;
    }

    double m_aValue[STAGES] = {};
    double m_aRest[STAGES] = {};
    double m_dRestFactor = NOT_RESTING;
};
