#pragma once

// The outline of a sound, to draw its waveform by: its frames cut into
// columns of equal length, with the lowest and the highest sample of each
// column over every channel, as 16-bit values (an 8-bit file's steps times
// 256). One thread adds the samples in order as they come; any thread may
// read the columns meanwhile and sees each one whole, as far as it has come.

#include "engine/SampleLoop.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class CWaveOverview {
public:
    // nColumns empty columns over nFrames frames of nChannels channels.
    void Reset(size_t nColumns, uint64_t nFrames, uint32_t nChannels);

    // Every column empty again.
    void Clear();

    // nSamples samples in format from pSamples, the first of them sample
    // nFirst of the sound. A sample past the last whole frame counts in the
    // last frame's column.
    void Add(const uint8_t* pSamples, ESampleFormat format, uint64_t nFirst, size_t nSamples);

    size_t Columns() const { return m_nColumns; }

    // The lowest and the highest sample of column nColumn so far; false
    // while none of its samples has come.
    bool Column(size_t nColumn, int32_t& nLow, int32_t& nHigh) const;

private:
    // The first frame of column nColumn.
    uint64_t FirstFrame(uint64_t nColumn) const;
    template <typename TCodec>
    void AddAs(const uint8_t* pSamples, uint64_t nFirst, size_t nSamples);

    // Each column's low and high half, as 16-bit values; empty columns hold
    // a low above their high.
    std::unique_ptr<std::atomic<uint32_t>[]> m_aColumns;
    size_t m_nColumns = 0;
    uint64_t m_nFrames = 0;
    uint32_t m_nChannels = 1;
};
