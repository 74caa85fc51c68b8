// The LADSPA entry point: the same thirty plug-ins as the LV2 bundle, in the
// same order and with the same ports. LADSPA has no word for latency: hosts
// that compensate it read an output control named "latency". The names are
// the catalogue's English ones, as older hosts expect ASCII.

#include "plugins/PluginInstance.h"

#include <ladspa.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Declared ahead because the descriptors store its address, while its body needs the finished
// descriptors to search.
LADSPA_Handle Instantiate(const LADSPA_Descriptor* pDescriptor, unsigned long nSampleRate);

void ConnectPort(LADSPA_Handle pHandle, unsigned long nPort, LADSPA_Data* pData)
{
    static_cast<CPluginInstance*>(pHandle)->ConnectPort(static_cast<uint32_t>(nPort), pData);
}

void Activate(LADSPA_Handle pHandle)
{
    static_cast<CPluginInstance*>(pHandle)->Activate();
}

void Run(LADSPA_Handle pHandle, unsigned long nFrames)
{
    static_cast<CPluginInstance*>(pHandle)->Run(static_cast<uint32_t>(nFrames));
}

// Instantiate gives up ownership of the instance to the host, and this call is where it ends; the
// handle must not be used afterwards.
void Cleanup(LADSPA_Handle pHandle)
{
    delete static_cast<CPluginInstance*>(pHandle);
}

// The texts and arrays one descriptor points into.
struct CPluginTexts {
    std::string strLabel;
    std::string strName;
    std::vector<std::string> astrPortName;
    // Points into the strings of astrPortName, so that vector must not change once this one is
    // filled.
    std::vector<const char*> apszPortName;
    std::vector<LADSPA_PortDescriptor> aPortDescriptor;
    std::vector<LADSPA_PortRangeHint> aHint;
};

// The descriptors hold pointers into aTexts of the same object, so a copy would still point into
// the original. Descriptors() keeps the one instance and hands it out by reference.
struct CDescriptors {
    std::array<CPluginTexts, PLUGIN_COUNT> aTexts;
    // Zeroed first, so the optional entries not set below, such as deactivate and run_adding, stay
    // null, which tells a host they are not offered.
    std::array<LADSPA_Descriptor, PLUGIN_COUNT> aDescriptor = {};

    CDescriptors()
    {
        for (size_t nPlugin = 0; nPlugin < PLUGIN_COUNT; ++nPlugin) {
            const CPluginInfo info = PluginInfo(nPlugin);
            const CPortLayout& layout = info.layout;
            CPluginTexts& texts = aTexts[nPlugin];
            texts.strLabel = info.LadspaLabel();
            texts.strName = info.Name();
            // Port numbers run in one order: audio inputs, audio outputs, sliders, then latency.
            // The three arrays get one entry each per port, so they stay in step and the index is
            // the port number.
            for (uint32_t nPort = 0; nPort < layout.PortCount(); ++nPort) {
                if (nPort < layout.FirstControl()) {
                    texts.astrPortName.push_back(AudioPortName(layout, nPort));
                    texts.aPortDescriptor.push_back(
                        LADSPA_PORT_AUDIO | (nPort < layout.FirstOutput() ? LADSPA_PORT_INPUT : LADSPA_PORT_OUTPUT));
                    texts.aHint.push_back({0, 0.0f, 0.0f});
                } else if (nPort < layout.LatencyPort()) {
                    // Control ports are numbered without gaps while sliders need not be: the
                    // second control port stands for slider aSlider[1], whatever its number.
                    const size_t nSlider = layout.aSlider[nPort - layout.FirstControl()];
                    texts.astrPortName.emplace_back(info.pEffect->aSliders[nSlider].strEnglishLabel);
                    texts.aPortDescriptor.push_back(LADSPA_PORT_CONTROL | LADSPA_PORT_INPUT);
                    // Only the two ends of the range are offered as defaults: a start level of 0
                    // gives the minimum, and every other level gives the maximum, LEVEL_MAX.
                    const LADSPA_PortRangeHintDescriptor nDefault =
                        START_LEVELS[nSlider] == 0 ? LADSPA_HINT_DEFAULT_MINIMUM : LADSPA_HINT_DEFAULT_MAXIMUM;
                    texts.aHint.push_back({LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE
                                               | LADSPA_HINT_INTEGER | nDefault,
                                           0.0f, static_cast<float>(LEVEL_MAX)});
                } else {
                    // A default, though the plug-in writes this port: hosts
                    // that want a value for every control, as sox does, take
                    // it and need none from the user.
                    texts.astrPortName.push_back(PortSymbol(layout, nPort));
                    texts.aPortDescriptor.push_back(LADSPA_PORT_CONTROL | LADSPA_PORT_OUTPUT);
                    texts.aHint.push_back({LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_0, 0.0f, 0.0f});
                }
            }
            // Taken only after the last name is in: a growing vector moves its strings, and a
            // short string's characters may move with it.
            for (const std::string& strPortName : texts.astrPortName)
                texts.apszPortName.push_back(strPortName.c_str());

            LADSPA_Descriptor& descriptor = aDescriptor[nPlugin];
            // The number follows from the position in the catalogue, so reordering the plug-ins
            // would give one the ID that hosts know another by.
            descriptor.UniqueID = LADSPA_ID_BASE + nPlugin;
            descriptor.Label = texts.strLabel.c_str();
            // A promise to the host that running the plug-in does not allocate memory or wait on
            // anything; changes to Run have to keep it.
            descriptor.Properties = LADSPA_PROPERTY_HARD_RT_CAPABLE;
            descriptor.Name = texts.strName.c_str();
            descriptor.Maker = "Kilnmoor";
            descriptor.Copyright = "MIT";
            descriptor.PortCount = layout.PortCount();
            descriptor.PortDescriptors = texts.aPortDescriptor.data();
            descriptor.PortNames = texts.apszPortName.data();
            descriptor.PortRangeHints = texts.aHint.data();
            descriptor.instantiate = Instantiate;
            descriptor.connect_port = ConnectPort;
            descriptor.activate = Activate;
            descriptor.run = Run;
            descriptor.cleanup = Cleanup;
        }
    }
};

const CDescriptors& Descriptors()
{
    // Built on the first call, once even if threads race for it, and kept until the library is
    // unloaded, so the pointers a host holds remain valid.
    static const CDescriptors descriptors;
    return descriptors;
}

LADSPA_Handle Instantiate(const LADSPA_Descriptor* pDescriptor, unsigned long nSampleRate)
{
    const auto& aDescriptor = Descriptors().aDescriptor;
    for (size_t nPlugin = 0; nPlugin < PLUGIN_COUNT; ++nPlugin) {
        // The plug-in is told by the descriptor's address, not its contents: a host must pass the
        // pointer it got from ladspa_descriptor, as a copy matches nothing and gives a null
        // handle.
        if (pDescriptor == &aDescriptor[nPlugin])
            return CPluginInstance::Create(nPlugin, static_cast<double>(nSampleRate)).release();
    }
    return nullptr;
}

} // namespace

// Hosts look this name up in the library, so it is exported with C linkage. They count up from 0
// until they get null, which here comes at PLUGIN_COUNT.
extern "C" [[gnu::visibility("default")]] const LADSPA_Descriptor* ladspa_descriptor(unsigned long nIndex)
{
    return nIndex < PLUGIN_COUNT ? &Descriptors().aDescriptor[nIndex] : nullptr;
}
