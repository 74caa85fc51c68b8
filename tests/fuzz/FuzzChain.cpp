// Chains of effects as the command line builds them: any effects at any
// levels, each with its own dry/wet mix and the catalogue's delay, over the
// fuzzer's bytes as 8- or 16-bit samples, mono or stereo, in blocks of the
// fuzzer's sizes with levels moved between blocks. A chain must give the
// bytes of its stages rendered one after another through memory, each
// stage's output kept as the source's format keeps it; and sample by sample
// what it gives block by block.
//
// Input: format, sample rate, stages (effect, three levels, mix each), the
// blocks (length and the level moved after it), then the samples.

#include "catalogue/Catalogue.h"
#include "engine/EffectChain.h"
#include "engine/SampleLoop.h"
#include "tests/fuzz/FuzzEffects.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace kilnmoor::fuzz;

namespace {

constexpr size_t MAX_STAGES = 4;
constexpr size_t MAX_MOVES = 8;
constexpr size_t MAX_BLOCK = 4096;
constexpr size_t MAX_SAMPLE_BYTES = 32 * 1024;

// The format block's rate reaches the effects as a signed field: the common
// rates and the extremes, 0xFFFFFFFF among them.
constexpr uint32_t RATES[] = {44100, 8000, 22050, 48000, 96000, 192000, 1, 7, 0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};

struct CStagePlan {
    size_t nEffect = 0;
    int32_t aLevels[3] = {};
    int32_t nMix = 100;
};

// A block of samples, then a slider of one stage moved to a level.
struct CMove {
    size_t nSamples = 0;
    size_t nStage = 0;
    int32_t nSlider = 0;
    int32_t nLevel = 0;
};

struct CPlan {
    int32_t nBits = 16;
    int32_t nChannels = 1;
    int32_t nSampleRate = 44100;
    std::vector<CStagePlan> stages;
    std::vector<CMove> moves;
};

std::unique_ptr<CEffect> MakeStage(const CStagePlan& stage)
{
    std::unique_ptr<CEffect> pEffect = MakeEffect(stage.nEffect);
    SetLevels(*pEffect, stage.aLevels);
    return pEffect;
}

// The stages in a chain, each with its mix and its effect's delay, as the
// command line makes them; apEffects gets each stage's effect, whose sliders
// the checks move.
std::unique_ptr<CEffectChain> MakeChain(const CPlan& plan, size_t nFirst, size_t nEnd,
                                        std::vector<CEffect*>& apEffects)
{
    auto pChain = std::make_unique<CEffectChain>();
    apEffects.clear();
    for (size_t nStage = nFirst; nStage < nEnd; ++nStage) {
        const CStagePlan& stage = plan.stages[nStage];
        const CFixedDelay& delay = EffectCatalogue()[stage.nEffect].delay;
        std::unique_ptr<CEffect> pEffect = MakeStage(stage);
        apEffects.push_back(pEffect.get());
        pChain->Add(std::move(pEffect), {stage.nMix, delay});
    }
    return pChain;
}

bool Start(CEffect& effect, const CPlan& plan, size_t nSamples)
{
    return StartStream(effect, plan.nSampleRate, plan.nBits, plan.nChannels,
                       static_cast<int32_t>(nSamples / static_cast<size_t>(plan.nChannels)));
}

// Runs the samples through the effect block by block, in place, handing each
// slider move of the plan to move() after its block.
template <typename TMove>
void RunBlocks(CEffect& effect, const CPlan& plan, Bytes& samples, TMove move)
{
    const size_t nBytes = plan.nBits / 8u;
    const size_t nTotal = samples.size() / nBytes;
    const ESampleFormat format = plan.nBits == 8 ? ESampleFormat::Unsigned8 : ESampleFormat::Signed16;
    size_t nDone = 0;
    for (const CMove& step : plan.moves) {
        const size_t nRun = std::min(step.nSamples, nTotal - nDone);
        uint8_t* pBlock = samples.data() + nDone * nBytes;
        effect.ProcessBlock({pBlock, pBlock, nRun, format});
        nDone += nRun;
        move(step);
    }
    uint8_t* pRest = samples.data() + nDone * nBytes;
    effect.ProcessBlock({pRest, pRest, nTotal - nDone, format});
}

CPlan PlanFrom(CFuzzInput& input)
{
    CPlan plan;
    const uint8_t nFormat = input.Byte();
    plan.nBits = (nFormat & 1) != 0 ? 8 : 16;
    plan.nChannels = (nFormat & 2) != 0 ? 2 : 1;
    plan.nSampleRate = static_cast<int32_t>(input.Pick(RATES));
    const size_t nStages = 1 + input.Below(MAX_STAGES);
    for (size_t nStage = 0; nStage < nStages; ++nStage) {
        CStagePlan stage;
        stage.nEffect = input.Below(EFFECT_COUNT);
        for (int32_t& nLevel : stage.aLevels)
            nLevel = LevelFrom(input.Byte());
        // Most stages blend; a quarter take the effect alone.
        const uint8_t nMix = input.Byte();
        stage.nMix = nMix >= 192 ? 100 : LevelFrom(static_cast<uint8_t>(nMix * 4 / 3));
        plan.stages.push_back(stage);
    }
    const size_t nMoves = input.Below(MAX_MOVES + 1);
    for (size_t nMove = 0; nMove < nMoves; ++nMove) {
        CMove move;
        move.nSamples = input.Below(MAX_BLOCK + 1);
        move.nStage = input.Below(static_cast<uint32_t>(nStages));
        move.nSlider = static_cast<int32_t>(input.Below(3));
        move.nLevel = LevelFrom(input.Byte());
        plan.moves.push_back(move);
    }
    return plan;
}

std::string Describe(const CPlan& plan)
{
    std::string strText = std::to_string(plan.nBits) + "-bit, " + std::to_string(plan.nChannels) + " channel(s), "
        + std::to_string(static_cast<uint32_t>(plan.nSampleRate)) + " Hz:";
    for (const CStagePlan& stage : plan.stages) {
        strText += std::string(" ") + EffectCatalogue()[stage.nEffect].pszId + " " + std::to_string(stage.aLevels[0])
            + "/" + std::to_string(stage.aLevels[1]) + "/" + std::to_string(stage.aLevels[2]) + " mix "
            + std::to_string(stage.nMix);
    }
    return strText + ", " + std::to_string(plan.moves.size()) + " moves";
}

size_t FirstDifference(const Bytes& a, const Bytes& b)
{
    return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CFuzzInput input(pData, nSize);
    const CPlan plan = PlanFrom(input);
    Bytes source = input.Rest();
    if (source.size() > MAX_SAMPLE_BYTES)
        return 0;
    source.resize(source.size() / (plan.nBits / 8u) * (plan.nBits / 8u));
    const size_t nSamples = source.size() / (plan.nBits / 8u);

    // The whole chain, block by block.
    std::vector<CEffect*> apChained;
    const std::unique_ptr<CEffectChain> pChain = MakeChain(plan, 0, plan.stages.size(), apChained);
    Bytes chained = source;
    if (!Start(*pChain, plan, nSamples))
        Fail("the chain refused to start: " + Describe(plan));
    RunBlocks(*pChain, plan, chained, [&](const CMove& move) {
        SetLevel(*apChained[move.nStage], move.nSlider, move.nLevel);
        pChain->Update();
    });
    pChain->Finish();

    // Each stage alone over what the one before gave, as a file keeps it: an
    // effect at full mix runs by itself, as the command line runs it.
    Bytes staged = source;
    for (size_t nStage = 0; nStage < plan.stages.size(); ++nStage) {
        std::unique_ptr<CEffect> pStage;
        CEffect* pTurned = nullptr; // the effect whose sliders move
        if (plan.stages[nStage].nMix == 100) {
            pStage = MakeStage(plan.stages[nStage]);
            pTurned = pStage.get();
        } else {
            std::vector<CEffect*> apOne;
            std::unique_ptr<CEffectChain> pOne = MakeChain(plan, nStage, nStage + 1, apOne);
            pTurned = apOne.front();
            pStage = std::move(pOne);
        }
        if (!Start(*pStage, plan, nSamples))
            Fail("a stage refused to start: " + Describe(plan));
        RunBlocks(*pStage, plan, staged, [&](const CMove& move) {
            if (move.nStage != nStage)
                return;
            SetLevel(*pTurned, move.nSlider, move.nLevel);
            pStage->Update();
        });
        pStage->Finish();
    }
    if (chained != staged)
        Fail("the chain differs from its stages one after another at byte " + std::to_string(FirstDifference(chained, staged))
             + ": " + Describe(plan));

    // The same chain again, one sample at a time through ProcessSample.
    for (size_t nStage = 0; nStage < plan.stages.size(); ++nStage)
        SetLevels(*apChained[nStage], plan.stages[nStage].aLevels);
    if (!Start(*pChain, plan, nSamples))
        Fail("the chain refused to start again: " + Describe(plan));
    Bytes single = source;
    size_t nNext = 0;
    int32_t nChannel = 0;
    const auto runSamples = [&](size_t nCount) {
        for (const size_t nEnd = std::min(nSamples, nNext + nCount); nNext < nEnd; ++nNext) {
            if (plan.nChannels != 1)
                nChannel ^= 1;
            pChain->m_nChannel = nChannel;
            if (plan.nBits == 8) {
                pChain->m_nSample = CUnsigned8Codec::Load(&single[nNext]);
                pChain->ProcessSample();
                CUnsigned8Codec::Store(&single[nNext], pChain->m_nSample);
            } else {
                pChain->m_nSample = CSigned16Codec::Load(&single[2 * nNext]);
                pChain->ProcessSample();
                CSigned16Codec::Store(&single[2 * nNext], pChain->m_nSample);
            }
        }
    };
    for (const CMove& move : plan.moves) {
        runSamples(move.nSamples);
        SetLevel(*apChained[move.nStage], move.nSlider, move.nLevel);
        pChain->Update();
    }
    runSamples(nSamples);
    pChain->Finish();
    if (single != chained)
        Fail("the chain sample by sample differs from block by block at byte "
             + std::to_string(FirstDifference(single, chained)) + ": " + Describe(plan));
    return 0;
}
