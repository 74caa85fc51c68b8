// The fixed list of effects: order, names, texts, ids and the sliders' levels.

#include "catalogue/Catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Each effect's text as the dialog shows it: the name, then the labels of
// the left, middle and right sliders; and which sliders the effect reads.
struct CListedEffect {
    const char* pszId;
    const char* pszText;
    const char* pszReads;
};

constexpr CListedEffect g_aExpected[EFFECT_COUNT] = {
    {"overdrive", "OverDrive\nドライブ\nトーン", "LM"},
    {"distortion", "Distortion\nゲイン\nトーン", "LM"},
    {"lofi", "ローファイ\n解像度\nｻﾝﾌﾟﾘﾝｸﾞ周波数", "LM"},
    {"fm", "FM変調\n効果の強さ\n音質", "LM"},
    {"wavefold", "波形の折返し\nゲイン\nトーン", "LM"},
    {"fuzz", "ファズ\nゲイン\nトーン", "LM"},
    {"lowpass", "LoPassFilter\nカットオフ", ""},
    {"wow", "WOW\nSENSE\nBIAS\nPEAK", "LMR"},
    {"compressor", "コンプレッサー\nコンプ\nレベル\nゲート", "LMR"},
    {"monster", "怪獣ボイス\nモジュレーション\nベースピッチ", "LMR"},
    {"exciter", "エキサイター\nエキサイト\nカラー", "LM"},
    {"noisecut", "ノイズカット\nゲートレベル", "L"},
    {"deesser", "デュエッサー\nスレッショルド\nレシオ", "LM"},
    {"chorus", "コーラス\nデプス\nスピード", "LM"},
    {"bandpass", "バンドパスフィルタ\nGain\nFreq", "LM"},
};

// The lines of a text joined as the table above writes them.
std::string Joined(const CEffectInfo& info)
{
    std::string strText(info.Text(0));
    for (int32_t nLine = 1; nLine <= 3 && !info.Text(nLine).empty(); ++nLine) {
        strText += '\n';
        strText += info.Text(nLine);
    }
    return strText;
}

} // namespace

TEST(Catalogue, FifteenEffectsInListOrderWithTheirTexts)
{
    for (size_t nPosition = 0; nPosition < EFFECT_COUNT; ++nPosition) {
        const CListedEffect& expected = g_aExpected[nPosition];
        const CEffectInfo& info = EffectCatalogue()[nPosition];
        EXPECT_STREQ(info.pszId, expected.pszId);
        EXPECT_EQ(Joined(info), expected.pszText) << expected.pszId;
        std::string strReads;
        for (size_t nSlider = 0; nSlider < 3; ++nSlider) {
            if (info.aSliders[nSlider].bRead)
                strReads += "LMR"[nSlider];
            // A slider the effect reads has a name in English, for the
            // plug-ins and the English help, even where the dialog shows none.
            EXPECT_EQ(info.aSliders[nSlider].bRead, !info.aSliders[nSlider].strEnglishLabel.empty())
                << expected.pszId << " slider " << nSlider;
        }
        EXPECT_EQ(strReads, expected.pszReads) << expected.pszId;
    }
}

TEST(Catalogue, LinesOfAnEffectText)
{
    struct Case {
        const char* pszId;
        int32_t nLine;
        const char* pszExpected;
    };
    const Case aCases[] = {
        {"lowpass", 0, "LoPassFilter"}, {"lowpass", 1, "カットオフ"}, {"lowpass", 2, ""}, {"lowpass", 3, ""},
        {"wow", 3, "PEAK"},             {"wow", 4, ""},             {"wow", -1, "WOW"}, {"monster", 3, ""},
    };
    for (const Case& c : aCases) {
        const std::optional<size_t> position = FindEffectById(c.pszId);
        ASSERT_TRUE(position.has_value()) << c.pszId;
        EXPECT_EQ(EffectCatalogue()[*position].Text(c.nLine), c.pszExpected) << c.pszId << " line " << c.nLine;
    }
}

TEST(Catalogue, IdsAreFoundWhateverTheirCase)
{
    EXPECT_EQ(FindEffectById("lofi"), 2u);
    EXPECT_EQ(FindEffectById("OverDrive"), 0u);
    EXPECT_EQ(FindEffectById("BANDPASS"), 14u);
    EXPECT_EQ(FindEffectById("band"), std::nullopt);
    EXPECT_EQ(FindEffectById(""), std::nullopt);
}

TEST(Catalogue, LevelsSetTheirSlidersParameterFromTheBottomUp)
{
    // Every host starts the sliders here: the left at the bottom, the others at the top.
    EXPECT_EQ(START_LEVELS, (std::array<int32_t, SLIDER_COUNT>{0, 100, 100}));
    struct Case {
        int32_t nLevel;
        double dParam;
    };
    const Case aCases[] = {{0, 1.0}, {100, 16.0}, {50, 8.5}, {37, 16.0 - 63 * 15.0 / 100}, {99, 16.0 - 15.0 / 100}};
    const std::unique_ptr<CEffect> pEffect = EffectCatalogue()[0].pfnCreate();
    for (const Case& c : aCases) {
        EXPECT_EQ(ParamOfLevel(c.nLevel), c.dParam) << c.nLevel;
        for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider) {
            SetLevels(*pEffect, 100, 100, 100);
            SetLevel(*pEffect, nSlider, c.nLevel);
            const double adParam[SLIDER_COUNT] = {pEffect->m_dParam1, pEffect->m_dParam2, pEffect->m_dParam3};
            for (size_t nOther = 0; nOther < SLIDER_COUNT; ++nOther)
                EXPECT_EQ(adParam[nOther], nOther == nSlider ? c.dParam : 16.0) << c.nLevel << ", slider " << nSlider;
        }
    }
}

TEST(Catalogue, EachFixedDelayIsTheOneItsEffectDeclares)
{
    // The effects that put a delay on every sound; the others put none.
    struct Case {
        const char* pszId;
        CFixedDelay delay;
    };
    const Case aCases[] = {{"overdrive", {255, 255}}, {"lowpass", {316, 316}}, {"compressor", {255, 255}},
                           {"deesser", {4999, 2499}}};
    for (const CEffectInfo& info : EffectCatalogue()) {
        CFixedDelay expected;
        for (const Case& c : aCases)
            expected = std::string_view(c.pszId) == info.pszId ? c.delay : expected;
        EXPECT_EQ(info.delay.nMono, expected.nMono) << info.pszId;
        EXPECT_EQ(info.delay.nStereo, expected.nStereo) << info.pszId;
    }
}
