// The LV2 entry point: thirty descriptors over CPluginInstance, in the order
// of the catalogue, each row's stereo plug-in before its mono one.

#include "plugins/PluginInstance.h"

#include <lv2/core/lv2.h>

#include <array>
#include <string>

namespace {

// Declared ahead because the CDescriptors constructor stores its address, while its body needs
// Descriptors() and so the finished struct.
LV2_Handle Instantiate(const LV2_Descriptor* pDescriptor, double dSampleRate, const char* /*pszBundlePath*/,
                       const LV2_Feature* const* /*ppFeatures*/);

void ConnectPort(LV2_Handle pHandle, uint32_t nPort, void* pData)
{
    static_cast<CPluginInstance*>(pHandle)->ConnectPort(nPort, static_cast<float*>(pData));
}

void Activate(LV2_Handle pHandle)
{
    static_cast<CPluginInstance*>(pHandle)->Activate();
}

void Run(LV2_Handle pHandle, uint32_t nFrames)
{
    static_cast<CPluginInstance*>(pHandle)->Run(nFrames);
}

void Cleanup(LV2_Handle pHandle)
{
    delete static_cast<CPluginInstance*>(pHandle);
}

const void* ExtensionData(const char* /*pszUri*/)
{
    return nullptr;
}

// Each descriptor's URI points into the string of the same index, so the object must stay where it
// was built: a copy's descriptors would still point into the original's strings.
struct CDescriptors {
    std::array<std::string, PLUGIN_COUNT> aUri;
    std::array<LV2_Descriptor, PLUGIN_COUNT> aDescriptor;

    CDescriptors()
    {
        for (size_t nPlugin = 0; nPlugin < PLUGIN_COUNT; ++nPlugin) {
            aUri[nPlugin] = PluginInfo(nPlugin).Uri();
            // The null entry is deactivate, which LV2 lets a plug-in leave out.
            aDescriptor[nPlugin] = {aUri[nPlugin].c_str(), Instantiate, ConnectPort, Activate, Run, nullptr,
                                    Cleanup, ExtensionData};
        }
    }
};

const CDescriptors& Descriptors()
{
    static const CDescriptors descriptors;
    return descriptors;
}

LV2_Handle Instantiate(const LV2_Descriptor* pDescriptor, double dSampleRate, const char* /*pszBundlePath*/,
                       const LV2_Feature* const* /*ppFeatures*/)
{
    const auto& aDescriptor = Descriptors().aDescriptor;
    for (size_t nPlugin = 0; nPlugin < PLUGIN_COUNT; ++nPlugin) {
        // The plug-in's number is found by the descriptor's address, so the host must pass back
        // the very pointer lv2_descriptor gave it. release() hands ownership to the host until
        // Cleanup; a failed Create comes through as null.
        if (pDescriptor == &aDescriptor[nPlugin])
            return CPluginInstance::Create(nPlugin, dSampleRate).release();
    }
    return nullptr;
}

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t nIndex)
{
    // A host counts up from 0 and takes the first null as the end of the list.
    return nIndex < PLUGIN_COUNT ? &Descriptors().aDescriptor[nIndex] : nullptr;
}
