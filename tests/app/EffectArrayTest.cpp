// The dialog's effect array: its slots, item data and ownership.

#include "app/EffectArray.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

// Counts how often objects of its kind are destroyed.
class CCounted : public CEffect {
public:
    ~CCounted() override { ++s_nDeleted; }
    void ProcessSample() override {}
    // Static because the array makes and owns the objects; the test has no pointer through which
    // to follow each one.
    static int s_nDeleted;
};

int CCounted::s_nDeleted = 0;

std::unique_ptr<CEffect> CreateCounted()
{
    return std::make_unique<CCounted>();
}

} // namespace

TEST(EffectArray, FifteenEffectsInTheSlotsOfTheirListEntries)
{
    CEffectArray effects;
    effects.Build();
    ASSERT_EQ(effects.GetSize(), EFFECT_SLOTS);
    // For these positions the item data is the slot number, so Lookup and GetAt have to return the
    // same object.
    for (size_t nPosition = 0; nPosition < EFFECT_COUNT; ++nPosition) {
        const CEffect* pEffect = effects.Lookup(static_cast<int64_t>(nPosition));
        ASSERT_NE(pEffect, nullptr) << EffectCatalogue()[nPosition].pszId;
        EXPECT_EQ(pEffect, effects.GetAt(nPosition));
    }
    for (size_t nSlot = EFFECT_COUNT; nSlot < EFFECT_SLOTS; ++nSlot)
        EXPECT_EQ(effects.GetAt(nSlot), nullptr);
}

TEST(EffectArray, ItemDataOutsideTheSlotsFindsNothing)
{
    CEffectArray effects;
    effects.Build();
    // 15 and 19 are the first and last slots without an effect, and 20 is past the end. The low 32
    // bits of 1 << 40 are 0, so an index cut to 32 bits would wrongly find slot 0.
    for (int64_t nItemData : {int64_t{-1}, int64_t{-2}, int64_t{15}, int64_t{19}, int64_t{20}, int64_t{1} << 40})
        EXPECT_EQ(effects.Lookup(nItemData), nullptr) << nItemData;
    CEffectArray empty;
    EXPECT_EQ(empty.Lookup(0), nullptr);
}

TEST(EffectArray, ReleaseDeletesEachEffectOnce)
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
        // With the array already empty, a second Release deletes nothing.
        effects.Release();
        EXPECT_EQ(CCounted::s_nDeleted, 15);
        // The array can be built again after Release. Leaving the block deletes these 15 through
        // the destructor, which makes 30.
        effects.Build(counted);
    }
    EXPECT_EQ(CCounted::s_nDeleted, 30);
}
