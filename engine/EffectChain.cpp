/*
 * Runs samples through a list of effects, either one at a time or in runs of at most
 * STAGE_SAMPLES. Both paths wrap the sample between stages and share Blend, which moves each
 * stage's delay line on by one place per sample. Prepare must succeed before blocks are processed,
 * because it sizes the work buffers and the delay lines; Finish gives that memory back.
 */
#include "engine/EffectChain.h"

#include "engine/SampleLoop.h"
#include "engine/Texts.h"

#include <algorithm>
#include <new>

namespace {

template <typename TCodec>
void LoadAll(const uint8_t* pIn, int32_t* pSamples, size_t nSamples)
{
    for (size_t i = 0; i < nSamples; ++i)
        pSamples[i] = TCodec::Load(pIn + i * TCodec::BYTES);
}

template <typename TCodec>
void StoreAll(const int32_t* pSamples, uint8_t* pOut, size_t nSamples)
{
    for (size_t i = 0; i < nSamples; ++i)
        TCodec::Store(pOut + i * TCodec::BYTES, pSamples[i]);
}

size_t BytesOf(ESampleFormat format)
{
    switch (format) {
    case ESampleFormat::Unsigned8:
        return CUnsigned8Codec::BYTES;
    case ESampleFormat::Signed16:
        return CSigned16Codec::BYTES;
    case ESampleFormat::Int32:
        break;
    }
    return CInt32Codec::BYTES;
}

// The format is looked up once per run rather than once per sample, so the loop inside works with
// a single codec.
void Load(ESampleFormat format, const uint8_t* pIn, int32_t* pSamples, size_t nSamples)
{
    switch (format) {
    case ESampleFormat::Unsigned8:
        return LoadAll<CUnsigned8Codec>(pIn, pSamples, nSamples);
    case ESampleFormat::Signed16:
        return LoadAll<CSigned16Codec>(pIn, pSamples, nSamples);
    case ESampleFormat::Int32:
        return LoadAll<CInt32Codec>(pIn, pSamples, nSamples);
    }
}

void Store(ESampleFormat format, const int32_t* pSamples, uint8_t* pOut, size_t nSamples)
{
    switch (format) {
    case ESampleFormat::Unsigned8:
        return StoreAll<CUnsigned8Codec>(pSamples, pOut, nSamples);
    case ESampleFormat::Signed16:
        return StoreAll<CSigned16Codec>(pSamples, pOut, nSamples);
    case ESampleFormat::Int32:
        return StoreAll<CInt32Codec>(pSamples, pOut, nSamples);
    }
}

} // namespace

int32_t BlendDryWet(int32_t nDry, int32_t nWet, int32_t nPercent)
{
    // The products are summed in 64 bits, as a large 32-bit sample times 100 would overflow.
    // Adding 50 with the sign of the sum turns the truncating division into rounding: dry 100 and
    // wet 201 at 50 % sum to 15050, then 15100 / 100 = 151; the negated inputs give -151.
    const int64_t nSum = int64_t{nDry} * (100 - nPercent) + int64_t{nWet} * nPercent;
    return static_cast<int32_t>((nSum < 0 ? nSum - 50 : nSum + 50) / 100);
}

void CEffectChain::Add(std::unique_ptr<CEffect> pEffect, const CDryWet& mix)
{
    // The delay line stays empty here; its length depends on the stream's channels, which Prepare
    // looks at.
    m_stages.push_back({std::move(pEffect), mix, {}, 0});
}

uint32_t CEffectChain::Prepare()
{
    for (CStage& stage : m_stages) {
        if (const uint32_t nId = StartStream(*stage.pEffect, {m_nSampleRate, m_nBits, m_nChannels, m_nFrames}))
            return nId;
    }
    try {
        m_aWork.assign(STAGE_SAMPLES, 0);
        m_aDry.assign(STAGE_SAMPLES, 0);
        for (CStage& stage : m_stages) {
            // Effects keep their state by the channel index, which alternates
            // 1, 0 whatever the channels: in any stream of more than one
            // channel the delay in samples is twice the stereo one in frames.
            const size_t nSamples = m_nChannels == 1 ? static_cast<size_t>(stage.mix.delay.nMono)
                                                     : 2 * static_cast<size_t>(stage.mix.delay.nStereo);
            // A stage at 100 % never reaches Blend, so it needs no delay line.
            stage.aDelay.assign(stage.mix.nPercent == 100 ? 0 : nSamples, 0);
        }
    } catch (const std::bad_alloc&) {
        return ERROR_OUT_OF_MEMORY;
    }
    return 0;
}

void CEffectChain::Update()
{
    // The delay lines are left alone, so the dry sound runs on unbroken while a slider moves.
    for (CStage& stage : m_stages)
        stage.pEffect->Update();
}

void CEffectChain::Reset()
{
    for (CStage& stage : m_stages) {
        RestartStream(*stage.pEffect);
        std::fill(stage.aDelay.begin(), stage.aDelay.end(), 0);
        stage.nDelayPos = 0;
    }
}

// Storing and loading again through the file's codec gives exactly the loss a file would cause. In
// 16 bits, 40000 comes back as 40000 - 65536 = -25536.
int32_t CEffectChain::Wrap(int32_t nSample) const
{
    uint8_t aFile[2];
    if (m_nBits == 8) {
        CUnsigned8Codec::Store(aFile, nSample);
        return CUnsigned8Codec::Load(aFile);
    }
    CSigned16Codec::Store(aFile, nSample);
    return CSigned16Codec::Load(aFile);
}

void CEffectChain::Blend(CStage& stage, const int32_t* pDry, int32_t* pWet, size_t nSamples) const
{
    // An 8-bit file holds steps of 256; its dry samples are whole steps.
    const int32_t nStep = m_nBits == 8 ? 256 : 1;
    const size_t nDelay = stage.aDelay.size();
    for (size_t i = 0; i < nSamples; ++i) {
        int32_t nDry = pDry[i];
        if (nDelay != 0) {
            // The delay line is a ring: the swap leaves the new dry sample in the slot and takes
            // out the one put there nDelay samples ago. With a delay of 2, inputs 5, 7, 9 come out
            // as 0, 0, 5.
            std::swap(nDry, stage.aDelay[stage.nDelayPos]);
            stage.nDelayPos = stage.nDelayPos + 1 == nDelay ? 0 : stage.nDelayPos + 1;
        }
        // Rounding happens in file steps, so the result is again a whole step. For an 8-bit
        // source, dry 512 and wet 300 become 2 and 1; at 50 % the 1.5 rounds to 2, which gives
        // 512.
        pWet[i] = BlendDryWet(nDry / nStep, pWet[i] / nStep, stage.mix.nPercent) * nStep;
    }
}

void CEffectChain::ProcessSample()
{
    int32_t nSample = m_nSample;
    for (size_t nStage = 0; nStage < m_stages.size(); ++nStage) {
        CStage& stage = m_stages[nStage];
        // The first stage takes the source's sample as it is; later ones take what a file would
        // have kept. The value is held in nIn because the effect overwrites its own sample and
        // Blend still needs the input.
        const int32_t nIn = nStage == 0 ? nSample : Wrap(nSample);
        stage.pEffect->m_nChannel = m_nChannel;
        stage.pEffect->m_nSample = nIn;
        stage.pEffect->ProcessSample();
        nSample = stage.pEffect->m_nSample;
        if (stage.mix.nPercent != 100)
            Blend(stage, &nIn, &nSample, 1);
    }
    // The last stage's output is not wrapped here; whoever stores it decides what is kept.
    m_nSample = nSample;
}

void CEffectChain::ProcessBlock(const CSampleBlock& block)
{
    const auto* pIn = static_cast<const uint8_t*>(block.pIn);
    auto* pOut = static_cast<uint8_t*>(block.pOut);
    const size_t nBytes = BytesOf(block.format);
    int32_t* pWork = m_aWork.data();
    for (size_t nDone = 0; nDone < block.nSamples; nDone += STAGE_SAMPLES) {
        const size_t nRun = std::min(STAGE_SAMPLES, block.nSamples - nDone);
        // The whole run is read before any of it is stored, so input and output may be the same
        // buffer.
        Load(block.format, pIn + nDone * nBytes, pWork, nRun);
        for (size_t nStage = 0; nStage < m_stages.size(); ++nStage) {
            CStage& stage = m_stages[nStage];
            if (nStage > 0) {
                for (size_t i = 0; i < nRun; ++i)
                    pWork[i] = Wrap(pWork[i]);
            }
            const bool bBlend = stage.mix.nPercent != 100;
            // The effect works in place on pWork, so the input has to be copied first, and after
            // the wrap, to match what the effect hears.
            if (bBlend)
                std::copy_n(pWork, nRun, m_aDry.data());
            stage.pEffect->ProcessBlock({pWork, pWork, nRun, ESampleFormat::Int32});
            if (bBlend)
                Blend(stage, m_aDry.data(), pWork, nRun);
        }
        Store(block.format, pWork, pOut + nDone * nBytes, nRun);
    }
}

uint32_t CEffectChain::Finish()
{
    uint32_t nResult = 0;
    for (CStage& stage : m_stages) {
        const uint32_t nId = stage.pEffect->Finish();
        // A failure is remembered but does not end the loop, so the later stages still release
        // what they hold.
        nResult = nResult != 0 ? nResult : nId;
        // Swapping with an empty vector frees the memory, where clear() would keep the capacity.
        std::vector<int32_t>().swap(stage.aDelay);
    }
    std::vector<int32_t>().swap(m_aWork);
    std::vector<int32_t>().swap(m_aDry);
    return nResult;
}
