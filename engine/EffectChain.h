#pragma once

// Effects in a row over one stream, in one pass. Each stage hears what the
// one before it gave, as if that had been rendered into a file of the
// source's format and the stage rendered over the file: between stages a
// sample keeps what such a file holds, its low 16 bits, or for an 8-bit
// source its byte.
//
// A stage may blend its output with its own input (dry/wet): out = (dry x
// (100 - P) + wet x P) / 100, rounded to the nearest integer with ties away
// from zero, where the dry input is delayed by as many samples as the stage's
// effect delays every sound, so that the two line up. The blend works on what
// a file of the source's format holds: 16-bit samples, or for an 8-bit
// source the file's steps, the effect's output divided by 256 and truncated
// toward zero as the file truncates it. At 100 % a stage gives its effect's
// output exactly; at 0 % its input, delayed.
//
// Each stage runs its own ProcessBlock over a block of native samples, so
// the per-sample work stays inlined in each effect's loop.

#include "engine/Effect.h"

#include <cstdint>
#include <memory>
#include <vector>

// How much of a stage's own sound is heard, and the delay the dry input
// takes: the effect's fixed delay.
struct CDryWet {
    int32_t nPercent = 100; // of the effect's output; 0 to 100
    CFixedDelay delay;
};

class CEffectChain final : public CEffect {
public:
    // Adds a stage at the end; its sliders are set on the effect itself.
    void Add(std::unique_ptr<CEffect> pEffect, const CDryWet& mix = {});

    // Starts every stage on the chain's stream, in order; the first error id
    // stops it. 1006 when the chain's buffers cannot be had.
    uint32_t Prepare() override;
    void Update() override;
    void Reset() override;
    // The sample through every stage, with m_nChannel as its channel index.
    void ProcessSample() override;
    void ProcessBlock(const CSampleBlock& block) override;
    // Finishes every stage; the first error id is the result.
    uint32_t Finish() override;

private:
    struct CStage {
        std::unique_ptr<CEffect> pEffect;
        CDryWet mix;
        std::vector<int32_t> aDelay; // the dry input's last delay x channels samples
        size_t nDelayPos = 0;
    };

    // What a file of the source's format keeps of a sample.
    int32_t Wrap(int32_t nSample) const;
    // Blends the stage's output in pWet with its input in pDry, delaying the input.
    void Blend(CStage& stage, const int32_t* pDry, int32_t* pWet, size_t nSamples) const;

    std::vector<CStage> m_stages;
    std::vector<int32_t> m_aWork; // the block being rendered, one stage at a time
    std::vector<int32_t> m_aDry;  // the stage's input, kept to blend with
};

// (dry x (100 - nPercent) + wet x nPercent) / 100, to the nearest integer,
// ties away from zero.
int32_t BlendDryWet(int32_t nDry, int32_t nWet, int32_t nPercent);
