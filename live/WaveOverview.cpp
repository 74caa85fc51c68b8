/*
 * Reduces samples to a lowest and a highest value per column, both packed into one atomic word so
 * that a reader gets a matching pair. Reset makes the columns and must come before Add, which
 * picks the codec once and lets AddAs go through the block column by column.
 */
#include "live/WaveOverview.h"

#include <algorithm>

namespace {

// The casts to 16 bits stop a negative high from spilling its sign into the low's half: Pack(-2,
// 5) is 0xFFFE0005.
uint32_t Pack(int32_t nLow, int32_t nHigh)
{
    return static_cast<uint32_t>(static_cast<uint16_t>(nLow)) << 16 | static_cast<uint16_t>(nHigh);
}

// Any 16-bit sample replaces both starting values, so the first one needs no special case.
constexpr int32_t EMPTY_LOW = 32767;
constexpr int32_t EMPTY_HIGH = -32768;

} // namespace

void CWaveOverview::Reset(size_t nColumns, uint64_t nFrames, uint32_t nChannels)
{
    m_aColumns = std::make_unique<std::atomic<uint32_t>[]>(nColumns);
    m_nColumns = nColumns;
    m_nFrames = nFrames;
    m_nChannels = std::max<uint32_t>(nChannels, 1);
    Clear();
}

void CWaveOverview::Clear()
{
    for (size_t nColumn = 0; nColumn < m_nColumns; ++nColumn)
        m_aColumns[nColumn].store(Pack(EMPTY_LOW, EMPTY_HIGH), std::memory_order_relaxed);
}

bool CWaveOverview::Column(size_t nColumn, int32_t& nLow, int32_t& nHigh) const
{
    const uint32_t nPacked = m_aColumns[nColumn].load(std::memory_order_relaxed);
    nLow = static_cast<int16_t>(nPacked >> 16);
    nHigh = static_cast<int16_t>(nPacked & 0xFFFF);
    return nLow <= nHigh;
}

// Rounds up, to invert that division: with 10 frames in 4 columns, column 1 starts at frame 3,
// since 2 * 4 / 10 is 0 and 3 * 4 / 10 is 1.
uint64_t CWaveOverview::FirstFrame(uint64_t nColumn) const
{
    // Frame f belongs to column f * columns / frames, rounded down.
    return (nColumn * m_nFrames + m_nColumns - 1) / m_nColumns;
}

template <typename TCodec>
void CWaveOverview::AddAs(const uint8_t* pSamples, uint64_t nFirst, size_t nSamples)
{
    const uint64_t nEnd = nFirst + nSamples;
    uint64_t nSample = nFirst;
    while (nSample < nEnd) {
        // The last frame's column takes what follows it too.
        const uint64_t nFrame = std::min(nSample / m_nChannels, m_nFrames - 1);
        const uint64_t nColumn = nFrame * m_nColumns / m_nFrames;
        const uint64_t nColumnEnd = nFrame + 1 == m_nFrames || nColumn + 1 == m_nColumns
            ? nEnd
            : std::min(nEnd, FirstFrame(nColumn + 1) * m_nChannels);
        int32_t nLow;
        int32_t nHigh;
        // Takes up what an earlier block left, as a block may end inside a column.
        Column(nColumn, nLow, nHigh);
        for (; nSample < nColumnEnd; ++nSample) {
            const int32_t nValue = TCodec::Load(pSamples + (nSample - nFirst) * TCodec::BYTES);
            nLow = std::min(nLow, nValue);
            nHigh = std::max(nHigh, nValue);
        }
        m_aColumns[nColumn].store(Pack(nLow, nHigh), std::memory_order_relaxed);
    }
}

void CWaveOverview::Add(const uint8_t* pSamples, ESampleFormat format, uint64_t nFirst, size_t nSamples)
{
    // Either being zero would make AddAs divide by zero.
    if (m_nColumns == 0 || m_nFrames == 0)
        return;
    if (format == ESampleFormat::Unsigned8)
        AddAs<CUnsigned8Codec>(pSamples, nFirst, nSamples);
    else
        AddAs<CSigned16Codec>(pSamples, nFirst, nSamples);
}
