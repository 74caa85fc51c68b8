// The effects whose slider sets the length of a ring: the chorus's depth and
// the exciter's colour. A knob turned while the sound runs may leave the
// write position beyond a shortened ring's end, which wraps at the next step.

#include "effects/Chorus.h"
#include "effects/Exciter.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kilnmoor::test;

TEST(RingLengthKnob, TurningItKeepsASettledConstantSteady)
{
    // Once a constant has settled every slot of the longest ring holds the
    // same value, so any length reads that value wherever the position stood.
    struct Case {
        const char* pszName;
        std::unique_ptr<CEffect> (*pfnCreate)();
        int aLevels[3];      // slider heights while the constant settles
        size_t nKnob;        // the slider that sets the ring's length
        int aTurns[4];       // its heights after each turn
        size_t nSettle, nRun; // frames to settle, and after each turn
    };
    const Case aCases[] = {
        {"chorus", [] { return std::unique_ptr<CEffect>(new CChorus); }, {100, 100, 100}, 0, {0, 37, 100, 20}, 1500,
         700},
        {"exciter", [] { return std::unique_ptr<CEffect>(new CExciter); }, {0, 0, 100}, 1, {100, 37, 0, 100}, 2000,
         300},
    };
    for (const Case& c : aCases) {
        for (const int32_t nChannels : {1, 2}) {
            const std::unique_ptr<CEffect> pEffect = c.pfnCreate();
            int aLevels[3] = {c.aLevels[0], c.aLevels[1], c.aLevels[2]};
            SetLevels(*pEffect, aLevels[0], aLevels[1], aLevels[2]);
            StartStream(*pEffect, nChannels);
            // The left channel (and a mono one) holds -16384, the right one 16384.
            int32_t aSettled[2] = {};
            const auto runOn = [&](size_t nFrames, bool bSettling) {
                bool bSteady = true;
                for (size_t i = 0; i < nFrames * static_cast<size_t>(nChannels); ++i) {
                    const size_t nChannel = nChannels == 1 ? 0 : i % 2;
                    const int32_t nOut = StepStream(*pEffect, nChannel == 0 ? -16384 : 16384);
                    if (bSettling)
                        aSettled[nChannel] = nOut;
                    else
                        bSteady = bSteady && nOut == aSettled[nChannel];
                }
                return bSteady;
            };
            runOn(c.nSettle, true);
            for (const int nTurn : c.aTurns) {
                aLevels[c.nKnob] = nTurn;
                SetLevels(*pEffect, aLevels[0], aLevels[1], aLevels[2]);
                pEffect->Update();
                EXPECT_TRUE(runOn(c.nRun, false)) << c.pszName << ", " << nChannels << " channels, " << nTurn;
            }
        }
    }
    // The chorus reads back the constants themselves.
    CChorus chorus;
    SetLevels(chorus, 100, 100, 100);
    const std::vector<int32_t> out =
        Drive(chorus, Interleave(std::vector<int32_t>(1500, -16384), std::vector<int32_t>(1500, 16384)), 2);
    EXPECT_EQ(out[out.size() - 2], -16384);
    EXPECT_EQ(out.back(), 16384);
}
