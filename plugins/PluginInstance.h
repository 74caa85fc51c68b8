#pragma once

// One running plug-in, whichever of LV2 and LADSPA loaded it: an effect of
// the catalogue fed from the host's float buffers. The host's samples become
// the 16-bit samples of a WAV file (times 32768, rounded to nearest, clamped
// to [-32768, 32767]), run through the effect as a stereo or mono file would
// be, and go back divided by 32768, unclipped: clipping is the host's call.
//
// The effect runs live (CLiveEffect): a control that moved is taken at the
// start of the next run, as a slider's move is in the desktop program.
// Everything run() touches was obtained when the instance was made, so Run
// allocates nothing, takes no lock and makes no system call.

#include "plugins/PluginPorts.h"

#include "engine/SampleLoop.h"
#include "live/LiveEffect.h"

#include <array>
#include <cstdint>
#include <memory>

class CPluginInstance {
public:
    // A plug-in's instance at the host's sample rate, ready to run; nullptr
    // where the rate is not a positive whole number of samples a file could
    // hold or the effect cannot obtain its memory.
    static std::unique_ptr<CPluginInstance> Create(size_t nPlugin, double dSampleRate);
    ~CPluginInstance();

    CPluginInstance(const CPluginInstance&) = delete;
    CPluginInstance& operator=(const CPluginInstance&) = delete;

    void ConnectPort(uint32_t nPort, float* pData);

    // Starts the sound anew: the controls take the values on their ports and
    // the effect's state goes back to silence.
    void Activate();

    // Takes nFrames frames from the input ports to the output ports. A
    // control that moved since the last call is applied first, without
    // touching the effect's state. Controls step at the start of a block
    // because LV2 and LADSPA hold a control port's value for the whole call:
    // no sample within it marks when the knob moved.
    void Run(uint32_t nFrames);

private:
    CPluginInstance(const CPortLayout& layout, std::unique_ptr<CEffect> pEffect);

    // Moves each slider to where its control stands.
    void ReadControls();
    template <uint32_t CHANNELS>
    void RunFrames(uint32_t nFrames);

    // Samples per pass: one stage of the effect's block loop.
    static constexpr uint32_t PASS_SAMPLES = STAGE_SAMPLES;

    CPortLayout m_layout;
    CLiveEffect m_effect;
    std::array<const float*, 2> m_apIn = {};
    std::array<float*, 2> m_apOut = {};
    std::array<const float*, 3> m_apControl = {}; // per control port, in port order
    float* m_pLatency = nullptr;
    std::array<int32_t, PASS_SAMPLES> m_aSamples = {};              // a pass, interleaved
    std::array<std::array<int32_t, PASS_SAMPLES / 2>, 2> m_aPlanar = {}; // a stereo pass, a channel each
};

// The effect's sample for a host's float sample: times 32768, rounded to
// nearest with halves going up, held to the 16-bit range; not a number is
// silence. The offset makes the truncation a rounding and keeps every value
// it truncates positive; in double, adding it moves no sample across a
// rounding boundary. Written as selects without branches, so a loop of them
// runs on vectors.
inline int32_t SampleFromFloat(float fSample)
{
    double dOffset = static_cast<double>(fSample) * 32768.0 + 32768.5;
    dOffset = dOffset == dOffset ? dOffset : 32768.5;
    dOffset = dOffset < 0.0 ? 0.0 : dOffset;
    dOffset = dOffset > 65535.5 ? 65535.5 : dOffset;
    return static_cast<int32_t>(dOffset) - 32768;
}

inline float FloatFromSample(int32_t nSample)
{
    return static_cast<float>(nSample) * (1.0f / 32768.0f);
}

// The level a control port's value stands for: rounded to a whole level and
// held to 0..100.
int32_t LevelFromControl(float fValue);
