#pragma once

// What the LV2 and LADSPA plug-ins show a host: two plug-ins for each row of
// the catalogue, stereo first, with their names and ports. The LV2 entry
// point, the LADSPA entry point and the writer of the LV2 bundle's Turtle
// files all take them from here, so the three cannot disagree on a port.

#include "catalogue/Catalogue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t PLUGIN_COUNT = 2 * EFFECT_COUNT;

// The LADSPA ids are this base plus the plug-in's number: 0x4B4C00 to
// 0x4B4C1D, a block of thirty inside the 24 bits hosts expect and far from
// the ids handed out so far.
constexpr uint32_t LADSPA_ID_BASE = 0x4B4C00;

// The ports in index order: the audio inputs (left and right, or the one),
// the audio outputs in the same order, one control input for each slider the
// effect reads, left to right, over the sliders' levels from START_LEVELS,
// and a latency output where the effect delays the sound by a fixed number of
// frames. The latency port is named "latency" on LADSPA too, which is how
// Ardour and Audacity find it there.
struct CPortLayout {
    uint32_t nChannels = 2;
    uint32_t nControls = 0;
    std::array<size_t, 3> aSlider = {}; // the slider (0 left, 1 middle, 2 right) of each control
    int32_t nLatency = 0;               // frames; 0 where there is no latency port

    uint32_t FirstOutput() const { return nChannels; }
    uint32_t FirstControl() const { return 2 * nChannels; }
    uint32_t LatencyPort() const { return FirstControl() + nControls; }
    uint32_t PortCount() const { return LatencyPort() + (nLatency > 0 ? 1 : 0); }
};

// One plug-in: plug-in nPlugin is row nPlugin / 2 of the catalogue, stereo
// when nPlugin is even and mono when it is odd.
struct CPluginInfo {
    const CEffectInfo* pEffect = nullptr;
    uint32_t nChannels = 2;
    CPortLayout layout;

    std::string Uri() const;         // urn:kilnmoor:<id>, urn:kilnmoor:<id>:mono
    std::string LadspaLabel() const; // kilnmoor_<id>, kilnmoor_<id>_mono
    // "Kilnmoor" and the effect's name, marked "(mono)" for mono, as vendors
    // name their plug-ins: a host's menu shows them together, and none
    // takes the place of a host's own effect of the same name.
    std::string Name() const;
    std::string JapaneseName() const;
};

CPluginInfo PluginInfo(size_t nPlugin);

// The symbol and English name of port nPort.
std::string PortSymbol(const CPortLayout& layout, uint32_t nPort);
std::string AudioPortName(const CPortLayout& layout, uint32_t nPort);
