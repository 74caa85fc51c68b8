/*
 * Derives what a host sees of a plug-in from its number. PluginInfo picks the catalogue row and
 * channel count and fills in the port layout; the naming methods then add a mono mark to the row's
 * id or name, and the port functions sort an index by the boundaries the layout computes. Nothing
 * here keeps state between calls.
 */
#include "plugins/PluginPorts.h"

std::string CPluginInfo::Uri() const
{
    return std::string("urn:kilnmoor:") + pEffect->pszId + (nChannels == 1 ? ":mono" : "");
}

std::string CPluginInfo::LadspaLabel() const
{
    return std::string("kilnmoor_") + pEffect->pszId + (nChannels == 1 ? "_mono" : "");
}

std::string CPluginInfo::Name() const
{
    return "Kilnmoor " + std::string(pEffect->strEnglishName) + (nChannels == 1 ? " (mono)" : "");
}

std::string CPluginInfo::JapaneseName() const
{
    return "Kilnmoor " + std::string(pEffect->strName) + (nChannels == 1 ? " (モノラル)" : "");
}

CPluginInfo PluginInfo(size_t nPlugin)
{
    CPluginInfo info;
    info.pEffect = &EffectCatalogue()[nPlugin / 2];
    info.nChannels = nPlugin % 2 == 0 ? 2 : 1;
    info.layout.nChannels = info.nChannels;
    for (size_t nSlider = 0; nSlider < info.pEffect->aSliders.size(); ++nSlider) {
        // Packs the sliders that are read to the front: with 0 and 2 read, aSlider becomes {0, 2,
        // 0} and nControls 2, so entries from nControls on mean nothing.
        if (info.pEffect->aSliders[nSlider].bRead)
            info.layout.aSlider[info.layout.nControls++] = nSlider;
    }
    info.layout.nLatency = info.nChannels == 1 ? info.pEffect->delay.nMono : info.pEffect->delay.nStereo;
    return info;
}

std::string PortSymbol(const CPortLayout& layout, uint32_t nPort)
{
    if (nPort < layout.FirstControl()) {
        const bool bInput = nPort < layout.FirstOutput();
        const std::string strStem = bInput ? "in" : "out";
        if (layout.nChannels == 1)
            return strStem;
        return strStem + ((nPort - (bInput ? 0 : layout.FirstOutput())) == 0 ? "_l" : "_r");
    }
    // Numbered by slider, not by port: where only slider 2 is read, the single control is p3.
    if (nPort < layout.LatencyPort())
        return "p" + std::to_string(layout.aSlider[nPort - layout.FirstControl()] + 1);
    return "latency";
}

std::string AudioPortName(const CPortLayout& layout, uint32_t nPort)
{
    const bool bInput = nPort < layout.FirstOutput();
    const std::string strDirection = bInput ? "In" : "Out";
    if (layout.nChannels == 1)
        return strDirection;
    const bool bLeft = nPort - (bInput ? 0 : layout.FirstOutput()) == 0;
    return std::string(bLeft ? "Left " : "Right ") + (bInput ? "in" : "out");
}
