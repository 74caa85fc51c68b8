// The fixed list of effects: order, names, item data and ownership.

#include "engine/Catalogue.h"

#include <gtest/gtest.h>

namespace {

struct CListedEffect {
    const char* pszId;
    int32_t nTextId;
    const char* pszName;
};

constexpr CListedEffect g_aExpected[EFFECT_COUNT] = {
    {"overdrive", 200, "OverDrive"},    {"distortion", 201, "Distortion"},   {"lofi", 204, "ローファイ"},
    {"fm", 202, "FM変調"},               {"wavefold", 203, "波形の折返し"},      {"fuzz", 205, "ファズ"},
    {"lowpass", 206, "LoPassFilter"},   {"wow", 207, "WOW"},                 {"compressor", 208, "コンプレッサー"},
    {"monster", 210, "怪獣ボイス"},       {"exciter", 212, "エキサイター"},       {"noisecut", 214, "ノイズカット"},
    {"deesser", 215, "デュエッサー"},      {"chorus", 217, "コーラス"},           {"bandpass", 218, "バンドパスフィルタ"},
};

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

TEST(Catalogue, FifteenEffectsInListOrder)
{
    CEffectArray effects;
    effects.Build();
    ASSERT_EQ(effects.GetSize(), EFFECT_SLOTS);
    for (size_t nPosition = 0; nPosition < EFFECT_COUNT; ++nPosition) {
        const CListedEffect& expected = g_aExpected[nPosition];
        EXPECT_STREQ(EffectCatalogue()[nPosition].pszId, expected.pszId);
        EXPECT_EQ(EffectCatalogue()[nPosition].nTextId, expected.nTextId);
        const CEffect* pEffect = effects.Lookup(static_cast<int64_t>(nPosition));
        ASSERT_NE(pEffect, nullptr) << expected.pszId;
        EXPECT_EQ(pEffect, effects.GetAt(nPosition));
        EXPECT_EQ(pEffect->m_nTextId, expected.nTextId) << expected.pszId;
        EXPECT_EQ(pEffect->GetText(0), expected.pszName) << expected.pszId;
    }
    for (size_t nSlot = EFFECT_COUNT; nSlot < EFFECT_SLOTS; ++nSlot)
        EXPECT_EQ(effects.GetAt(nSlot), nullptr);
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
