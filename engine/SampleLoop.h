#pragma once

// The sample loop of a render, shared by the plain virtual call and the
// copies the catalogue compiles for each of its effects.

#include "engine/Effect.h"
#include "engine/Host.h"
#include "engine/Texts.h"
#include "engine/WaveFile.h"

#include <algorithm>
#include <cstdint>

struct CSampleStream {
    uint64_t nSamples;   // samples to process, all channels together
    uint64_t nDataBytes; // size of the source's data chunk
    int32_t nBits;       // 8 or 16
    bool bAlternate;     // more than one channel: the channel index alternates
};

// The source and destination of the render in progress.
CSourceFile& RenderSource();
CDestFile& RenderDest();

// An 8-bit sample byte b stands for (b - 128) * 256; the output byte is the
// sample divided by 256, truncated, plus 128, wrapping as a byte does.
struct CSample8 {
    static constexpr size_t BYTES = 1;
    static int32_t Load(const uint8_t* p) { return (p[0] - 128) * 256; }
    static void Store(uint8_t* p, int32_t n) { p[0] = static_cast<uint8_t>(n / 256 + 128); }
};

// A 16-bit sample is signed, low byte first; the output keeps the low 16 bits.
struct CSample16 {
    static constexpr size_t BYTES = 2;
    static int32_t Load(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }
    static void Store(uint8_t* p, int32_t n)
    {
        p[0] = static_cast<uint8_t>(n);
        p[1] = static_cast<uint8_t>(n >> 8);
    }
};

// Samples converted per pass of the per-sample loop.
constexpr uint64_t STAGE_SAMPLES = 1024;

// Runs nRun samples from pIn through the effect into pOut; nRun is at most
// STAGE_SAMPLES. nChannel is the channel index of the sample before; returns
// that of the last sample.
template <typename TSample, bool ALTERNATE, typename TProcess>
[[gnu::flatten]] int32_t ProcessRun(CEffect& effect, const uint8_t* pIn, uint8_t* pOut, size_t nRun,
                                    int32_t nChannel, TProcess process)
{
    // The samples go through a local array: a byte store into the file
    // buffer may alias any field of the effect and would make the compiler
    // reload its whole state after every sample. The channel index lives in a
    // register and is only handed to the effect: read back from the object,
    // it would chain every sample to the store of the one before.
    int32_t aStage[STAGE_SAMPLES];
    for (size_t i = 0; i < nRun; ++i)
        aStage[i] = TSample::Load(pIn + i * TSample::BYTES);
    for (size_t i = 0; i < nRun; ++i) {
        if constexpr (ALTERNATE) {
            nChannel ^= 1;
            effect.m_nChannel = nChannel;
        }
        effect.m_nSample = aStage[i];
        process();
        aStage[i] = effect.m_nSample;
    }
    for (size_t i = 0; i < nRun; ++i)
        TSample::Store(pOut + i * TSample::BYTES, aStage[i]);
    return nChannel;
}

// Each pass takes as many whole samples as both buffers allow and runs them
// without a check; the buffers are refilled and written out between passes.
// In a stream of more than one channel the channel index alternates 1, 0, 1,
// 0 from the first sample on, so the left sample of a stereo frame is channel
// 1 and the right one channel 0. Returns 0, or the id already reported.
template <typename TSample, bool ALTERNATE, typename TProcess>
uint32_t RunSampleLoop(CEffect& effect, const CSampleStream& stream, TProcess process)
{
    CSourceFile& source = RenderSource();
    CDestFile& dest = RenderDest();
    int32_t nChannel = 0;
    effect.m_nChannel = 0;
    uint64_t nDone = 0;
    while (nDone < stream.nSamples) {
        const size_t nReadable = static_cast<size_t>(source.m_pEnd - source.m_pNext) / TSample::BYTES;
        if (nReadable == 0) {
            if (!source.Refill())
                return effect.ReportError(ERROR_OPEN_SOURCE);
            ReportProgress(nDone * TSample::BYTES, stream.nDataBytes);
            continue;
        }
        const size_t nWritable = static_cast<size_t>(dest.m_pEnd - dest.m_pNext) / TSample::BYTES;
        if (nWritable == 0) {
            if (!dest.Flush())
                return effect.ReportError(ERROR_CREATE_DEST);
            continue;
        }
        const size_t nRun = static_cast<size_t>(
            std::min<uint64_t>({stream.nSamples - nDone, nReadable, nWritable, STAGE_SAMPLES}));
        nChannel = ProcessRun<TSample, ALTERNATE>(effect, source.m_pNext, dest.m_pNext, nRun, nChannel, process);
        source.m_pNext += nRun * TSample::BYTES;
        dest.m_pNext += nRun * TSample::BYTES;
        nDone += nRun;
    }
    ReportProgress(stream.nDataBytes, stream.nDataBytes);
    return 0;
}

template <typename TProcess>
uint32_t RunSampleLoop(CEffect& effect, const CSampleStream& stream, TProcess process)
{
    if (stream.nBits == 8)
        return stream.bAlternate ? RunSampleLoop<CSample8, true>(effect, stream, process)
                                 : RunSampleLoop<CSample8, false>(effect, stream, process);
    return stream.bAlternate ? RunSampleLoop<CSample16, true>(effect, stream, process)
                             : RunSampleLoop<CSample16, false>(effect, stream, process);
}

// An effect whose render loop calls its own ProcessSample directly rather
// than through the virtual table, so the compiler can inline the per-sample
// work into the loop. The catalogue makes its effects this way.
template <class TEffect>
class CInlineLoop final : public TEffect {
public:
    uint32_t RunSamples(const CSampleStream& stream) override
    {
        return RunSampleLoop(*this, stream, [this] { this->TEffect::ProcessSample(); });
    }
};
