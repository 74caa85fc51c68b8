#include "effects/Exciter.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kilnmoor::test;

TEST(Exciter, FeedbackActsEveryCombDelay)
{
    struct Case {
        int nExciteLevel; // left slider height; colour at the top: N = 4, a delay of 3 frames
        std::vector<int32_t> expected;
    };
    const Case aCases[] = {
        // G = 9: (640000 + 1406) / 64, then the feedback of the result three frames back.
        {0, {10021, 10021, 10021, 8612, 8612, 8612, 8810, 8810, 8810, 8782}},
        // G = 54, divisor 109.
        {100, {5948, 5948, 5948, 929, 929, 929, 5164, 5164, 5164}},
    };
    for (const Case& c : aCases) {
        CExciter exciter;
        SetLevels(exciter, c.nExciteLevel, 100, 100);
        EXPECT_EQ(Drive(exciter, std::vector<int32_t>(c.expected.size(), 10000)), c.expected) << c.nExciteLevel;
    }
}

TEST(Exciter, ColourSetsTheCombDelay)
{
    struct Case {
        int nColourLevel;
        size_t nDelay; // N - 1 frames
    };
    for (const Case c : {Case{100, 3}, Case{99, 3}, Case{50, 33}, Case{0, 63}}) {
        CExciter exciter;
        SetLevels(exciter, 0, c.nColourLevel, 100);
        const std::vector<int32_t> out = Drive(exciter, std::vector<int32_t>(100, 10000));
        const auto firstChange = std::find_if(out.begin(), out.end(), [](int32_t n) { return n != 10021; });
        EXPECT_EQ(firstChange - out.begin(), static_cast<std::ptrdiff_t>(c.nDelay)) << c.nColourLevel;
    }
}

TEST(Exciter, LoudInputIsLimitedAtBothEnds)
{
    // A full-scale square wave whose half period matches the comb delay feeds
    // each result with the opposite sign, so the results build far past 64 * 32767.
    const std::vector<int32_t> square = Square(36, 3, 32767, -32768);
    CExciter exciter;
    SetLevels(exciter, 100, 100, 100);
    const std::vector<int32_t> out = Drive(exciter, square);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 9),
              (std::vector<int32_t>{19492, 19492, 19492, -32768, -32768, -32768, 32767, 32767, 32767}));
    EXPECT_EQ(out.back(), -32768);
}

