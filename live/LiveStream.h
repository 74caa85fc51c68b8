#pragma once

// Live playback of a file held in memory, block after block in the file's
// own sample format (an 8-bit file's bytes, a 16-bit file's samples), while
// the listener moves the sliders, chooses another effect, presses BYPASS and
// seeks:
// - a slider's move is heard from the next block on: the effect runs on
//   from where it is with its new levels (CLiveEffect);
// - another effect starts from its beginning state at the point where it is
//   chosen; every effect was started on the file's stream beforehand, so
//   choosing one obtains nothing;
// - BYPASS plays the source at the same point, delayed by as much as the
//   effect delays everything it plays (FIXED_DELAY, in samples as a chain's
//   dry sound is), so that the switch does not jump in time; the effect runs
//   on meanwhile, so that turning BYPASS off again is seamless;
// - a seek starts the effect over from its beginning state at the new point;
// - once a render of the whole file with the settings that play (the track,
//   RenderTrack.h) has come as far as the block that plays next, that block
//   and every later one is the render's, the samples Save writes. Where the
//   effect running live gives the same samples as the render there, the
//   switch is seamless; where it does not (an effect that remembers long,
//   or one whose counters started at another point), the sound steps once.
//
// Threads. Prepare runs before playback, on any thread but the audio one.
// The controls may be called on any thread: each leaves its value in an
// atomic that the audio thread takes at the start of its next block, the
// last value winning. Pull runs on the audio thread alone; it allocates
// nothing, takes no lock and makes no system call. What plays (Position,
// PlaysRender) can be read on any thread.

#include "live/LiveEffect.h"
#include "live/LiveSettings.h"
#include "live/LiveSource.h"
#include "live/RenderTrack.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class CLiveStream {
public:
    // Makes every effect of the catalogue.
    CLiveStream();

    CLiveStream(const CLiveStream&) = delete;
    CLiveStream& operator=(const CLiveStream&) = delete;

    // Starts every effect on source's stream with the levels of settings,
    // the effect of settings to play from the first frame without BYPASS,
    // and makes the track ready for source with an outline of nColumns
    // columns. source must stay as it is while the stream plays it. Returns
    // 0, or the error id with which an effect could not be started.
    uint32_t Prepare(const CLiveSource& source, const CLiveSettings& settings, size_t nColumns);

    // The controls, from any thread, taken at the start of the next block.
    void MoveLevel(size_t nSlider, int32_t nLevel);
    void ChooseEffect(size_t nEffect);
    void SetBypass(bool bBypass);
    // Plays on from frame nFrame (the end, where the file is shorter).
    void Seek(uint64_t nFrame);

    // The audio thread: the next nFrames frames into pOut (nFrames times
    // FrameBytes bytes), fewer at the end of the file. Returns the frames
    // written: 0 at the end, or before Prepare.
    size_t Pull(uint8_t* pOut, size_t nFrames);

    // The frame the next block starts at; the key of the settings the last
    // block played (CLiveSettings::Key), and whether it was the render's.
    uint64_t Position() const { return m_nPlayed.load(std::memory_order_relaxed); }
    uint32_t PlayingKey() const { return m_nPlayingKey.load(std::memory_order_relaxed); }
    bool PlaysRender() const { return m_bPlaysRender.load(std::memory_order_relaxed); }
    bool AtEnd() const { return m_pSource == nullptr || Position() >= m_pSource->Frames(); }
    // The frames of the file that play.
    uint64_t Frames() const { return m_pSource == nullptr ? 0 : m_pSource->Frames(); }

    // The bytes of one frame of the file.
    uint32_t FrameBytes() const { return m_pSource == nullptr ? 0 : m_pSource->FrameBytes(); }

    // Where the background render of the settings that play goes.
    CRenderTrack& Track() { return m_track; }
    const CRenderTrack& Track() const { return m_track; }

private:
    // Samples the scratch block holds: what the effect plays while the
    // track or BYPASS is heard instead.
    static constexpr size_t SCRATCH_SAMPLES = 4 * STAGE_SAMPLES;

    // Takes what the controls left since the last block.
    void TakeControls();
    // nSamples samples of the source delayed by the effect's fixed delay,
    // from sample nFirst of the stream, into pOut.
    void WriteDelayedSource(uint64_t nFirst, size_t nSamples, uint8_t* pOut) const;

    std::array<std::unique_ptr<CLiveEffect>, EFFECT_COUNT> m_apEffects;
    std::array<uint64_t, EFFECT_COUNT> m_anDelay = {}; // each effect's fixed delay, in samples of this stream
    const CLiveSource* m_pSource = nullptr;
    CRenderTrack m_track;

    // The audio thread's own.
    size_t m_nEffect = 0;
    bool m_bBypass = false;
    uint64_t m_nPosition = 0;
    std::array<uint8_t, SCRATCH_SAMPLES * 2> m_aScratch = {};

    // The controls as last set.
    std::array<std::atomic<int32_t>, SLIDER_COUNT> m_anLevel;
    std::atomic<size_t> m_nChosenEffect{0};
    std::atomic<bool> m_bChosenBypass{false};
    std::atomic<uint64_t> m_nSeekTo; // NO_SEEK when none is asked

    // What plays, for other threads.
    std::atomic<uint64_t> m_nPlayed{0};
    std::atomic<uint32_t> m_nPlayingKey{0};
    std::atomic<bool> m_bPlaysRender{false};
};
