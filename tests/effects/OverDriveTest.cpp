#include "effects/OverDrive.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

using namespace kilnmoor::test;

namespace {

constexpr size_t DELAY = 253; // results before this one are exactly 0

std::vector<int32_t> Impulse(int32_t nValue, size_t nLength)
{
    std::vector<int32_t> samples(nLength);
    samples[0] = nValue;
    return samples;
}

} // namespace

TEST(OverDrive, FirstResultsAndSettledLevel)
{
    struct Case {
        const char* pszName;
        std::vector<int32_t> input;
        int nDrive, nTone; // slider heights
        std::vector<int32_t> first; // results from DELAY on
        int32_t nLast;
    };
    // An impulse reaches the output only after 253 results, first through the
    // emphasis term and then as itself. A constant first comes out as it is
    // bent with the envelope at 0, then lower once the envelope has followed
    // the first block's peak and strengthened the emphasis.
    const Case aCases[] = {
        {"impulse", Impulse(10000, 1000), 0, 100, {-3250, -1459, 13794, 0}, 0},
        {"negative impulse", Impulse(-10000, 1000), 0, 100, {3250, 1459, -13794, 0}, 0},
        {"constant", std::vector<int32_t>(2000, 10000), 0, 100, {-3250, -4598, 10239, 10237, 10235}, 9768},
        {"constant, full drive", std::vector<int32_t>(2000, 10000), 100, 100, {-30086, -30909, 32074, 32072, 32069},
         28271},
        {"constant, dark tone", std::vector<int32_t>(3000, 10000), 0, 0, {-12, -41, -27, 25, 112}, 9768},
    };
    for (const Case& c : aCases) {
        COverDrive drive;
        SetLevels(drive, c.nDrive, c.nTone, 50);
        const std::vector<int32_t> out = Drive(drive, c.input);
        EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + DELAY), std::vector<int32_t>(DELAY)) << c.pszName;
        EXPECT_EQ(std::vector<int32_t>(out.begin() + DELAY, out.begin() + DELAY + c.first.size()), c.first)
            << c.pszName;
        EXPECT_EQ(out.back(), c.nLast) << c.pszName;
    }
}

TEST(OverDrive, ResultsBeyond16BitsAreClamped)
{
    struct Case {
        int nDrive;
        int32_t nFirst;     // followed by two samples of the opposite sign
        int32_t nClamped;   // the result of the first sample, 255 results later
        int32_t nUnclamped; // what the curve gives there
    };
    // The two samples after a sample are subtracted from it as emphasis, so
    // full scale followed by full scale of the other sign goes beyond 16 bits.
    for (const Case c : {Case{0, 32767, 32767, 37981}, Case{0, -32768, -32768, -37982}, Case{100, 32767, 32767, 32811},
                         Case{100, -32768, -32768, -32811}}) {
        COverDrive drive;
        SetLevels(drive, c.nDrive, 100, 50);
        std::vector<int32_t> samples(300);
        samples[0] = c.nFirst;
        samples[1] = samples[2] = c.nFirst > 0 ? -32768 : 32767;
        EXPECT_EQ(Drive(drive, samples)[255], c.nClamped) << c.nDrive << ": " << c.nFirst << " (" << c.nUnclamped << ")";
    }
}

