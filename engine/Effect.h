#pragma once

// The base of every effect: a sound processor that transforms one sample at a
// time. A host drives it in this order:
//   1. sets the three sliders (SetParam1 to SetParam3);
//   2. starts it on a stream with StartStream, below, which sets the stream
//      fields, calls Prepare (which obtains whatever the stream or the
//      largest slider setting sizes), Update and Reset, and points the
//      channel index at the first sample;
//   3. hands it every sample in stream order, through ProcessSample one at a
//      time or ProcessBlock for a run of them;
//   4. calls Finish, which releases what Prepare obtained.
// The sliders may be set again between any two samples: Update recomputes
// what they set and keeps the state, so a knob turns while the sound runs.
// Everything an effect keeps is a member of its object, so any number of
// effects run side by side, in one thread or several.

#include <cstddef>
#include <cstdint>
#include <string>

class IRenderObserver;
struct CSampleBlock;

// The stream an effect runs over.
struct CStreamFormat {
    int32_t nSampleRate = 0;
    int32_t nBits = 16;    // of the source's samples: 8 or 16
    int32_t nChannels = 1;
    int32_t nFrames = 0;   // 0 where the length is not known
};

// The delay in frames an effect puts on every sound, for mono and for stereo
// streams; none where the effect declares none, or where the delay is itself
// the sound (a chorus). An effect with one declares it as FIXED_DELAY. A
// stream of more than two channels is delayed by twice the stereo figure in
// samples, as the channel index alternates 1, 0 whatever the channels.
struct CFixedDelay {
    int32_t nMono = 0;
    int32_t nStereo = 0;
};

class CEffect {
public:
    CEffect() = default;
    virtual ~CEffect() = default;

    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    // Sets the effect up for the stream in m_nSampleRate, m_nBits,
    // m_nChannels and m_nFrames. Returns 0 to go on, or an error id (1006
    // when memory cannot be obtained).
    virtual uint32_t Prepare();

    // Recomputes what the sliders set from m_dParam1 to m_dParam3.
    virtual void Update();

    // Puts every piece of state to where a stream starts: silence.
    virtual void Reset();

    // Transforms m_nSample in place for channel m_nChannel. The result is
    // written as it stands, without limiting.
    virtual void ProcessSample() = 0;

    // Runs after the last sample of a complete stream; releases what Prepare
    // obtained. Returns 0, or an error id.
    virtual uint32_t Finish();

    // Runs the samples of a block through ProcessSample in order, with the
    // channel rule of a stream. The effects of the catalogue override it with
    // a loop that calls their own ProcessSample directly (SampleLoop.h).
    virtual void ProcessBlock(const CSampleBlock& block);

    // Slider position nPos of nRange (0 at the top) becomes a parameter in
    // [1, 16] (ParamFromPosition): 16 at the top, 1 at the bottom.
    void SetParam1(int32_t nPos, int32_t nRange);
    void SetParam2(int32_t nPos, int32_t nRange);
    void SetParam3(int32_t nPos, int32_t nRange);

    // Renders the WAV file strSource through this effect into strDest, with
    // the sliders as they are set, as RenderFile does (FileRender.h);
    // failures are told to observer (without one, printed on stderr).
    // Returns 0 when the destination is complete, the error id of a failure
    // (1008 for a destination that is the source), 1 for an unexpected
    // failure, or RENDER_CANCELLED (Render.h).
    int32_t ProcessFile(const std::string& strSource, const std::string& strDest);
    int32_t ProcessFile(const std::string& strSource, const std::string& strDest, IRenderObserver& observer);

    // The stream's frames (0 where the length is not known), the sample being
    // processed, in [-32768, 32767] on entry, the stream's samples per second,
    // bits per sample of the source (8 or 16) and channels, and the sample's
    // channel index: in a stream of more than one channel it alternates 1, 0,
    // 1, 0 from the first sample on, so the left sample of a stereo frame is
    // channel 1 and the right one channel 0. The sample and its channel index
    // are kept apart: the block loop stores both before every sample, and
    // side by side they would be merged into one wide store that the effect's
    // narrow loads of them cannot be forwarded from.
    int32_t m_nFrames = 0;
    int32_t m_nSample = 0;
    int32_t m_nSampleRate = 0;
    int32_t m_nBits = 0;
    int32_t m_nChannels = 0;
    int32_t m_nChannel = 0;
    // m_dParam2 precedes m_dParam1 on purpose: the fields keep the layout the
    // effect object has had from its first version, field for field. Nothing
    // reads them by position, so the order changes neither output nor speed.
    double m_dParam2 = 16.0;
    double m_dParam1 = 16.0;
    double m_dParam3 = 16.0;
};

// The parameter a slider at position nPos of nRange (0 at the top) sets: 16
// at the top, 1 at the bottom.
double ParamFromPosition(int32_t nPos, int32_t nRange);

// Starts effect on a stream: sets the stream fields, prepares the effect,
// applies its sliders as they stand, puts its state to silence and its
// channel index to the first sample's. Returns 0, or the error id with which
// Prepare failed; then the effect is not started and owes no Finish. Every
// host starts its effects here.
uint32_t StartStream(CEffect& effect, const CStreamFormat& format);

// Starts the sound over on the stream the effect runs: the sliders as they
// stand, the state at silence, the channel index at the first sample's.
void RestartStream(CEffect& effect);
