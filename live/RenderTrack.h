#pragma once

// The background render of the whole file with the settings of the moment,
// as far as it has come: the bytes Save writes, which the live stream plays
// from the moment they reach the play position. The track also keeps the
// outline of the render beside the source's and how much louder or quieter
// the render is, for the hosts to show.
//
// One writer at a time fills the track: a render on a thread of its own
// (RenderTrack, below), or a host handing over what a render elsewhere made
// (the page's worker). Any thread reads it meanwhile. A new render starts
// the track over under a new key; a reader asks for the key it wants and
// gets nothing of another, and what it read while the track was started
// over is found out and given up, so that it never plays half of one render
// and half of the next. Reading takes no lock and allocates nothing.

#include "live/LiveSettings.h"
#include "live/LiveSource.h"
#include "live/WaveOverview.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class CRenderTrack {
public:
    // Makes room for a render of source and draws the source's outline in
    // nColumns columns; the track is empty. Not while it is read or written.
    void Prepare(const CLiveSource& source, size_t nColumns);

    // The writer's side. Starts the track over for the render of the
    // settings whose key is nKey.
    void Begin(uint32_t nKey);
    // The render's file as its writer puts it out, in order: the 44-byte
    // header, which is passed over, then the samples. What goes past the
    // samples (a pad byte) is left out.
    void Write(const uint8_t* pData, size_t nSize);

    // The key of the render the track holds.
    uint32_t Key() const { return m_nKey.load(std::memory_order_acquire); }
    // The frames of the render of nKey that are there: none while the track
    // holds another render.
    uint64_t ReadyFrames(uint32_t nKey) const;
    bool IsComplete(uint32_t nKey) const { return ReadyFrames(nKey) == m_nFrames; }

    // Copies nSamples samples of the render of nKey, from sample nFirst, to
    // pOut in the file's format. False, with pOut's bytes meaning nothing,
    // where they are not all there or the track was started over meanwhile.
    bool Read(uint32_t nKey, uint64_t nFirst, size_t nSamples, uint8_t* pOut) const;

    const CWaveOverview& SourceOverview() const { return m_sourceOverview; }
    // The outline of the render in the track as far as it has come.
    const CWaveOverview& RenderOverview() const { return m_renderOverview; }

    // How much louder the render of nKey is than the source over the part
    // rendered, in dB of their RMS levels (negative: quieter): minus infinity
    // for a silent render; nothing while the track holds another render or
    // that part of the source is silent.
    std::optional<double> LevelChange(uint32_t nKey) const;

private:
    // Adds the samples from m_nCounted up to nReady bytes to the outline
    // and the sums of squares.
    void Count(uint64_t nReady);

    const CLiveSource* m_pSource = nullptr;
    std::vector<uint8_t> m_aSamples;
    uint64_t m_nFrames = 0;
    // Odd while the track is being started over: a reader that sees it
    // change gives up what it read.
    std::atomic<uint32_t> m_nSequence{0};
    std::atomic<uint32_t> m_nKey{0};
    std::atomic<uint64_t> m_nReady{0}; // bytes of samples written
    uint64_t m_nHeaderLeft = 0;        // of the render's file, still to pass over
    uint64_t m_nCounted = 0;           // bytes in the outline and the sums
    double m_dSourceSquares = 0;
    double m_dRenderSquares = 0;
    std::atomic<double> m_dLevelChange{0}; // NaN: that part of the source is silent
    CWaveOverview m_sourceOverview;
    CWaveOverview m_renderOverview;
};

// Renders source with settings into track, exactly as Save renders the file,
// telling observer its progress (which may cancel it) and any failure.
// Returns what Render returns.
int32_t RenderTrack(const CLiveSource& source, const CLiveSettings& settings, CRenderTrack& track,
                    IRenderObserver& observer);
