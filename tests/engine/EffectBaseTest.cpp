// The parameter mapping and the error messages.

#include "engine/Effect.h"
#include "engine/Render.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

using namespace kilnmoor::test;

namespace {

// The body is empty because these tests only set and read parameters; no sample is processed.
class CPassThrough : public CEffect {
public:
    void ProcessSample() override {}
};

} // namespace

TEST(EffectParams, SliderPositionMapsOntoOneToSixteen)
{
    struct Case {
        int32_t nPos, nRange;
        double dValue;
    };
    // The value is 16 - 15 * pos / range, so position 0 gives the largest one: 50 of 100 gives 16
    // - 7.5 = 8.5. The comparison is exact, so 99 of 100 is written as a subtraction to carry the
    // same rounding; a literal 1.15 would not match.
    const Case aCases[] = {{0, 100, 16.0}, {100, 100, 1.0}, {50, 100, 8.5}, {1, 100, 15.85}, {99, 100, 16.0 - 14.85} /* 1.1500000000000004 */,
                           {30, 100, 11.5}, {3, 7, 16.0 - 45.0 / 7.0}};
    for (const Case& c : aCases) {
        CPassThrough effect;
        effect.SetParam1(c.nPos, c.nRange);
        EXPECT_EQ(effect.m_dParam1, c.dValue) << c.nPos << "/" << c.nRange;
    }
}

TEST(EffectParams, EachSetterWritesOnlyItsOwnParameter)
{
    CPassThrough effect;
    effect.SetParam1(100, 100);
    effect.SetParam2(50, 100);
    effect.SetParam3(0, 100);
    // Values are read only after all three setters have run, and the positions differ, so a later
    // setter that overwrote an earlier parameter would show up here.
    EXPECT_EQ(effect.m_dParam1, 1.0);
    EXPECT_EQ(effect.m_dParam2, 8.5);
    EXPECT_EQ(effect.m_dParam3, 16.0);
}

TEST(ErrorReport, ShowsTheMessagesOfAnIdAndReturnsIt)
{
    using Messages = std::vector<std::pair<uint32_t, std::string>>;
    struct Case {
        uint32_t nId;
        Messages expected;
    };
    // Ids 257, 261 and 272 expect two messages in order, the constant's name and then the
    // undefined-error text, while 256 and 273 expect only the latter. The number in the text is
    // signed, so 0xFFFFFFFF appears as -1.
    const Case aCases[] = {
        {1000, {{1000, "ｻｳﾝﾄﾞﾌｧｲﾙを開けませんでした。"}}},
        {1004,
         {{1004, "この波形ﾃﾞｰﾀには対応していません。\n（８ビット又は16ビットのPCM波形にして下さい。）"}}},
        {1005,
         {{1005, "ファイル名が長過ぎます。\n（半角127文字以上のﾌｧｲﾙ名には対応していません。"
                 "通常はパス名を省略する事で解決します。）"}}},
        {1006, {{1006, "メモリが不足しているので、この操作は実行できませんでした。"}}},
        {999, {{999, "未定義のエラーです。 ErrorID = 999"}}},
        {261, {{261, "MMIOERR_CANNOTREAD"}, {261, "未定義のエラーです。 ErrorID = 261"}}},
        {257, {{257, "MMIOERR_FILENOTFOUND"}, {257, "未定義のエラーです。 ErrorID = 257"}}},
        {272, {{272, "MMIOERR_INVALIDFILE"}, {272, "未定義のエラーです。 ErrorID = 272"}}},
        {256, {{256, "未定義のエラーです。 ErrorID = 256"}}},
        {273, {{273, "未定義のエラーです。 ErrorID = 273"}}},
        {0xFFFFFFFFu, {{0xFFFFFFFFu, "未定義のエラーです。 ErrorID = -1"}}},
    };
    for (const Case& c : aCases) {
        // A new recorder for each case keeps earlier messages out of the comparison, which checks
        // their count and order too.
        CMessageRecorder recorder;
        EXPECT_EQ(ReportError(recorder, c.nId), c.nId);
        EXPECT_EQ(recorder.m_messages, c.expected) << c.nId;
    }
}
