// The parameter mapping, the effect texts and the error messages.

#include "engine/Effect.h"
#include "engine/Texts.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

using namespace kilnmoor::test;

namespace {

// Checks, through a subclass that does no audio work, three things the effect base class does by
// itself: mapping a slider position to a parameter, handing out lines of the effect's text, and
// turning an error id into messages. The constructor argument picks the text, so tests that don't
// look at the text pass 0.
class CTextOnly : public CEffect {
public:
    explicit CTextOnly(int32_t nTextId) { m_nTextId = nTextId; }
    void ProcessSample() override {}
};

} // namespace

TEST(EffectParams, SliderPositionMapsOntoOneToSixteen)
{
    struct Case {
        int32_t nPos, nRange;
        double dValue;
    };
    // The value is 16 - 15 * position / range, so the scale runs backwards: 50 of 100 gives 16 -
    // 7.5 = 8.5. The comparison is exact, so 99 of 100 must be written as 16.0 - 14.85, which
    // differs from 1.15 in its last bits.
    const Case aCases[] = {{0, 100, 16.0}, {100, 100, 1.0}, {50, 100, 8.5}, {1, 100, 15.85}, {99, 100, 16.0 - 14.85} /* 1.1500000000000004 */,
                           {30, 100, 11.5}, {3, 7, 16.0 - 45.0 / 7.0}};
    for (const Case& c : aCases) {
        CTextOnly effect(0);
        effect.SetParam1(c.nPos, c.nRange);
        EXPECT_EQ(effect.m_dParam1, c.dValue) << c.nPos << "/" << c.nRange;
    }
}

TEST(EffectParams, EachSetterWritesOnlyItsOwnParameter)
{
    CTextOnly effect(0);
    effect.SetParam1(100, 100);
    effect.SetParam2(50, 100);
    effect.SetParam3(0, 100);
    EXPECT_EQ(effect.m_dParam1, 1.0);
    EXPECT_EQ(effect.m_dParam2, 8.5);
    EXPECT_EQ(effect.m_dParam3, 16.0);
}

TEST(EffectText, LinesOfTheEffectText)
{
    struct Case {
        int32_t nTextId, nLine;
        const char* pszExpected;
    };
    const Case aCases[] = {
        {206, 0, "LoPassFilter"}, {206, 1, "カットオフ"}, {206, 2, ""},      {206, 3, ""},
        {207, 3, "PEAK"},         {207, 4, ""},            {207, -1, "WOW"},  {207, 0, "WOW"},
        {200, 2, "トーン"},        {204, 2, "ｻﾝﾌﾟﾘﾝｸﾞ周波数"}, {209, 0, ""},     {0, 1, ""},
    };
    for (const Case& c : aCases) {
        const CTextOnly effect(c.nTextId);
        EXPECT_EQ(effect.GetText(c.nLine), c.pszExpected) << c.nTextId << " line " << c.nLine;
    }
}

TEST(ErrorReport, ShowsTheMessagesOfAnIdAndReturnsIt)
{
    using Messages = std::vector<std::pair<uint32_t, std::string>>;
    struct Case {
        uint32_t nId;
        Messages expected;
    };
    // Ids 257, 261 and 272 give a symbolic name before the general message; 256 and 273 give the
    // general one alone. The id prints as signed, so 0xFFFFFFFF shows as -1.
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
        CMessageRecorder recorder;
        CTextOnly effect(0);
        EXPECT_EQ(effect.ReportError(c.nId), c.nId);
        EXPECT_EQ(recorder.m_messages, c.expected) << c.nId;
    }
}
