// The fixed list of effects: order, names, item data and ownership.

#include "catalogue/Catalogue.h"

#include <gtest/gtest.h>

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

// Counts how often objects of its kind are destroyed.
class CCounted : public CEffect {
public:
    ~CCounted() override { ++s_nDeleted; }
    void ProcessSample() override {}
    static int s_nDeleted;
};

int CCounted::s_nDeleted = 0;

CEffect* CreateCounted()
{
    return new CCounted;
}

} // namespace

TEST(Catalogue, FifteenEffectsInListOrderWithTheirTexts)
{
    CEffectArray effects;
    effects.Build();
    ASSERT_EQ(effects.GetSize(), EFFECT_SLOTS);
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
        const CEffect* pEffect = effects.Lookup(static_cast<int64_t>(nPosition));
        ASSERT_NE(pEffect, nullptr) << expected.pszId;
        EXPECT_EQ(pEffect, effects.GetAt(nPosition));
    }
    for (size_t nSlot = EFFECT_COUNT; nSlot < EFFECT_SLOTS; ++nSlot)
        EXPECT_EQ(effects.GetAt(nSlot), nullptr);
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

TEST(Catalogue, ItemDataOutsideTheSlotsFindsNothing)
{
    CEffectArray effects;
    effects.Build();
    for (int64_t nItemData : {int64_t{-1}, int64_t{-2}, int64_t{15}, int64_t{19}, int64_t{20}, int64_t{1} << 40})
        EXPECT_EQ(effects.Lookup(nItemData), nullptr) << nItemData;
    CEffectArray empty;
    EXPECT_EQ(empty.Lookup(0), nullptr);
}

TEST(Catalogue, ReleaseDeletesEachEffectOnce)
{
    std::array<CEffectInfo, EFFECT_COUNT> counted = EffectCatalogue();
    for (CEffectInfo& info : counted)
        info.pfnCreate = CreateCounted;
    CCounted::s_nDeleted = 0;
    {
        CEffectArray effects;
        effects.Build(counted);
        effects.Release();
        EXPECT_EQ(CCounted::s_nDeleted, 15);
        EXPECT_EQ(effects.GetSize(), 0u);
        effects.Release();
        EXPECT_EQ(CCounted::s_nDeleted, 15);
        effects.Build(counted);
    }
    EXPECT_EQ(CCounted::s_nDeleted, 30);
}
