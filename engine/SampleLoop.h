#pragma once

// The per-sample loop, shared by the plain virtual call and the copies the
// catalogue compiles for each of its effects.

#include "engine/Effect.h"

#include <cstdint>
#include <cstring>

// How the samples of a block are stored.
enum class ESampleFormat {
    Unsigned8, // WAV 8-bit: byte b stands for (b - 128) * 256
    Signed16,  // WAV 16-bit: signed, low byte first
    Int32,     // the effect's own samples, in native order
};

// nSamples samples from pIn through the effect into pOut, which may be pIn.
struct CSampleBlock {
    const void* pIn;
    void* pOut;
    size_t nSamples;
    ESampleFormat format;
};

// The output byte of an 8-bit sample is the sample divided by 256, truncated,
// plus 128, wrapping as a byte does.
struct CUnsigned8Codec {
    static constexpr size_t BYTES = 1;
    static int32_t Load(const uint8_t* p) { return (p[0] - 128) * 256; }
    static void Store(uint8_t* p, int32_t n) { p[0] = static_cast<uint8_t>(n / 256 + 128); }
};

// The output of a 16-bit sample keeps its low 16 bits.
struct CSigned16Codec {
    static constexpr size_t BYTES = 2;
    static int32_t Load(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }
    static void Store(uint8_t* p, int32_t n)
    {
        p[0] = static_cast<uint8_t>(n);
        p[1] = static_cast<uint8_t>(n >> 8);
    }
};

struct CInt32Codec {
    static constexpr size_t BYTES = 4;
    static int32_t Load(const uint8_t* p)
    {
        int32_t n;
        std::memcpy(&n, p, sizeof n);
        return n;
    }
    static void Store(uint8_t* p, int32_t n) { std::memcpy(p, &n, sizeof n); }
};

// Samples converted per pass of the per-sample loop.
constexpr size_t STAGE_SAMPLES = 1024;

// Runs nRun samples, at most STAGE_SAMPLES, from pIn through the effect into
// pOut. nChannel is the channel index of the sample before; returns that of
// the last sample.
template <typename TCodec, bool ALTERNATE, typename TProcess>
[[gnu::flatten]] int32_t ProcessStage(CEffect& effect, const uint8_t* pIn, uint8_t* pOut, size_t nRun,
                                      int32_t nChannel, TProcess process)
{
    // The samples go through a local array: a store into the block may alias
    // any field of the effect and would make the compiler reload its whole
    // state after every sample. The channel index lives in a register and is
    // only handed to the effect: read back from the object, it would chain
    // every sample to the store of the one before.
    int32_t aStage[STAGE_SAMPLES];
    for (size_t i = 0; i < nRun; ++i)
        aStage[i] = TCodec::Load(pIn + i * TCodec::BYTES);
    for (size_t i = 0; i < nRun; ++i) {
        if constexpr (ALTERNATE) {
            nChannel ^= 1;
            effect.m_nChannel = nChannel;
        }
        effect.m_nSample = aStage[i];
        process(effect);
        aStage[i] = effect.m_nSample;
    }
    for (size_t i = 0; i < nRun; ++i)
        TCodec::Store(pOut + i * TCodec::BYTES, aStage[i]);
    return nChannel;
}

template <typename TCodec, bool ALTERNATE, typename TProcess>
void ProcessBlockAs(CEffect& effect, const CSampleBlock& block, TProcess process)
{
    const auto* pIn = static_cast<const uint8_t*>(block.pIn);
    auto* pOut = static_cast<uint8_t*>(block.pOut);
    int32_t nChannel = effect.m_nChannel;
    for (size_t nDone = 0; nDone < block.nSamples; nDone += STAGE_SAMPLES) {
        const size_t nRun = block.nSamples - nDone < STAGE_SAMPLES ? block.nSamples - nDone : STAGE_SAMPLES;
        nChannel = ProcessStage<TCodec, ALTERNATE>(effect, pIn + nDone * TCodec::BYTES, pOut + nDone * TCodec::BYTES,
                                                   nRun, nChannel, process);
    }
}

// Runs a block through process(effect), which transforms effect.m_nSample. In a
// stream of more than one channel the channel index alternates from sample
// to sample, carried on from the block before.
template <typename TProcess>
void ProcessBlockWith(CEffect& effect, const CSampleBlock& block, TProcess process)
{
    const bool bAlternate = effect.m_nChannels != 1;
    switch (block.format) {
    case ESampleFormat::Unsigned8:
        return bAlternate ? ProcessBlockAs<CUnsigned8Codec, true>(effect, block, process)
                          : ProcessBlockAs<CUnsigned8Codec, false>(effect, block, process);
    case ESampleFormat::Signed16:
        return bAlternate ? ProcessBlockAs<CSigned16Codec, true>(effect, block, process)
                          : ProcessBlockAs<CSigned16Codec, false>(effect, block, process);
    case ESampleFormat::Int32:
        return bAlternate ? ProcessBlockAs<CInt32Codec, true>(effect, block, process)
                          : ProcessBlockAs<CInt32Codec, false>(effect, block, process);
    }
}

// An effect whose block loop calls its own ProcessSample directly rather than
// through the virtual table, so the compiler can inline the per-sample work
// into the loop. The catalogue makes its effects this way.
template <class TEffect>
class CInlineLoop final : public TEffect {
public:
    void ProcessBlock(const CSampleBlock& block) override
    {
        // The step reaches the effect through the reference the loop writes
        // through, so the compiler sees one object and keeps the sample in a
        // register rather than storing and reloading it around every step.
        ProcessBlockWith(*this, block,
                         [](CEffect& effect) { static_cast<CInlineLoop&>(effect).TEffect::ProcessSample(); });
    }
};
