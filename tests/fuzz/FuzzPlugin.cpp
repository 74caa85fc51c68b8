// The plug-ins as a careless host drives them, through their real LV2 and
// LADSPA descriptors: any plug-in at any sample rate, blocks of 0 to 8192
// frames, control values and audio that include NaN, infinities, denormals,
// negatives and values far out of range, restarts at any time, and input and
// output in one buffer. An instance exists exactly for the rates a file can
// hold; run() allocates nothing and gives finite samples; and an instance
// whose outputs overwrite its inputs gives what one with buffers of its own
// gives.
//
// Input: API, plug-in, sample rate, then steps: runs (frames and the samples'
// pattern), control moves, restarts, buffer layouts.

#include "plugins/PluginPorts.h"
#include "tests/fuzz/FuzzSupport.h"

#include <ladspa.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

using namespace kilnmoor::fuzz;

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t nIndex);
extern "C" const LADSPA_Descriptor* ladspa_descriptor(unsigned long nIndex);

// The sanitizers' allocation hooks; absent from a build without them, which
// then leaves the allocation check to the plug-in tests.
extern "C" [[gnu::weak]] int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                                      void (*)(const volatile void*));

namespace {

constexpr uint32_t MAX_FRAMES = 8192;
// Eight full blocks. Once an input has used them up, its further runs go on with 0 frames.
constexpr uint32_t MAX_FRAMES_PER_INPUT = 65536;
constexpr size_t MAX_STEPS = 48;

// The hook fires for allocations anywhere in the process. The flag narrows the count to this
// thread while it is inside run().
thread_local bool t_bInRun = false;
thread_local long t_nAllocationsInRun = 0;

void CountAllocation(const volatile void* /*p*/, size_t /*nSize*/)
{
    if (t_bInRun)
        ++t_nAllocationsInRun;
}

// The installer wants a pair of hooks. Frees are not counted, so a run() that only frees passes
// the check.
void IgnoreFree(const volatile void* /*p*/) {}

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
constexpr float DENORMAL = std::numeric_limits<float>::denorm_min();
constexpr float HALF_STEP = 0.5f / 32768.0f; // a tie between two 16-bit samples

// Gathered around both ends of the accepted range: 1.0 and 2147483647.0 must give an instance,
// 0.9999999 and 2147483647.4 must not.
constexpr double LV2_RATES[] = {44100.0, 48000.0, 8000.0, 192000.0, 1.0, 1.4999, 1.5, 0.9999999, 0.5, 0.0, -0.0,
                                -44100.0, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                2147483647.0, 2147483647.4, 2147483647.6, 2147483648.0, 1e300,
                                std::numeric_limits<double>::denorm_min(), 44100.5};
constexpr unsigned long LADSPA_RATES[] = {44100, 48000, 8000, 1, 0, 2147483647, 2147483648ul,
                                          std::numeric_limits<unsigned long>::max()};

// Includes the neighbours of 0.5, 99.5 and 100.5, where rounding to a whole level would turn over.
constexpr float CONTROLS[] = {0.0f, 100.0f, 50.0f, NOT_A_NUMBER, -NOT_A_NUMBER, INF, -INF, -1.0f, -0.0f,
                              0.49999997f, 0.5f, 0.50000006f, 99.49999f, 99.5f, 100.4f, 100.5f, 101.0f, 1e9f, -1e9f,
                              std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), DENORMAL, 33.3f};

// The first entry matters: an empty pattern reads as byte 0, which picks it. HALF_STEP and its
// triple lie at 0.5 and 1.5 steps of 16 bits.
constexpr float SAMPLES[] = {NOT_A_NUMBER, -NOT_A_NUMBER, INF, -INF, std::numeric_limits<float>::max(),
                             -std::numeric_limits<float>::max(), std::numeric_limits<float>::min(), DENORMAL,
                             -DENORMAL, 1e-39f, 0.0f, -0.0f, 1.0f, -1.0f, 1.5f, -1.5f, 2.0f, -2.0f, 1e30f, -1e30f,
                             HALF_STEP, -HALF_STEP, 3 * HALF_STEP, -3 * HALF_STEP, 32767.0f / 32768.0f,
                             32767.5f / 32768.0f, -32768.5f / 32768.0f, 1.0000001f, -1.0000001f};

constexpr float GAINS[] = {1.0f, 1.25f, 4.0f, 1e6f};

// One instance through whichever descriptor made it.
class CHosted {
public:
    // Looks up only the descriptor of the chosen API; the other stays null, so each method must
    // branch on m_bLv2 before using one.
    CHosted(bool bLv2, size_t nPlugin) : m_bLv2(bLv2)
    {
        if (bLv2)
            m_pLv2 = lv2_descriptor(static_cast<uint32_t>(nPlugin));
        else
            m_pLadspa = ladspa_descriptor(nPlugin);
    }
    ~CHosted()
    {
        // A refused instantiation leaves no handle, and then there is nothing to clean up.
        if (m_pHandle == nullptr)
            return;
        if (m_bLv2)
            m_pLv2->cleanup(m_pHandle);
        else
            m_pLadspa->cleanup(m_pHandle);
    }
    // A copy would hand the same handle to cleanup() twice.
    CHosted(const CHosted&) = delete;
    CHosted& operator=(const CHosted&) = delete;

    // Uses only the rate that belongs to the API and ignores the other. Call it once per object,
    // since a second handle would replace the first without cleanup.
    bool Instantiate(double dLv2Rate, unsigned long nLadspaRate)
    {
        static const LV2_Feature* const s_apNoFeatures[] = {nullptr};
        m_pHandle = m_bLv2 ? m_pLv2->instantiate(m_pLv2, dLv2Rate, "", s_apNoFeatures)
                           : m_pLadspa->instantiate(m_pLadspa, nLadspaRate);
        return m_pHandle != nullptr;
    }

    // The plug-in keeps the pointer and uses it in later runs, so pData must stay valid until the
    // port is connected elsewhere or the last run is over.
    void Connect(uint32_t nPort, float* pData)
    {
        if (m_bLv2)
            m_pLv2->connect_port(m_pHandle, nPort, pData);
        else
            m_pLadspa->connect_port(m_pHandle, nPort, pData);
    }

    // Deactivates where the plug-in wants to hear of it, then activates.
    void Restart(bool bActive)
    {
        if (m_bLv2) {
            // Both APIs let a plug-in leave activate and deactivate null, hence the tests. bActive
            // is false for the first start, because deactivate may only follow an activate.
            if (bActive && m_pLv2->deactivate)
                m_pLv2->deactivate(m_pHandle);
            if (m_pLv2->activate)
                m_pLv2->activate(m_pHandle);
        } else {
            if (bActive && m_pLadspa->deactivate)
                m_pLadspa->deactivate(m_pHandle);
            if (m_pLadspa->activate)
                m_pLadspa->activate(m_pHandle);
        }
    }

    void Run(uint32_t nFrames)
    {
        // Set as tightly around the call as possible, so that the strings and buffers of the
        // harness itself are not counted.
        t_bInRun = true;
        if (m_bLv2)
            m_pLv2->run(m_pHandle, nFrames);
        else
            m_pLadspa->run(m_pHandle, nFrames);
        t_bInRun = false;
    }

private:
    bool m_bLv2;
    const LV2_Descriptor* m_pLv2 = nullptr;
    const LADSPA_Descriptor* m_pLadspa = nullptr;
    // The handle types of both APIs are void*, so one field serves either.
    void* m_pHandle = nullptr;
};

using Channel = std::array<float, MAX_FRAMES>;

// The host's buffers, made once: run() must find them ready.
struct CBuffers {
    std::array<Channel, 2> aIn;
    std::array<Channel, 2> aOut;
    // A copy of the input is needed because the tested instance may write its output over aIn.
    std::array<Channel, 2> aReferenceIn;
    std::array<Channel, 2> aReferenceOut;
};

// Made on the first call, zeroed, and never freed. The contents carry over from one input to the
// next, so only the first nFrames of a run mean anything.
CBuffers& Buffers()
{
    static CBuffers* s_pBuffers = new CBuffers();
    return *s_pBuffers;
}

// How the instance under test sees its audio buffers.
enum class ELayout { Separate, InPlace, Crossed };

// The samples of a run: a short pattern from the input, repeated, each byte
// standing for an extreme value or a level times a gain, or four bytes for a
// float of any value.
void FillSamples(CFuzzInput& input, std::array<Channel, 2>& aIn, uint32_t nChannels, uint32_t nFrames)
{
    // The order of these draws is part of the input format; changing it gives saved inputs another
    // meaning.
    const bool bRaw = input.Flag();
    const float fGain = input.Pick(GAINS);
    const Bytes pattern = input.Take(input.Below(33));
    size_t nNext = 0;
    // Wraps round the pattern, which runs on across channels and frames. An empty pattern yields
    // zeros: 0.0 in raw mode, but the first of SAMPLES, a NaN, otherwise.
    const auto next = [&]() -> uint8_t { return pattern.empty() ? 0 : pattern[nNext++ % pattern.size()]; };
    for (uint32_t i = 0; i < nFrames; ++i) {
        for (uint32_t c = 0; c < nChannels; ++c) {
            float fSample;
            if (bRaw) {
                // A braced list is evaluated left to right, so the four bytes keep their order in
                // the pattern.
                const uint8_t aBytes[4] = {next(), next(), next(), next()};
                std::memcpy(&fSample, aBytes, sizeof fSample);
            } else {
                const uint8_t nByte = next();
                // Bytes from 64 up are levels around 160: 64 gives -1, 160 gives 0 and 255 about
                // 0.99, before the gain. With a gain of 4, byte 64 becomes -4.
                fSample = nByte < 64 ? SAMPLES[nByte % std::size(SAMPLES)]
                                     : static_cast<float>(nByte - 160) / 96.0f * fGain;
            }
            aIn[c][i] = fSample;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*pnArgs*/, char*** /*papszArgs*/)
{
    // A weak function that was not linked in has a null address, so this test decides whether
    // allocations are counted at all.
    if (__sanitizer_install_malloc_and_free_hooks)
        __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree);
    Buffers();
    return 0;
}

// Drives two instances through the same steps and compares them after each run. Only the tested
// one changes its buffer layout; controls and restarts reach both, or their states would drift
// apart for reasons of the harness.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CFuzzInput input(pData, nSize);
    const bool bLv2 = input.Flag();
    const size_t nPlugin = input.Below(PLUGIN_COUNT);
    const CPluginInfo info = PluginInfo(nPlugin);
    const CPortLayout& layout = info.layout;
    // Both rates are drawn whichever API is chosen, so the bytes after them keep their place when
    // the API flag flips.
    double dRate = input.Pick(LV2_RATES);
    unsigned long nRate = input.Pick(LADSPA_RATES);
    // This byte value swaps the table's rates for raw bits, which can be any double, NaNs
    // included.
    if (input.Byte() == 0xFF) {
        dRate = input.Raw<double>();
        nRate = input.Raw<unsigned long>();
    }
    const std::string strName = (bLv2 ? info.Uri() : info.LadspaLabel()) + " at "
        + (bLv2 ? std::to_string(dRate) : std::to_string(nRate)) + " Hz";

    // The instance under test, and a reference driven alike with buffers of its own.
    CHosted tested(bLv2, nPlugin);
    CHosted reference(bLv2, nPlugin);
    const bool bInstance = tested.Instantiate(dRate, nRate);
    const double dEffectiveRate = bLv2 ? dRate : static_cast<double>(nRate);
    // NaN fails both comparisons and so counts as a rate to refuse. Fractions inside the range are
    // accepted: 1.4999 passes, 2147483647.4 does not.
    const bool bFileRate = dEffectiveRate >= 1.0 && dEffectiveRate <= std::numeric_limits<int32_t>::max();
    if (bInstance != bFileRate)
        Fail(strName + (bInstance ? ": an instance at a rate no file holds" : ": no instance at a rate a file holds"));
    if (!bInstance)
        return 0;
    if (!reference.Instantiate(dRate, nRate))
        Fail(strName + ": a second instance failed");

    CBuffers& buffers = Buffers();
    // Both instances are connected to these same floats, so one store moves a control for both.
    // Its size limits a plug-in to three controls.
    std::array<float, 3> afControl = {};
    // -1 stands for a latency that was never written; the check at the end relies on it.
    float fLatency = -1.0f, fReferenceLatency = -1.0f;
    ELayout layoutNow = ELayout::Separate;
    const auto connectAudio = [&] {
        for (uint32_t c = 0; c < layout.nChannels; ++c) {
            // With one channel the other channel is the same one, so Crossed then equals InPlace.
            const uint32_t nOther = layout.nChannels == 2 ? 1 - c : c;
            float* pOut = layoutNow == ELayout::Separate ? buffers.aOut[c].data()
                : layoutNow == ELayout::InPlace          ? buffers.aIn[c].data()
                                                         : buffers.aIn[nOther].data();
            tested.Connect(layout.FirstOutput() + c, pOut);
            tested.Connect(c, buffers.aIn[c].data());
            reference.Connect(c, buffers.aReferenceIn[c].data());
            reference.Connect(layout.FirstOutput() + c, buffers.aReferenceOut[c].data());
        }
    };
    connectAudio();
    for (uint32_t nControl = 0; nControl < layout.nControls; ++nControl) {
        afControl[nControl] = input.Pick(CONTROLS);
        tested.Connect(layout.FirstControl() + nControl, &afControl[nControl]);
        reference.Connect(layout.FirstControl() + nControl, &afControl[nControl]);
    }
    if (bLv2 && layout.nLatency > 0) {
        tested.Connect(layout.LatencyPort(), &fLatency);
        reference.Connect(layout.LatencyPort(), &fReferenceLatency);
    }
    tested.Restart(false);
    reference.Restart(false);

    uint32_t nFramesLeft = MAX_FRAMES_PER_INPUT;
    for (size_t nStep = 0; nStep < MAX_STEPS && input.Left() > 0; ++nStep) {
        // Kinds 0 to 3 run, 4 and 5 move a control, 6 restarts and 7 changes the layout, so half
        // of the byte values run audio.
        const uint8_t nKind = input.Byte() % 8;
        if (nKind < 4) {
            const uint32_t nFrames = std::min(input.Below(MAX_FRAMES + 1), nFramesLeft);
            nFramesLeft -= nFrames;
            FillSamples(input, buffers.aIn, layout.nChannels, nFrames);
            // Must come before tested.Run(), which overwrites aIn in the InPlace and Crossed
            // layouts.
            for (uint32_t c = 0; c < layout.nChannels; ++c)
                std::copy_n(buffers.aIn[c].begin(), nFrames, buffers.aReferenceIn[c].begin());
            // The count then covers both runs below, the reference's as well.
            t_nAllocationsInRun = 0;
            tested.Run(nFrames);
            reference.Run(nFrames);
            if (t_nAllocationsInRun != 0)
                Fail(strName + ": run() allocated " + std::to_string(t_nAllocationsInRun) + " times");
            for (uint32_t c = 0; c < layout.nChannels; ++c) {
                const uint32_t nOther = layout.nChannels == 2 ? 1 - c : c;
                // Must choose the same buffer as connectAudio, or the check would read samples the
                // tested instance did not write.
                const float* pOut = layoutNow == ELayout::Separate ? buffers.aOut[c].data()
                    : layoutNow == ELayout::InPlace                ? buffers.aIn[c].data()
                                                                   : buffers.aIn[nOther].data();
                for (uint32_t i = 0; i < nFrames; ++i) {
                    if (!std::isfinite(pOut[i]))
                        Fail(strName + ": output " + std::to_string(pOut[i]) + " at frame " + std::to_string(i));
                    // Compares bits rather than values, so 0.0 against -0.0 counts as a
                    // difference.
                    if (std::memcmp(&pOut[i], &buffers.aReferenceOut[c][i], sizeof(float)) != 0)
                        Fail(strName + ": frame " + std::to_string(i) + " of channel " + std::to_string(c)
                             + " differs from an instance with buffers of its own");
                }
            }
        } else if (nKind < 6) {
            // The right side of an assignment is evaluated first, so the input holds the value
            // before the control's index. The test keeps Below() from getting 0.
            if (layout.nControls > 0)
                afControl[input.Below(layout.nControls)] = input.Byte() == 0xFF ? input.Raw<float>() : input.Pick(CONTROLS);
        } else if (nKind == 6) {
            tested.Restart(true);
            reference.Restart(true);
        } else {
            // Only the pointers change here; both instances keep their internal state, so a layout
            // may switch in mid-stream.
            layoutNow = static_cast<ELayout>(input.Below(3));
            connectAudio();
        }
    }
    // A latency still at -1 is accepted if both agree; one that was written must equal the
    // layout's exactly. A NaN is unequal even to itself and so fails the first comparison.
    if (fLatency != fReferenceLatency || (bLv2 && layout.nLatency > 0 && fLatency >= 0.0f
                                          && fLatency != static_cast<float>(layout.nLatency)))
        Fail(strName + ": latency " + std::to_string(fLatency));
    return 0;
}
