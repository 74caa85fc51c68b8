// Cost per sample of every plug-in beside the file render of the same effect:
// a WAV file through CEffect::ProcessFile, and the same samples through the
// LV2 and LADSPA libraries as a host runs them, in blocks of 512 frames. A
// plug-in may cost up to 1.3 times the file render, or 2 ns per sample more,
// whichever is larger. Usage: bench_plugins [ROUNDS] (the fastest round
// counts; processor time of the thread, so other programs running beside it
// do not count).

#include "catalogue/Catalogue.h"
#include "tests/support/Signals.h"

#include <dlfcn.h>
#include <ladspa.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t SAMPLE_RATE = 44100;
constexpr size_t FRAMES = SAMPLE_RATE * 10;
constexpr uint32_t BLOCK_FRAMES = 512;

// The song's first seconds, as 16-bit samples.
std::vector<int16_t> Signal(uint32_t nChannels)
{
    const std::vector<int32_t> samples = kilnmoor::test::Song(FRAMES, nChannels);
    return {samples.begin(), samples.end()};
}

void WriteWav(const std::string& strPath, const std::vector<int16_t>& samples, uint32_t nChannels)
{
    const auto u32 = [](std::ofstream& file, uint32_t n) { file.write(reinterpret_cast<const char*>(&n), 4); };
    const auto u16 = [](std::ofstream& file, uint16_t n) { file.write(reinterpret_cast<const char*>(&n), 2); };
    const uint32_t nBytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream file(strPath, std::ios::binary);
    file.write("RIFF", 4);
    u32(file, 36 + nBytes);
    file.write("WAVEfmt ", 8);
    u32(file, 16);
    u16(file, 1);
    u16(file, static_cast<uint16_t>(nChannels));
    u32(file, SAMPLE_RATE);
    u32(file, SAMPLE_RATE * 2 * nChannels);
    u16(file, static_cast<uint16_t>(2 * nChannels));
    u16(file, 16);
    file.write("data", 4);
    u32(file, nBytes);
    file.write(reinterpret_cast<const char*>(samples.data()), nBytes);
}

// The processor time of this thread in nanoseconds: on a busy machine the
// time other programs take from it is not counted against it.
double ThreadNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// The fastest of nRounds rounds of each run, in nanoseconds per sample. The
// runs take turns within a round, so a slower spell of the machine falls on
// all of them alike.
std::vector<double> NsPerSample(int nRounds, size_t nSamples, const std::vector<std::function<void()>>& runs)
{
    std::vector<double> best(runs.size(), 1e300);
    for (int nRound = 0; nRound < nRounds; ++nRound) {
        for (size_t nRun = 0; nRun < runs.size(); ++nRun) {
            const double dStart = ThreadNanoseconds();
            runs[nRun]();
            best[nRun] = std::min(best[nRun], (ThreadNanoseconds() - dStart) / static_cast<double>(nSamples));
        }
    }
    return best;
}

void* Entry(const char* pszLibrary, const char* pszSymbol)
{
    void* pLibrary = dlopen(pszLibrary, RTLD_NOW | RTLD_LOCAL);
    void* pEntry = pLibrary ? dlsym(pLibrary, pszSymbol) : nullptr;
    if (!pEntry) {
        std::fprintf(stderr, "bench_plugins: cannot load %s from %s\n", pszSymbol, pszLibrary);
        std::exit(1);
    }
    return pEntry;
}

// The host's side of a run: planar float buffers, made before the clock
// starts, handed to the plug-in a block at a time.
struct CPlanar {
    std::vector<float> aIn[2];
    std::vector<float> aOut[2];
};

CPlanar Planar(const std::vector<int16_t>& samples, uint32_t nChannels)
{
    CPlanar planar;
    for (uint32_t c = 0; c < nChannels; ++c) {
        for (size_t i = 0; i < FRAMES; ++i)
            planar.aIn[c].push_back(static_cast<float>(samples[i * nChannels + c]) / 32768.0f);
        planar.aOut[c].resize(FRAMES);
    }
    return planar;
}

// Activates an instance of a plug-in of either API, whose descriptors name
// their calls alike, and runs it over the buffers. The controls stay
// unconnected, at their starting levels.
template <typename TDescriptor, typename THandle>
void RunPlanar(const TDescriptor* pDescriptor, THandle pInstance, CPlanar& planar, uint32_t nChannels)
{
    pDescriptor->activate(pInstance);
    for (size_t nDone = 0; nDone < FRAMES; nDone += BLOCK_FRAMES) {
        const uint32_t nRun = static_cast<uint32_t>(std::min<size_t>(BLOCK_FRAMES, FRAMES - nDone));
        for (uint32_t c = 0; c < nChannels; ++c) {
            pDescriptor->connect_port(pInstance, c, planar.aIn[c].data() + nDone);
            pDescriptor->connect_port(pInstance, nChannels + c, planar.aOut[c].data() + nDone);
        }
        pDescriptor->run(pInstance, nRun);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int nRounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto pfnLv2 = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(
        Entry(KILNMOOR_LV2_LIBRARY, "lv2_descriptor"));
    const auto pfnLadspa = reinterpret_cast<const LADSPA_Descriptor* (*)(unsigned long)>(
        Entry(KILNMOOR_LADSPA_LIBRARY, "ladspa_descriptor"));

    char szFolder[] = "/tmp/kilnmoor-bench-XXXXXX";
    if (!mkdtemp(szFolder)) {
        std::perror("bench_plugins");
        return 1;
    }
    const std::string strFolder = szFolder;
    const std::string strOut = strFolder + "/out.wav";

    std::printf("ns per sample, fastest of %d rounds over %zu frames at %d Hz, plug-ins in blocks of %u frames\n",
                nRounds, FRAMES, SAMPLE_RATE, BLOCK_FRAMES);
    std::printf("%-12s %-7s %9s %9s %9s %9s  %s\n", "effect", "layout", "file", "LV2", "LADSPA", "limit", "");
    int nOver = 0;
    for (const uint32_t nChannels : {2u, 1u}) {
        const std::vector<int16_t> samples = Signal(nChannels);
        const std::string strIn = strFolder + (nChannels == 2 ? "/stereo.wav" : "/mono.wav");
        WriteWav(strIn, samples, nChannels);
        CPlanar planar = Planar(samples, nChannels);
        for (size_t nPosition = 0; nPosition < EFFECT_COUNT; ++nPosition) {
            const CEffectInfo& info = EffectCatalogue()[nPosition];
            const uint32_t nPlugin = static_cast<uint32_t>(2 * nPosition + (nChannels == 1 ? 1 : 0));

            // At the levels the plug-ins start with, the command line's defaults.
            const std::unique_ptr<CEffect> pEffect(info.pfnCreate());
            SetLevels(*pEffect, START_LEVELS[0], START_LEVELS[1], START_LEVELS[2]);
            const LV2_Descriptor* pLv2 = pfnLv2(nPlugin);
            LV2_Handle pLv2Instance = pLv2->instantiate(pLv2, SAMPLE_RATE, "", nullptr);
            const LADSPA_Descriptor* pLadspa = pfnLadspa(nPlugin);
            LADSPA_Handle pLadspaInstance = pLadspa->instantiate(pLadspa, SAMPLE_RATE);
            const std::vector<double> costs = NsPerSample(
                nRounds, samples.size(),
                {[&] {
                     if (pEffect->ProcessFile(strIn, strOut) != 0)
                         std::exit(1);
                 },
                 [&] { RunPlanar(pLv2, pLv2Instance, planar, nChannels); },
                 [&] { RunPlanar(pLadspa, pLadspaInstance, planar, nChannels); }});
            pLv2->cleanup(pLv2Instance);
            pLadspa->cleanup(pLadspaInstance);
            const double dFile = costs[0];
            const double dLv2 = costs[1];
            const double dLadspa = costs[2];

            const double dLimit = std::max(1.3 * dFile, dFile + 2.0);
            const bool bOver = dLv2 > dLimit || dLadspa > dLimit;
            nOver += bOver ? 1 : 0;
            std::printf("%-12s %-7s %9.2f %9.2f %9.2f %9.2f  %s\n", info.pszId, nChannels == 2 ? "stereo" : "mono",
                        dFile, dLv2, dLadspa, dLimit, bOver ? "OVER" : "ok");
        }
        std::remove(strIn.c_str());
    }
    std::remove(strOut.c_str());
    rmdir(szFolder);
    std::printf("%d of %zu plug-in pairs over the limit\n", nOver, 2 * EFFECT_COUNT);
    return 0;
}
