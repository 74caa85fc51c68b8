// The LV2 and LADSPA libraries loaded as a host loads them, each plug-in held
// against its effect run straight through the engine on the same samples.

#include "catalogue/Catalogue.h"
#include "engine/SampleLoop.h"
#include "tests/support/FailingAllocation.h"
#include "tests/support/SystemCalls.h"
#include "tests/support/WavFixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ladspa.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace kilnmoor::test;

namespace {

// Each effect fills two places in a library's list, stereo first and then mono: plug-in 7 is the
// mono one of effect 3. EffectOf and ChannelsOf both rest on this order.
constexpr size_t PLUGINS = 2 * EFFECT_COUNT;

enum class EApi { Lv2, Ladspa };

// Floats, because control ports carry floats; the test of control values also puts fractions,
// values out of range and NaN in here.
struct CLevels {
    float f1, f2, f3;
};

// The same starting values the descriptors must give as port defaults: the first slider at its
// minimum, the others at their maximum.
constexpr CLevels DEFAULTS = {0, 100, 100};
constexpr CLevels LEVEL_SETS[] = {DEFAULTS, {100, 0, 30}, {50, 50, 50}, {0, 0, 0}, {100, 100, 100}};

// Looks a function up in a library and throws if the library or the symbol is not found. The
// library is never closed, so the pointer, and the descriptors reached through it, stay good until
// the process ends. RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a
// run.
template <typename TFunction>
TFunction Entry(const char* pszLibrary, const char* pszSymbol)
{
    void* pLibrary = dlopen(pszLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!pLibrary)
        throw std::runtime_error(dlerror());
    void* pEntry = dlsym(pLibrary, pszSymbol);
    if (!pEntry)
        throw std::runtime_error(std::string("no ") + pszSymbol + " in " + pszLibrary);
    return reinterpret_cast<TFunction>(pEntry);
}

const LV2_Descriptor* Lv2Descriptor(uint32_t nIndex)
{
    // Loaded at the first call and kept. The initialization of a local static is guarded by the
    // language, so several threads may make that first call at once.
    static const auto pfnDescriptor =
        Entry<const LV2_Descriptor* (*)(uint32_t)>(KILNMOOR_LV2_LIBRARY, "lv2_descriptor");
    return pfnDescriptor(nIndex);
}

const LADSPA_Descriptor* LadspaDescriptor(unsigned long nIndex)
{
    static const auto pfnDescriptor =
        Entry<const LADSPA_Descriptor* (*)(unsigned long)>(KILNMOOR_LADSPA_LIBRARY, "ladspa_descriptor");
    return pfnDescriptor(nIndex);
}

const CEffectInfo& EffectOf(size_t nPlugin)
{
    return EffectCatalogue()[nPlugin / 2];
}

uint32_t ChannelsOf(size_t nPlugin)
{
    return nPlugin % 2 == 0 ? 2 : 1;
}

// The sliders a plug-in has controls for, in port order.
std::vector<size_t> ControlledSliders(size_t nPlugin)
{
    std::vector<size_t> sliders;
    // Control ports are numbered without gaps: if an effect reads sliders 0 and 2, the result is
    // {0, 2} and its second control drives slider 2.
    for (size_t nSlider = 0; nSlider < 3; ++nSlider) {
        if (EffectOf(nPlugin).aSliders[nSlider].bRead)
            sliders.push_back(nSlider);
    }
    return sliders;
}

// One instance of a plug-in from either library, with its ports connected to
// buffers of its own.
class CInstance {
public:
    CInstance(EApi api, size_t nPlugin, double dSampleRate)
        : m_api(api), m_nPlugin(nPlugin), m_sliders(ControlledSliders(nPlugin))
    {
        const uint32_t nChannels = ChannelsOf(nPlugin);
        if (api == EApi::Lv2) {
            const LV2_Descriptor* pDescriptor = Lv2Descriptor(static_cast<uint32_t>(nPlugin));
            m_pHandle = pDescriptor->instantiate(pDescriptor, dSampleRate, "", nullptr);
        } else {
            const LADSPA_Descriptor* pDescriptor = LadspaDescriptor(nPlugin);
            m_pHandle = pDescriptor->instantiate(pDescriptor, static_cast<unsigned long>(dSampleRate));
        }
        // A plug-in that refuses to be made leaves the handle null. Nothing is connected then,
        // Valid tells the caller, and the destructor has nothing to clean up.
        if (!m_pHandle)
            return;
        // Ports are numbered inputs first, then outputs, then controls. For stereo, 0 and 1 are
        // inputs, 2 and 3 outputs, and the controls start at 4.
        for (uint32_t c = 0; c < nChannels; ++c) {
            Connect(c, m_aIn[c].data());
            Connect(nChannels + c, m_aOut[c].data());
        }
        for (size_t k = 0; k < m_sliders.size(); ++k)
            Connect(static_cast<uint32_t>(2 * nChannels + k), &m_aControl[k]);
    }
    ~CInstance()
    {
        // The handle goes back to the library that made it, through the descriptor of the same
        // index.
        if (!m_pHandle)
            return;
        if (m_api == EApi::Lv2)
            Lv2Descriptor(static_cast<uint32_t>(m_nPlugin))->cleanup(m_pHandle);
        else
            LadspaDescriptor(m_nPlugin)->cleanup(m_pHandle);
    }
    // The plug-in holds the addresses of this object's buffers, and the destructor gives up the
    // handle. A copy would share both and clean the handle up a second time, so an instance that
    // must change hands is kept behind a pointer.
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    bool Valid() const { return m_pHandle != nullptr; }

    // Gives the plug-in an address, not a value: what pData points to is read or written during
    // later runs and must live that long.
    void Connect(uint32_t nPort, float* pData)
    {
        if (m_api == EApi::Lv2)
            Lv2Descriptor(static_cast<uint32_t>(m_nPlugin))->connect_port(m_pHandle, nPort, pData);
        else
            LadspaDescriptor(m_nPlugin)->connect_port(m_pHandle, nPort, pData);
    }

    // Hands the plug-in each input buffer as the output of its channel too,
    // as hosts that process in place do.
    void ConnectInPlace()
    {
        const uint32_t nChannels = ChannelsOf(m_nPlugin);
        for (uint32_t c = 0; c < nChannels; ++c)
            Connect(nChannels + c, m_aIn[c].data());
        // Run takes its output from the input buffers from now on. Nothing turns this back, so an
        // instance stays in place once switched.
        m_bInPlace = true;
    }

    void Activate()
    {
        if (m_api == EApi::Lv2)
            Lv2Descriptor(static_cast<uint32_t>(m_nPlugin))->activate(m_pHandle);
        else
            LadspaDescriptor(m_nPlugin)->activate(m_pHandle);
    }

    // The control values as a host sets them: the slider's level, on the port
    // of each slider the effect reads.
    void SetLevels(const CLevels& levels)
    {
        const float afLevel[3] = {levels.f1, levels.f2, levels.f3};
        // Writes to the memory the ports are already connected to, so the next run sees the values
        // without a new connect. With sliders {0, 2} and levels 10/90/20 the two controls become
        // 10 and 20, and the 90 goes nowhere.
        for (size_t k = 0; k < m_sliders.size(); ++k)
            m_aControl[k] = afLevel[m_sliders[k]];
    }

    // Runs nFrames frames of interleaved 16-bit samples from pSamples, in
    // blocks of the given sizes (repeated), and appends the output.
    void Run(const int32_t* pSamples, size_t nFrames, const std::vector<uint32_t>& blocks, std::vector<float>& output)
    {
        const uint32_t nChannels = ChannelsOf(m_nPlugin);
        // The block sizes must not be empty, and each must lie between 1 and MAX_BLOCK: a zero
        // would keep nDone from growing, and a larger size would run over the buffers. The last
        // block is cut to what is left, so 5000 frames in blocks of 1500 run as 1500, 1500, 1500
        // and 500.
        for (size_t nDone = 0, nBlock = 0; nDone < nFrames; ++nBlock) {
            const uint32_t nRun =
                static_cast<uint32_t>(std::min<size_t>(blocks[nBlock % blocks.size()], nFrames - nDone));
            // Splits the interleaved samples into a buffer per channel. A 16-bit value divided by
            // a power of two is exact in a float, so the plug-in can get back the very same
            // integer.
            for (uint32_t i = 0; i < nRun; ++i) {
                for (uint32_t c = 0; c < nChannels; ++c)
                    m_aIn[c][i] = static_cast<float>(pSamples[(nDone + i) * nChannels + c]) / 32768.0f;
            }
            RunBlock(nRun);
            // In place, the plug-in has written over its input, so the result is read from there.
            // The next block fills the inputs anew, so this does not leak into it.
            for (uint32_t i = 0; i < nRun; ++i) {
                for (uint32_t c = 0; c < nChannels; ++c)
                    output.push_back(m_bInPlace ? m_aIn[c][i] : m_aOut[c][i]);
            }
            nDone += nRun;
        }
    }

    // Runs whatever m_aIn holds, at most MAX_BLOCK frames. Tests that fill the input themselves,
    // or need just one frame, call this instead of Run.
    void RunBlock(uint32_t nFrames)
    {
        if (m_api == EApi::Lv2)
            Lv2Descriptor(static_cast<uint32_t>(m_nPlugin))->run(m_pHandle, nFrames);
        else
            LadspaDescriptor(m_nPlugin)->run(m_pHandle, nFrames);
    }

    // The largest block a test may ask for, and the length of each buffer.
    static constexpr uint32_t MAX_BLOCK = 4096;
    // Room for two channels; a mono plug-in uses the first alone. Public, so that a test can put a
    // single sample in and read one out.
    std::array<std::array<float, MAX_BLOCK>, 2> m_aIn = {};
    std::array<std::array<float, MAX_BLOCK>, 2> m_aOut = {};

private:
    EApi m_api;
    size_t m_nPlugin;
    std::vector<size_t> m_sliders; // the slider of each control port
    void* m_pHandle = nullptr;
    bool m_bInPlace = false;
    // What the control ports point to. Just the first m_sliders.size() values are connected.
    std::array<float, 3> m_aControl = {};
};

// A stretch of the stream and where the controls stand during it.
struct CSegment {
    // Counted in frames, so a stereo segment covers twice as many samples.
    size_t nFrames;
    CLevels levels;
};

// The casts cut fractions off and have no defined result for NaN, so callers pass whole levels
// here. Odd control values are for the plug-in's side of a comparison.
void SetEngineLevels(CEffect& effect, const CLevels& levels)
{
    ::SetLevels(effect, static_cast<int32_t>(levels.f1), static_cast<int32_t>(levels.f2),
                static_cast<int32_t>(levels.f3));
}

// The effect through the engine: started as a file render starts it, with the
// sliders moved between segments as a knob is turned.
std::vector<int32_t> EngineRender(size_t nPlugin, int32_t nSampleRate, const std::vector<int32_t>& samples,
                                  const std::vector<CSegment>& segments)
{
    const std::unique_ptr<CEffect> pEffect(EffectOf(nPlugin).pfnCreate());
    CEffect& effect = *pEffect;
    // The effect starts with the first segment's levels already set, which is why the loop calls
    // Update for later segments alone.
    SetEngineLevels(effect, segments.front().levels);
    EXPECT_EQ(StartStream(effect, {nSampleRate, 16, static_cast<int32_t>(ChannelsOf(nPlugin)), 0}), 0u);
    // Sized by the samples, not by the segments: the segments together have to span all of
    // samples, or the rest of the output stays zero and the comparison fails.
    std::vector<int32_t> output(samples.size());
    size_t nDone = 0;
    for (size_t nSegment = 0; nSegment < segments.size(); ++nSegment) {
        if (nSegment > 0) {
            SetEngineLevels(effect, segments[nSegment].levels);
            effect.Update();
        }
        const size_t nSamples = segments[nSegment].nFrames * ChannelsOf(nPlugin);
        // The block's length counts samples of all channels: 9000 stereo frames are 18000. Each
        // segment goes through as one block, whatever sizes the plug-in is run in.
        effect.ProcessBlock({samples.data() + nDone, output.data() + nDone, nSamples, ESampleFormat::Int32});
        nDone += nSamples;
    }
    effect.Finish();
    return output;
}

// The same through a plug-in: the controls are set before activation, and
// moved between runs at the start of every later segment.
std::vector<float> PluginRender(CInstance& instance, size_t nPlugin, const std::vector<int32_t>& samples,
                                const std::vector<CSegment>& segments, const std::vector<uint32_t>& blocks)
{
    std::vector<float> output;
    instance.SetLevels(segments.front().levels);
    instance.Activate();
    size_t nDone = 0;
    for (const CSegment& segment : segments) {
        // For the first segment this writes the values that are already there and so changes
        // nothing.
        instance.SetLevels(segment.levels);
        // Each Run starts the block sizes from the beginning and ends on the segment's last frame.
        // With sizes 256 and 33, a segment of 3001 frames ends in a block of 111, and the next one
        // opens with 256, so the controls move exactly where the engine's do.
        instance.Run(samples.data() + nDone * ChannelsOf(nPlugin), segment.nFrames, blocks, output);
        nDone += segment.nFrames;
    }
    return output;
}

// The engine's samples as the plug-in hands them back: divided by 32768,
// exactly, and never clipped.
std::vector<float> AsFloats(const std::vector<int32_t>& samples)
{
    std::vector<float> floats;
    // Only the exponent changes in the division, so the tests can compare whole vectors for
    // equality, without a tolerance.
    for (int32_t nSample : samples)
        floats.push_back(static_cast<float>(nSample) / 32768.0f);
    return floats;
}

// Names a test case, such as fuzz_mono. The framework wants these names unique, and the suffix
// keeps an effect's two plug-ins apart. Failure messages of the tests without a parameter use it
// too.
std::string PluginName(const ::testing::TestParamInfo<size_t>& info)
{
    return std::string(EffectOf(info.param).pszId) + (ChannelsOf(info.param) == 1 ? "_mono" : "_stereo");
}

// The parameter is the plug-in's index, the same in both libraries.
class EveryPlugin : public ::testing::TestWithParam<size_t> {};

TEST_P(EveryPlugin, DescribesItselfFromTheCatalogue)
{
    const size_t nPlugin = GetParam();
    const CEffectInfo& effect = EffectOf(nPlugin);
    const bool bMono = ChannelsOf(nPlugin) == 1;
    const std::vector<size_t> sliders = ControlledSliders(nPlugin);

    const LV2_Descriptor* pLv2 = Lv2Descriptor(static_cast<uint32_t>(nPlugin));
    ASSERT_NE(pLv2, nullptr);
    EXPECT_EQ(std::string(pLv2->URI), std::string("urn:kilnmoor:") + effect.pszId + (bMono ? ":mono" : ""));

    const LADSPA_Descriptor* pLadspa = LadspaDescriptor(nPlugin);
    ASSERT_NE(pLadspa, nullptr);
    EXPECT_EQ(std::string(pLadspa->Label), std::string("kilnmoor_") + effect.pszId + (bMono ? "_mono" : ""));
    // The ID follows the place in the list, so an effect put in before others would shift the IDs
    // of those after it, and hosts know a plug-in by this number.
    EXPECT_EQ(pLadspa->UniqueID, 0x4B4C00 + nPlugin);
    EXPECT_EQ(std::string(pLadspa->Name),
              "Kilnmoor " + std::string(effect.strEnglishName) + (bMono ? " (mono)" : ""));
    EXPECT_EQ(std::string(pLadspa->Copyright), "MIT");
    EXPECT_TRUE(LADSPA_IS_HARD_RT_CAPABLE(pLadspa->Properties));
    EXPECT_FALSE(LADSPA_IS_INPLACE_BROKEN(pLadspa->Properties));

    const uint32_t nAudio = 2 * ChannelsOf(nPlugin);
    const bool bDelays = (bMono ? effect.delay.nMono : effect.delay.nStereo) > 0;
    // A stereo effect with two sliders and a delay has 4 + 2 + 1 = 7 ports. This must hold before
    // going on, as the loops below index the port arrays by these counts.
    ASSERT_EQ(pLadspa->PortCount, nAudio + sliders.size() + (bDelays ? 1 : 0));
    for (uint32_t nPort = 0; nPort < nAudio; ++nPort) {
        const bool bInput = nPort < nAudio / 2;
        EXPECT_EQ(pLadspa->PortDescriptors[nPort],
                  LADSPA_PORT_AUDIO | (bInput ? LADSPA_PORT_INPUT : LADSPA_PORT_OUTPUT));
    }
    for (size_t k = 0; k < sliders.size(); ++k) {
        const uint32_t nPort = nAudio + static_cast<uint32_t>(k);
        const LADSPA_PortRangeHint& hint = pLadspa->PortRangeHints[nPort];
        EXPECT_EQ(pLadspa->PortDescriptors[nPort], LADSPA_PORT_CONTROL | LADSPA_PORT_INPUT);
        EXPECT_EQ(std::string(pLadspa->PortNames[nPort]), effect.aSliders[sliders[k]].strEnglishLabel);
        // The default's bits are masked off here and checked on their own below, since they differ
        // from slider to slider.
        EXPECT_EQ(hint.HintDescriptor & ~LADSPA_HINT_DEFAULT_MASK,
                  LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_INTEGER);
        EXPECT_EQ(hint.LowerBound, 0.0f);
        EXPECT_EQ(hint.UpperBound, 100.0f);
        // The left slider starts at the bottom, the others at the top.
        EXPECT_EQ(hint.HintDescriptor & LADSPA_HINT_DEFAULT_MASK,
                  sliders[k] == 0 ? LADSPA_HINT_DEFAULT_MINIMUM : LADSPA_HINT_DEFAULT_MAXIMUM);
    }
    // The delay, on the output control Ardour and Audacity look for by name,
    // with a default for the hosts that ask a value of every control (sox).
    if (bDelays) {
        // The delay's port is the last one, after audio and controls, so that its presence does
        // not move the others.
        const uint32_t nPort = pLadspa->PortCount - 1;
        EXPECT_EQ(pLadspa->PortDescriptors[nPort], LADSPA_PORT_CONTROL | LADSPA_PORT_OUTPUT);
        EXPECT_EQ(std::string(pLadspa->PortNames[nPort]), "latency");
        EXPECT_EQ(pLadspa->PortRangeHints[nPort].HintDescriptor, LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_0);
    }
}

TEST_P(EveryPlugin, GivesTheEnginesSamplesForAnyBlockSize)
{
    // One long block, single frames, and ragged sizes that cross the passes
    // the instance works in.
    const std::vector<std::vector<uint32_t>> blockings = {{4096}, {1}, {7, 1, 300, 1025, 2, 4096}};
    const size_t nPlugin = GetParam();
    const std::vector<int32_t> signal = Music(9000, ChannelsOf(nPlugin));
    // The engine renders once for each rate and set of levels, and both libraries are held against
    // that result in all blockings. Every comparison gets an instance of its own, so no state
    // passes from one to the next.
    for (const int32_t nSampleRate : {44100, 22050}) {
        for (const CLevels& levels : LEVEL_SETS) {
            const std::vector<CSegment> segments = {{9000, levels}};
            const std::vector<float> expected = AsFloats(EngineRender(nPlugin, nSampleRate, signal, segments));
            for (const EApi api : {EApi::Lv2, EApi::Ladspa}) {
                for (const std::vector<uint32_t>& blocks : blockings) {
                    CInstance instance(api, nPlugin, nSampleRate);
                    ASSERT_TRUE(instance.Valid());
                    EXPECT_EQ(PluginRender(instance, nPlugin, signal, segments, blocks), expected)
                        << (api == EApi::Lv2 ? "LV2" : "LADSPA") << " at " << nSampleRate << " Hz, levels "
                        << levels.f1 << "/" << levels.f2 << "/" << levels.f3 << ", first block " << blocks[0];
                }
            }
        }
    }
}

TEST_P(EveryPlugin, ProcessesInPlace)
{
    const size_t nPlugin = GetParam();
    const std::vector<int32_t> signal = Music(5000, ChannelsOf(nPlugin));
    const std::vector<CSegment> segments = {{5000, {100, 0, 30}}};
    const std::vector<float> expected = AsFloats(EngineRender(nPlugin, 44100, signal, segments));
    for (const EApi api : {EApi::Lv2, EApi::Ladspa}) {
        CInstance instance(api, nPlugin, 44100);
        ASSERT_TRUE(instance.Valid());
        // Moves the output ports after the constructor connected them to buffers of their own, and
        // before the first run.
        instance.ConnectInPlace();
        EXPECT_EQ(PluginRender(instance, nPlugin, signal, segments, {1500}), expected)
            << (api == EApi::Lv2 ? "LV2" : "LADSPA");
    }
}

TEST_P(EveryPlugin, TurnsAKnobWithoutResettingTheEffect)
{
    // The engine moves the sliders between samples and calls Update alone; a
    // control moved between runs must do the same, not start the effect over.
    const size_t nPlugin = GetParam();
    const std::vector<int32_t> signal = Music(12000, ChannelsOf(nPlugin));
    // The lengths add up to the 12000 frames of the signal, and the first levels come back at the
    // end. An effect started over at a move would lose what it had carried across the boundary and
    // differ from the engine there.
    const std::vector<CSegment> segments = {
        {3001, {0, 100, 100}}, {3000, {100, 0, 30}}, {2999, {60, 40, 0}}, {3000, {0, 100, 100}}};
    const std::vector<float> expected = AsFloats(EngineRender(nPlugin, 44100, signal, segments));
    for (const EApi api : {EApi::Lv2, EApi::Ladspa}) {
        CInstance instance(api, nPlugin, 44100);
        ASSERT_TRUE(instance.Valid());
        EXPECT_EQ(PluginRender(instance, nPlugin, signal, segments, {256, 33}), expected)
            << (api == EApi::Lv2 ? "LV2" : "LADSPA");
    }
}

TEST_P(EveryPlugin, ActivatingAgainStartsFromSilence)
{
    const size_t nPlugin = GetParam();
    const std::vector<int32_t> signal = Music(6000, ChannelsOf(nPlugin));
    for (const EApi api : {EApi::Lv2, EApi::Ladspa}) {
        CInstance instance(api, nPlugin, 44100);
        ASSERT_TRUE(instance.Valid());
        const std::vector<float> first = PluginRender(instance, nPlugin, signal, {{6000, {70, 30, 80}}}, {512});
        // Run on with other levels, then start again at the first ones.
        PluginRender(instance, nPlugin, signal, {{6000, {10, 90, 20}}}, {512});
        // PluginRender activates the instance again before it runs. Equal output means that
        // nothing is left of the 6000 frames played at the other levels.
        EXPECT_EQ(PluginRender(instance, nPlugin, signal, {{6000, {70, 30, 80}}}, {512}), first)
            << (api == EApi::Lv2 ? "LV2" : "LADSPA");
    }
}

TEST_P(EveryPlugin, RunsWithoutAllocating)
{
    const size_t nPlugin = GetParam();
    const std::vector<int32_t> signal = Music(5000, ChannelsOf(nPlugin));
    for (const EApi api : {EApi::Lv2, EApi::Ladspa}) {
        CInstance instance(api, nPlugin, 44100);
        ASSERT_TRUE(instance.Valid());
        instance.SetLevels(DEFAULTS);
        instance.Activate();
        std::vector<float> output;
        // Run appends to this vector, so its room is made before the count begins; otherwise its
        // growth would be counted against the plug-in.
        output.reserve(signal.size());
        // The lists of sizes are built up here for the same reason: a vector made in the call
        // would allocate while the count runs.
        const std::vector<uint32_t> ragged = {1, 700, 4096};
        const std::vector<uint32_t> even = {333};
        // Counts from here on. The stretch takes in uneven blocks, a moved control and even
        // blocks: 2500 frames run as 1, 700 and 1799, then as seven blocks of 333 and one of 169.
        const CCountedAllocations allocations;
        instance.Run(signal.data(), 2500, ragged, output);
        instance.SetLevels({100, 0, 50});
        instance.Run(signal.data() + 2500 * ChannelsOf(nPlugin), 2500, even, output);
        EXPECT_EQ(allocations.Count(), 0) << (api == EApi::Lv2 ? "LV2" : "LADSPA");
    }
}

// The range leaves its end out, so the indices are 0 to PLUGINS - 1.
INSTANTIATE_TEST_SUITE_P(Plugins, EveryPlugin, ::testing::Range<size_t>(0, PLUGINS), PluginName);

TEST(Plugins, ListEndsAfterThirtyPlugins)
{
    // A host counts up from 0 until it gets null, so the first index past the list has to give it.
    EXPECT_EQ(Lv2Descriptor(static_cast<uint32_t>(PLUGINS)), nullptr);
    EXPECT_EQ(LadspaDescriptor(PLUGINS), nullptr);
}

TEST(Plugins, ReportEachEffectsDelayOnTheLatencyPort)
{
    for (size_t nPlugin = 0; nPlugin < PLUGINS; ++nPlugin) {
        const CEffectInfo& effect = EffectOf(nPlugin);
        const int32_t nDelay = ChannelsOf(nPlugin) == 1 ? effect.delay.nMono : effect.delay.nStereo;
        // An effect without delay has no latency port to read.
        if (nDelay == 0)
            continue;
        for (const EApi api : {EApi::Lv2, EApi::Ladspa}) {
            CInstance instance(api, nPlugin, 44100);
            ASSERT_TRUE(instance.Valid());
            // No delay is negative, so a port the plug-in never wrote shows up as -1.
            float fLatency = -1;
            // The port after audio and controls: 4 + 2 = 6 for a stereo effect that reads two
            // sliders. CInstance does not connect it by itself.
            const size_t nLatencyPort = 2 * ChannelsOf(nPlugin) + ControlledSliders(nPlugin).size();
            instance.Connect(static_cast<uint32_t>(nLatencyPort), &fLatency);
            instance.Activate();
            // A single frame is enough: the delay has to be known after the first run, not once
            // the delay has passed.
            instance.RunBlock(1);
            EXPECT_EQ(fLatency, static_cast<float>(nDelay))
                << PluginName({nPlugin, 0}) << (api == EApi::Lv2 ? " LV2" : " LADSPA");
        }
    }
}

TEST(Plugins, InstancesRunSideBySideInOneThreadAndInSeveral)
{
    // Every plug-in of both libraries at once, four threads each taking a
    // share and running its instances in turn, a block of each at a time,
    // each instance at levels of its own.
    constexpr size_t FRAMES = 5000;
    constexpr size_t THREADS = 4;
    struct CJob {
        EApi api;
        size_t nPlugin;
        CLevels levels;
        std::unique_ptr<CInstance> pInstance;
        std::vector<float> output;
    };
    // Indexed by the number of channels less one.
    const std::vector<int32_t> aSignal[2] = {Music(FRAMES, 1), Music(FRAMES, 2)};
    std::vector<CJob> jobs;
    for (const EApi api : {EApi::Lv2, EApi::Ladspa}) {
        for (size_t nPlugin = 0; nPlugin < PLUGINS; ++nPlugin) {
            // Plug-in 3, for instance, gets 37 * 3 % 101 = 10 from LV2 and (111 + 50) % 101 = 60
            // from LADSPA, so its levels are 10/90/10 and 60/40/60. State shared between the two
            // would show in the output.
            const float fLevel = static_cast<float>((nPlugin * 37 + (api == EApi::Lv2 ? 0 : 50)) % 101);
            jobs.push_back({api, nPlugin, {fLevel, 100 - fLevel, fLevel}, nullptr, {}});
        }
    }
    // The list of jobs is complete before a thread starts. The threads keep pointers into it, and
    // adding a job could move them all.
    std::vector<std::thread> threads;
    for (size_t t = 0; t < THREADS; ++t) {
        threads.emplace_back([&jobs, &aSignal, t] {
            std::vector<CJob*> mine;
            // Thread t takes jobs t, t + 4, t + 8 and so on. No job belongs to two threads, so
            // they write to their instances and outputs without a lock.
            for (size_t j = t; j < jobs.size(); j += THREADS) {
                CJob& job = jobs[j];
                // Made inside the thread, so that creating and activating instances overlaps
                // between threads as well as running them.
                job.pInstance = std::make_unique<CInstance>(job.api, job.nPlugin, 48000);
                job.pInstance->SetLevels(job.levels);
                job.pInstance->Activate();
                mine.push_back(&job);
            }
            // FRAMES has to be a multiple of the 100 frames run at a time, or the last round would
            // read past the end of the signal.
            for (size_t nDone = 0; nDone < FRAMES; nDone += 100) {
                for (CJob* pJob : mine) {
                    const std::vector<int32_t>& signal = aSignal[ChannelsOf(pJob->nPlugin) - 1];
                    pJob->pInstance->Run(signal.data() + nDone * ChannelsOf(pJob->nPlugin), 100, {100},
                                         pJob->output);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The outputs are read after all threads have joined. The references are rendered here one
    // after another, each from an effect that shared its time with no other.
    for (const CJob& job : jobs) {
        const std::vector<int32_t>& signal = aSignal[ChannelsOf(job.nPlugin) - 1];
        EXPECT_EQ(job.output, AsFloats(EngineRender(job.nPlugin, 48000, signal, {{FRAMES, job.levels}})))
            << PluginName({job.nPlugin, 0}) << (job.api == EApi::Lv2 ? " LV2" : " LADSPA");
    }
}

TEST(Plugins, ConvertsHostSamplesAsA16BitFileHoldsThem)
{
    // Wave folding at its starting levels hands every sample back unchanged,
    // so what comes out is what the host's floats became.
    const size_t nWaveFolder = 2 * *FindEffectById("wavefold") + 1;
    struct CCase {
        float fIn;
        float fOut;
    };
    // One step of a 16-bit sample, so the cases can be written in steps.
    const float fStep = 1.0f / 32768.0f;
    // Rounding goes to the nearest step with halves upwards, for negative values too: -2.5 becomes
    // -2 and -0.5 becomes 0, while -2.7 becomes -3. The value just below a half catches rounding
    // done by adding 0.5 in float: that sum comes out as exactly 1 and would give a whole step
    // instead of 0. NaN has no nearest step and must become 0.
    const CCase cases[] = {
        {0.0f, 0.0f},
        {1000 * fStep, 1000 * fStep},
        {-32768 * fStep, -1.0f},
        {0.4f * fStep, 0.0f},
        {0.5f * fStep, fStep}, // halves round up
        {-0.5f * fStep, 0.0f},
        {-2.5f * fStep, -2 * fStep},
        {-2.7f * fStep, -3 * fStep},
        {0.49999997f * fStep, 0.0f},           // the float just below a half
        {-1000.5001f * fStep, -1001 * fStep},
        {1.0f, 32767 * fStep}, // clamped to the 16-bit range
        {3.0f, 32767 * fStep},
        {-1.5f, -1.0f},
        {std::numeric_limits<float>::infinity(), 32767 * fStep},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const EApi api : {EApi::Lv2, EApi::Ladspa}) {
        CInstance instance(api, nWaveFolder, 44100);
        ASSERT_TRUE(instance.Valid());
        instance.SetLevels(DEFAULTS);
        instance.Activate();
        // One instance serves all cases, a frame each. As the effect hands samples back unchanged,
        // a case does not colour the next.
        for (const CCase& test : cases) {
            instance.m_aIn[0][0] = test.fIn;
            instance.RunBlock(1);
            EXPECT_EQ(instance.m_aOut[0][0], test.fOut) << test.fIn;
        }
    }
}

TEST(Plugins, ReadsControlsAsWholeLevelsFrom0To100)
{
    // Control values a host may send, and the level each stands for.
    struct CCase {
        float fControl;
        float fLevel;
    };
    // Rounded to the nearest level and held to the range: 49.4 is level 49, 49.5 is 50, and 250 is
    // 100. NaN counts as 0.
    const CCase cases[] = {{-5, 0},      {0.4f, 0},  {49.4f, 49},
                           {49.5f, 50},  {99.6f, 100}, {250, 100},
                           {std::numeric_limits<float>::quiet_NaN(), 0}};
    const size_t nOverDrive = 2 * *FindEffectById("overdrive");
    const std::vector<int32_t> signal = Music(3000, 2);
    for (const CCase& test : cases) {
        const std::vector<float> expected =
            AsFloats(EngineRender(nOverDrive, 44100, signal, {{3000, {test.fLevel, 100 - test.fLevel, 0}}}));
        for (const EApi api : {EApi::Lv2, EApi::Ladspa}) {
            CInstance instance(api, nOverDrive, 44100);
            ASSERT_TRUE(instance.Valid());
            // The second slider gets the same whole level on both sides, so the first is the one
            // under test: for 49.4 the plug-in runs at 49.4/51/0 and the engine at 49/51/0.
            const std::vector<CSegment> segments = {{3000, {test.fControl, 100 - test.fLevel, 0}}};
            EXPECT_EQ(PluginRender(instance, nOverDrive, signal, segments, {700}), expected) << test.fControl;
        }
    }
}

TEST(Plugins, RunAsksNothingOfTheSystem)
{
    // strace records every call the probe makes; between its two marks every
    // plug-in runs, with a knob turned, and nothing may reach the system.
    const std::optional<std::vector<std::string>> calls = CallsBetweenMarks(
        "'" KILNMOOR_RUN_PROBE "' '" KILNMOOR_LV2_LIBRARY "' '" KILNMOOR_LADSPA_LIBRARY "'");
    if (!calls)
        GTEST_SKIP() << "strace is not installed";
    // Compared with an empty list rather than by its length, so a failure prints the calls that
    // were made.
    EXPECT_EQ(*calls, std::vector<std::string>{});
}

TEST(Plugins, RefusesSampleRatesNoFileCouldHold)
{
    // 0.5 would be 0 as a whole number, 3e9 does not fit the 32-bit signed rate the engine's
    // stream takes, and NaN answers false to comparisons with either bound. The descriptor is
    // called directly because a refusal leaves no instance to hold.
    for (const double dRate : {0.0, -44100.0, 0.5, 3e9, std::numeric_limits<double>::quiet_NaN()}) {
        const LV2_Descriptor* pDescriptor = Lv2Descriptor(0);
        EXPECT_EQ(pDescriptor->instantiate(pDescriptor, dRate, "", nullptr), nullptr) << dRate;
    }
    // This rate is an unsigned whole number, so zero and a value too large are the cases left to
    // try.
    for (const unsigned long nRate : {0ul, 3000000000ul}) {
        const LADSPA_Descriptor* pDescriptor = LadspaDescriptor(0);
        EXPECT_EQ(pDescriptor->instantiate(pDescriptor, nRate), nullptr) << nRate;
    }
}

} // namespace

TEST(Plugins, CarryTheirVersionSoThatAHostTakesTheNewerBundle)
{
    // Two copies of the bundle where a host searches, of 1.0.0.0 and of
    // 1.0.0.1: lilv takes the newer one, whichever it finds first. The
    // build's bundle is the one of the changelog's version.
    if (std::system("command -v lv2info >/dev/null") != 0)
        GTEST_SKIP() << "lv2info is not installed (package lilv-utils)";
    const CTempDir dir;
    const std::filesystem::path built = std::filesystem::path(KILNMOOR_LV2_LIBRARY).parent_path();
    const std::pair<const char*, const char*> aBundles[] = {
        {"1.0.0.0", "1.0.0.0"}, {"1.0.0.1", "1.0.0.1"}, {"changelog", KILNMOOR_VERSION}};
    for (const auto& [pszFolder, pszVersion] : aBundles) {
        const std::filesystem::path bundle = dir / pszFolder / "kilnmoor.lv2";
        std::filesystem::create_directories(bundle);
        // All the bundles link to the one built library, so what tells them apart is the
        // description written beside it.
        std::filesystem::create_symlink(KILNMOOR_LV2_LIBRARY, bundle / "kilnmoor.so");
        const std::string strWrite =
            "'" KILNMOOR_LV2_TTL "' '" + bundle.string() + "' kilnmoor.so " + pszVersion + " >/dev/null";
        // Later steps read what this command writes, so the test ends here if it fails.
        ASSERT_EQ(std::system(strWrite.c_str()), 0) << pszVersion;
    }
    // Both orders are searched, so a host that simply took the first bundle it found would fail
    // one of them.
    const std::pair<const char*, const char*> aSearches[] = {{"1.0.0.0", "1.0.0.1"}, {"1.0.0.1", "1.0.0.0"}};
    for (const auto& [pszFirst, pszSecond] : aSearches) {
        const std::string strCommand = "LV2_PATH='" + (dir / pszFirst).string() + ":" + (dir / pszSecond).string()
            + "' lv2info urn:kilnmoor:lofi 2>/dev/null";
        // Closes the pipe however the test leaves this scope, also when a check ends it early.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(strCommand.c_str(), "r"), pclose);
        ASSERT_NE(pipe, nullptr);
        std::string strBundle;
        // Reads to the end, so that lv2info can finish writing, and keeps the line that names the
        // bundle it chose.
        for (char aLine[4096]; std::fgets(aLine, sizeof aLine, pipe.get()) != nullptr;) {
            if (std::string(aLine).find("Bundle:") != std::string::npos)
                strBundle = aLine;
        }
        EXPECT_NE(strBundle.find((dir / "1.0.0.1" / "kilnmoor.lv2").string()), std::string::npos)
            << pszFirst << " first: " << strBundle;
    }
    // Each description in the build's own bundle must match, byte for byte, the one just written
    // for KILNMOOR_VERSION. A bundle built with another version would differ here.
    for (const auto& entry : std::filesystem::directory_iterator(built)) {
        if (entry.path().extension() == ".ttl") {
            EXPECT_EQ(ReadFile(entry.path()), ReadFile(dir / "changelog" / "kilnmoor.lv2" / entry.path().filename()))
                << entry.path();
        }
    }
}
