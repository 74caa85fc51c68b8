// Applies an LV2 plug-in's presets as a host does, through lilv: finds every
// preset the bundle declares for the plug-in, loads its state and restores
// it onto an instance, and prints for each preset its label and the value
// lilv set on each control port, as lv2apply's options take them:
//
//     Auto-wah|-c p1 75 -c p2 50 -c p3 50
//
// scripts/test-plugins.sh holds them to kilnmoor-cli's presets and renders
// them with lv2apply. Usage: kilnmoor_lv2_preset_probe PLUGIN-URI

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// The URIDs lilv's state needs: a plain map, for this process alone.
std::map<std::string, LV2_URID> g_uris;

LV2_URID MapUri(LV2_URID_Map_Handle, const char* pszUri)
{
    const auto [it, bNew] = g_uris.emplace(pszUri, static_cast<LV2_URID>(g_uris.size() + 1));
    return it->second;
}

const char* UnmapUri(LV2_URID_Unmap_Handle, LV2_URID nUrid)
{
    for (const auto& [strUri, nId] : g_uris) {
        if (nId == nUrid)
            return strUri.c_str();
    }
    return nullptr;
}

// What a restore sets: each port's value by symbol, in the order lilv sets them.
std::string g_strControls;

void SetPortValue(const char* pszSymbol, void*, const void* pValue, uint32_t nSize, uint32_t nType)
{
    const LV2_URID nFloat = MapUri(nullptr, "http://lv2plug.in/ns/ext/atom#Float");
    if (nType != nFloat || nSize != sizeof(float)) {
        std::fprintf(stderr, "port %s: a value that is not a float\n", pszSymbol);
        return;
    }
    float fValue;
    std::memcpy(&fValue, pValue, sizeof fValue);
    g_strControls += std::string(g_strControls.empty() ? "" : " ") + "-c " + pszSymbol + " "
        + std::to_string(static_cast<long>(std::lround(fValue)));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kilnmoor_lv2_preset_probe PLUGIN-URI\n");
        return 2;
    }
    LilvWorld* pWorld = lilv_world_new();
    lilv_world_load_all(pWorld);
    LilvNode* pUri = lilv_new_uri(pWorld, argv[1]);
    const LilvPlugin* pPlugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(pWorld), pUri);
    if (pPlugin == nullptr) {
        std::fprintf(stderr, "%s: no such plug-in\n", argv[1]);
        return 1;
    }
    LV2_URID_Map map = {nullptr, MapUri};
    LV2_URID_Unmap unmap = {nullptr, UnmapUri};
    LV2_Feature mapFeature = {LV2_URID__map, &map};
    LV2_Feature unmapFeature = {LV2_URID__unmap, &unmap};
    const LV2_Feature* apFeatures[] = {&mapFeature, &unmapFeature, nullptr};
    LilvInstance* pInstance = lilv_plugin_instantiate(pPlugin, 44100.0, apFeatures);
    if (pInstance == nullptr) {
        std::fprintf(stderr, "%s: cannot instantiate\n", argv[1]);
        return 1;
    }

    LilvNode* pPresetClass = lilv_new_uri(pWorld, "http://lv2plug.in/ns/ext/presets#Preset");
    LilvNode* pLabel = lilv_new_uri(pWorld, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* pPresets = lilv_plugin_get_related(pPlugin, pPresetClass);
    int nStatus = 0;
    LILV_FOREACH (nodes, it, pPresets) {
        const LilvNode* pPreset = lilv_nodes_get(pPresets, it);
        lilv_world_load_resource(pWorld, pPreset);
        // The label in the environment's language, as lilv chooses it for a
        // host's menu: the Japanese one under LANG=ja_JP.UTF-8, else the
        // English one, which has no language tag.
        LilvNode* pLabelNode = lilv_world_get(pWorld, pPreset, pLabel, nullptr);
        const std::string strLabel = pLabelNode != nullptr ? lilv_node_as_string(pLabelNode) : "";
        lilv_node_free(pLabelNode);
        LilvState* pState = lilv_state_new_from_world(pWorld, &map, pPreset);
        if (pState == nullptr) {
            std::fprintf(stderr, "%s: cannot load its state\n", lilv_node_as_uri(pPreset));
            nStatus = 1;
            continue;
        }
        g_strControls.clear();
        lilv_state_restore(pState, pInstance, SetPortValue, nullptr, 0, apFeatures);
        std::printf("%s|%s\n", strLabel.c_str(), g_strControls.c_str());
        lilv_state_free(pState);
    }
    lilv_nodes_free(pPresets);
    lilv_node_free(pLabel);
    lilv_node_free(pPresetClass);
    lilv_instance_free(pInstance);
    lilv_node_free(pUri);
    lilv_world_free(pWorld);
    return nStatus;
}
