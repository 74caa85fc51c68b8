/*
 * Keeps one render's samples in memory for readers on other threads, and runs the render that
 * fills it. RenderTrack starts the track over with Begin, then renders through a CWaveWriter whose
 * sink hands each piece to Write, which drops the header, stores the samples and has Count extend
 * the outline and the level sums. ReadyFrames and Read take no lock: they look at the sequence and
 * the key first, and at the sequence again at the end. Prepare has to come before all of this, as
 * it sizes the buffer, and Begin before each render's first Write.
 */
#include "live/RenderTrack.h"

#include "engine/Render.h"
#include "engine/Texts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// The key of no settings: the track holds no render.
constexpr uint32_t NO_KEY = UINT32_MAX;
// Every render's file starts with a header of this many bytes.
constexpr uint64_t RENDER_HEADER_BYTES = 44;

// A render's destination that is the track.
class CTrackSink final : public IByteSink {
public:
    explicit CTrackSink(CRenderTrack& track) : m_track(track) {}

    // Reports success even for bytes the track leaves out, so a render does not fail on a pad
    // byte.
    bool Write(const uint8_t* pData, size_t nSize) override
    {
        m_track.Write(pData, nSize);
        return true;
    }
    bool Commit() override { return true; }
    // What a cancelled render put in the track is its samples all the same.
    void Discard() override {}
    std::string Name() const override { return "memory"; }

private:
    CRenderTrack& m_track;
};

template <typename TCodec>
double SumOfSquares(const uint8_t* pSamples, size_t nSamples)
{
    double dSum = 0;
    for (size_t i = 0; i < nSamples; ++i) {
        const double dValue = TCodec::Load(pSamples + i * TCodec::BYTES);
        dSum += dValue * dValue;
    }
    return dSum;
}

double SumOfSquares(const uint8_t* pSamples, ESampleFormat format, size_t nSamples)
{
    return format == ESampleFormat::Unsigned8 ? SumOfSquares<CUnsigned8Codec>(pSamples, nSamples)
                                              : SumOfSquares<CSigned16Codec>(pSamples, nSamples);
}

} // namespace

void CRenderTrack::Prepare(const CLiveSource& source, size_t nColumns)
{
    m_pSource = &source;
    // Full size from the start: Write copies into this buffer and never grows it, so it does not
    // move under a reader.
    m_aSamples.assign(static_cast<size_t>(source.Samples()) * source.BytesPerSample(), 0);
    m_nFrames = source.Frames();
    m_nKey.store(NO_KEY, std::memory_order_relaxed);
    m_nReady.store(0, std::memory_order_relaxed);
    m_sourceOverview.Reset(nColumns, m_nFrames, source.Channels());
    m_sourceOverview.Add(source.Data(), source.SampleFormat(), 0, static_cast<size_t>(source.Samples()));
    m_renderOverview.Reset(nColumns, m_nFrames, source.Channels());
}

void CRenderTrack::Begin(uint32_t nKey)
{
    // The sequence turns odd before anything of the last render is
    // overwritten, and even again once the new key is there. The samples are
    // copied in plainly: the fences keep the compiler from moving them
    // across the sequence, and the reader's second look at it tells whether
    // any of what it copied was being overwritten.
    const uint32_t nSequence = m_nSequence.load(std::memory_order_relaxed);
    m_nSequence.store(nSequence + 1, std::memory_order_relaxed);
    // Pairs with the acquire fence in Read: a reader that copied a byte written after this point
    // finds the sequence changed at its second look.
    std::atomic_thread_fence(std::memory_order_release);
    m_nKey.store(nKey, std::memory_order_relaxed);
    m_nReady.store(0, std::memory_order_relaxed);
    m_nHeaderLeft = RENDER_HEADER_BYTES;
    m_nCounted = 0;
    m_dSourceSquares = m_dRenderSquares = 0;
    // Not a number until Count has sums to compare; LevelChange turns it into no value.
    m_dLevelChange.store(std::numeric_limits<double>::quiet_NaN(), std::memory_order_relaxed);
    m_renderOverview.Clear();
    m_nSequence.store(nSequence + 2, std::memory_order_release);
}

void CRenderTrack::Write(const uint8_t* pData, size_t nSize)
{
    // The header may come in pieces: after blocks of 30 and 100 bytes, the first is passed over
    // whole, 14 bytes of the second follow, and 86 are kept as samples.
    const size_t nHeader = static_cast<size_t>(std::min<uint64_t>(m_nHeaderLeft, nSize));
    m_nHeaderLeft -= nHeader;
    pData += nHeader;
    nSize -= nHeader;
    const uint64_t nReady = m_nReady.load(std::memory_order_relaxed);
    const size_t nTake = static_cast<size_t>(std::min<uint64_t>(nSize, m_aSamples.size() - nReady));
    if (nTake == 0)
        return;
    std::memcpy(m_aSamples.data() + nReady, pData, nTake);
    Count(nReady + nTake);
    // Stored last, with release, so that a reader who sees the new count also sees the bytes below
    // it, already counted in the outline.
    m_nReady.store(nReady + nTake, std::memory_order_release);
}

void CRenderTrack::Count(uint64_t nReady)
{
    const uint32_t nBytes = m_pSource->BytesPerSample();
    const ESampleFormat format = m_pSource->SampleFormat();
    // Counts whole samples only. With 16-bit samples and 5 bytes ready, two samples are counted
    // and m_nCounted is 4; the fifth byte waits until its other half has come.
    const uint64_t nFirst = m_nCounted / nBytes;
    const size_t nSamples = static_cast<size_t>(nReady / nBytes - nFirst);
    if (nSamples == 0)
        return;
    const size_t nOffset = static_cast<size_t>(nFirst * nBytes);
    m_renderOverview.Add(m_aSamples.data() + nOffset, format, nFirst, nSamples);
    m_dRenderSquares += SumOfSquares(m_aSamples.data() + nOffset, format, nSamples);
    m_dSourceSquares += SumOfSquares(m_pSource->Data() + nOffset, format, nSamples);
    m_nCounted = (nFirst + nSamples) * nBytes;
    // The ratio of the sums of squares is that of the squared RMS levels, as both cover the same
    // number of samples, hence 10 and not 20. A render at half the amplitude gives 10 *
    // log10(0.25), about -6 dB; a silent one gives minus infinity.
    const double dChange = m_dSourceSquares == 0 ? std::numeric_limits<double>::quiet_NaN()
                                                 : 10.0 * std::log10(m_dRenderSquares / m_dSourceSquares);
    m_dLevelChange.store(dChange, std::memory_order_relaxed);
}

uint64_t CRenderTrack::ReadyFrames(uint32_t nKey) const
{
    const uint32_t nSequence = m_nSequence.load(std::memory_order_acquire);
    if ((nSequence & 1) != 0 || m_nKey.load(std::memory_order_relaxed) != nKey)
        return 0;
    const uint64_t nReady = m_nReady.load(std::memory_order_acquire);
    // The key and the count are loaded one after the other; a Begin in between would pair the old
    // key with the new render's count.
    if (m_nSequence.load(std::memory_order_relaxed) != nSequence || m_pSource == nullptr)
        return 0;
    return std::min(nReady / m_pSource->FrameBytes(), m_nFrames);
}

bool CRenderTrack::Read(uint32_t nKey, uint64_t nFirst, size_t nSamples, uint8_t* pOut) const
{
    const uint32_t nSequence = m_nSequence.load(std::memory_order_acquire);
    if ((nSequence & 1) != 0 || m_nKey.load(std::memory_order_relaxed) != nKey)
        return false;
    const uint32_t nBytes = m_pSource->BytesPerSample();
    const uint64_t nEnd = (nFirst + nSamples) * nBytes;
    if (nEnd > m_nReady.load(std::memory_order_acquire))
        return false;
    std::memcpy(pOut, m_aSamples.data() + nFirst * nBytes, nSamples * nBytes);
    // Keeps the copy ahead of the second look at the sequence; otherwise the look could come first
    // and miss a Begin that overlapped the copy.
    std::atomic_thread_fence(std::memory_order_acquire);
    return m_nSequence.load(std::memory_order_relaxed) == nSequence;
}

std::optional<double> CRenderTrack::LevelChange(uint32_t nKey) const
{
    if (Key() != nKey)
        return std::nullopt;
    const double dChange = m_dLevelChange.load(std::memory_order_relaxed);
    if (std::isnan(dChange))
        return std::nullopt;
    return dChange;
}

int32_t RenderTrack(const CLiveSource& source, const CLiveSettings& settings, CRenderTrack& track,
                    IRenderObserver& observer)
{
    // Checked before Begin, so that settings refused here leave the render already held in place,
    // and before nEffect indexes the catalogue.
    if (settings.nEffect >= EFFECT_COUNT) {
        ReportError(observer, ERROR_CREATE_DEST);
        return RENDER_UNEXPECTED;
    }
    track.Begin(settings.Key());
    try {
        const std::unique_ptr<CEffect> pEffect = EffectCatalogue()[settings.nEffect].pfnCreate();
        SetLevels(*pEffect, settings.aLevels[0], settings.aLevels[1], settings.aLevels[2]);
        CHeldFileSource file(source.File(), source.Name());
        CTrackSink sink(track);
        CWaveReader reader(file);
        CWaveWriter writer(sink);
        return Render(*pEffect, reader, writer, observer);
    } catch (const std::bad_alloc&) {
        return static_cast<int32_t>(ReportError(observer, ERROR_OUT_OF_MEMORY));
    }
}
