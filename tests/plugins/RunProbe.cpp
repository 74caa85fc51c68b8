// Every plug-in of both libraries instantiated, activated and then run for a
// while, a knob turned halfway, between two calls that mark the stretch for
// strace: close(-1) before the first run and close(-2) after the last.
// Usage: kilnmoor_plugin_run_probe LV2_LIBRARY LADSPA_LIBRARY

#include <dlfcn.h>
#include <ladspa.h>
#include <lv2/core/lv2.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t BLOCK = 256;

struct CBuffers {
    std::array<std::array<float, BLOCK>, 2> aIn = {};
    std::array<std::array<float, BLOCK>, 2> aOut = {};
    std::array<float, 4> aControl = {0, 100, 100, 0}; // the sliders, then the latency
};

struct CPlugin {
    std::unique_ptr<CBuffers> pBuffers = std::make_unique<CBuffers>();
    std::function<void(uint32_t)> run;
    std::function<void()> cleanup;
};

// Ports in the order both libraries give them: audio in, audio out, then up
// to three controls and the latency. An LV2 instance ignores a port past its
// last; for LADSPA the caller leaves those out.
template <typename TConnect>
void ConnectAll(CBuffers& buffers, uint32_t nChannels, TConnect connect)
{
    for (uint32_t c = 0; c < nChannels; ++c) {
        connect(c, buffers.aIn[c].data());
        connect(nChannels + c, buffers.aOut[c].data());
    }
    for (uint32_t k = 0; k < 4; ++k)
        connect(2 * nChannels + k, &buffers.aControl[k]);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    void* pLv2Library = dlopen(argv[1], RTLD_NOW);
    void* pLadspaLibrary = dlopen(argv[2], RTLD_NOW);
    if (!pLv2Library || !pLadspaLibrary)
        return 1;
    const auto pfnLv2 = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(pLv2Library, "lv2_descriptor"));
    const auto pfnLadspa =
        reinterpret_cast<const LADSPA_Descriptor* (*)(unsigned long)>(dlsym(pLadspaLibrary, "ladspa_descriptor"));
    if (!pfnLv2 || !pfnLadspa)
        return 1;

    std::vector<CPlugin> plugins;
    for (uint32_t nPlugin = 0; const LV2_Descriptor* pDescriptor = pfnLv2(nPlugin); ++nPlugin) {
        CPlugin& plugin = plugins.emplace_back();
        LV2_Handle pHandle = pDescriptor->instantiate(pDescriptor, 44100, "", nullptr);
        if (!pHandle)
            return 1;
        ConnectAll(*plugin.pBuffers, nPlugin % 2 == 0 ? 2 : 1,
                   [&](uint32_t nPort, float* p) { pDescriptor->connect_port(pHandle, nPort, p); });
        pDescriptor->activate(pHandle);
        plugin.run = [pDescriptor, pHandle](uint32_t nFrames) { pDescriptor->run(pHandle, nFrames); };
        plugin.cleanup = [pDescriptor, pHandle] { pDescriptor->cleanup(pHandle); };
    }
    for (unsigned long nPlugin = 0; const LADSPA_Descriptor* pDescriptor = pfnLadspa(nPlugin); ++nPlugin) {
        CPlugin& plugin = plugins.emplace_back();
        LADSPA_Handle pHandle = pDescriptor->instantiate(pDescriptor, 44100);
        if (!pHandle)
            return 1;
        const uint32_t nChannels = nPlugin % 2 == 0 ? 2 : 1;
        ConnectAll(*plugin.pBuffers, nChannels, [&](uint32_t nPort, float* p) {
            if (nPort < pDescriptor->PortCount)
                pDescriptor->connect_port(pHandle, nPort, p);
        });
        pDescriptor->activate(pHandle);
        plugin.run = [pDescriptor, pHandle](unsigned long nFrames) { pDescriptor->run(pHandle, nFrames); };
        plugin.cleanup = [pDescriptor, pHandle] { pDescriptor->cleanup(pHandle); };
    }
    for (CPlugin& plugin : plugins) {
        for (auto& channel : plugin.pBuffers->aIn) {
            for (uint32_t i = 0; i < BLOCK; ++i)
                channel[i] = static_cast<float>(i % 64) / 64.0f - 0.5f;
        }
    }

    close(-1);
    for (int nBlock = 0; nBlock < 40; ++nBlock) {
        for (CPlugin& plugin : plugins) {
            if (nBlock == 20)
                plugin.pBuffers->aControl = {80, 20, 50, 0};
            plugin.run(nBlock % 2 == 0 ? BLOCK : 1);
        }
    }
    close(-2);

    for (CPlugin& plugin : plugins)
        plugin.cleanup();
    std::printf("%zu plug-ins ran\n", plugins.size());
    return 0;
}
