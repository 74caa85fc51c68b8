// Writes the Turtle files of the LV2 bundle from the catalogue: manifest.ttl,
// which names every plug-in, the library and every preset, one file per
// plug-in with its names and ports, and presets.ttl with the catalogue's
// factory presets for each plug-in, so that hosts list them in their preset
// menus. Run by the build with the version of debian/changelog;
// usage: kilnmoor-lv2-ttl FOLDER LIBRARY VERSION

#include "plugins/PluginPorts.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* PREFIXES = "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                                 "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                                 "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                 "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                 "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                 "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

// A Turtle string literal.
std::string Quoted(std::string_view strText)
{
    std::string strQuoted = "\"";
    // Working byte by byte leaves Japanese text whole: in UTF-8 every byte of a multi-byte
    // character is 0x80 or above, so none can match a case below.
    for (char ch : strText) {
        switch (ch) {
        case '"':
            strQuoted += "\\\"";
            break;
        case '\\':
            strQuoted += "\\\\";
            break;
        case '\n':
            strQuoted += "\\n";
            break;
        default:
            strQuoted += ch;
        }
    }
    return strQuoted + "\"";
}

// A text in Japanese beside its English one; the English text stands alone
// where the dialog shows none.
std::string Bilingual(std::string_view strJapanese, std::string_view strEnglish)
{
    if (strJapanese.empty())
        return Quoted(strEnglish);
    // The comma gives one predicate two values. The English one carries no language tag, so it
    // serves as the default for a host that does not look for Japanese.
    return Quoted(strJapanese) + "@ja , " + Quoted(strEnglish);
}

// The version as LV2 gives it. LV2 has no major version (the URI is that)
// and reads an odd minor or micro version, or minor version 0, as a
// development version: version A.B.C.D becomes minor 2 × (1000 A + B) and
// micro 2 × (1000 C + D), which grow as the version does and are even for
// every release. Each part is below 1000, and missing parts are 0.
struct CLv2Version {
    long nMinor = 0;
    long nMicro = 0;
};

std::optional<CLv2Version> Lv2Version(std::string_view strVersion)
{
    if (strVersion.empty() || strVersion.back() == '.')
        return std::nullopt;
    long aParts[4] = {};
    size_t nPart = 0;
    for (const char* p = strVersion.data(); p != strVersion.data() + strVersion.size(); ++nPart) {
        if (nPart == 4)
            return std::nullopt;
        const auto [pEnd, error] = std::from_chars(p, strVersion.data() + strVersion.size(), aParts[nPart]);
        if (error != std::errc() || aParts[nPart] >= 1000)
            return std::nullopt;
        p = pEnd;
        if (p != strVersion.data() + strVersion.size() && *p++ != '.')
            return std::nullopt;
    }
    return CLv2Version{2 * (1000 * aParts[0] + aParts[1]), 2 * (1000 * aParts[2] + aParts[3])};
}

std::string VersionTurtle(const CLv2Version& version)
{
    return "    lv2:minorVersion " + std::to_string(version.nMinor) + " ;\n"
        + "    lv2:microVersion " + std::to_string(version.nMicro) + " ;\n";
}

// Names the file both when it is written and in the manifest's rdfs:seeAlso. The -mono suffix
// keeps the two plug-ins of a row from overwriting each other.
std::string TurtleFileName(const CPluginInfo& info)
{
    return std::string(info.pEffect->pszId) + (info.nChannels == 1 ? "-mono" : "") + ".ttl";
}

std::string AudioPort(const CPortLayout& layout, uint32_t nPort)
{
    // The last property ends without a semicolon because PluginTurtle closes the bracket after it;
    // the other port writers do the same.
    const bool bInput = nPort < layout.FirstOutput();
    return std::string("        a lv2:") + (bInput ? "InputPort" : "OutputPort") + " , lv2:AudioPort ;\n"
        + "        lv2:index " + std::to_string(nPort) + " ;\n"
        + "        lv2:symbol " + Quoted(PortSymbol(layout, nPort)) + " ;\n"
        + "        lv2:name " + Quoted(AudioPortName(layout, nPort)) + "\n";
}

std::string ControlPort(const CPluginInfo& info, uint32_t nPort)
{
    // Valid only for FirstControl() <= nPort < LatencyPort(). In a stereo plug-in that reads
    // sliders 0 and 2, the controls are ports 4 and 5; port 5 gives aSlider[1], which is slider 2,
    // with the symbol p3.
    const size_t nSlider = info.layout.aSlider[nPort - info.layout.FirstControl()];
    const CSliderInfo& slider = info.pEffect->aSliders[nSlider];
    return "        a lv2:InputPort , lv2:ControlPort ;\n"
           "        lv2:index " + std::to_string(nPort) + " ;\n"
        + "        lv2:symbol " + Quoted(PortSymbol(info.layout, nPort)) + " ;\n"
        + "        lv2:name " + Bilingual(slider.strLabel, slider.strEnglishLabel) + " ;\n"
        + "        rdfs:comment " + Bilingual(slider.strHelp, slider.strEnglishHelp) + " ;\n"
        + "        lv2:default " + std::to_string(START_LEVELS[nSlider]) + " ;\n"
        + "        lv2:minimum 0 ;\n"
        + "        lv2:maximum " + std::to_string(LEVEL_MAX) + " ;\n"
        + "        lv2:portProperty lv2:integer\n";
}

std::string LatencyPort(const CPortLayout& layout)
{
    // The symbol repeats the one PortSymbol returns for this port, so the two must change
    // together. The designation is what tells an LV2 host that the value is the plug-in's delay.
    return "        a lv2:OutputPort , lv2:ControlPort ;\n"
           "        lv2:index " + std::to_string(layout.LatencyPort()) + " ;\n"
        + "        lv2:symbol \"latency\" ;\n"
          "        lv2:name \"Latency\" ;\n"
          "        lv2:designation lv2:latency ;\n"
          "        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
          "        units:unit units:frame\n";
}

std::string PluginTurtle(const CPluginInfo& info, const CLv2Version& version)
{
    std::string strTurtle = PREFIXES;
    strTurtle += "<" + info.Uri() + ">\n"
        + "    a lv2:Plugin , doap:Project ;\n"
        + "    doap:name " + Quoted(info.JapaneseName()) + "@ja , " + Quoted(info.Name()) + " ;\n"
        + VersionTurtle(version)
        + "    doap:maintainer [\n"
          "        foaf:name \"Kilnmoor\"\n"
          "    ] ;\n"
          "    doap:license <http://opensource.org/licenses/mit> ;\n"
          "    lv2:optionalFeature lv2:hardRTCapable ;\n"
          "    lv2:port [\n";
    const CPortLayout& layout = info.layout;
    for (uint32_t nPort = 0; nPort < layout.PortCount(); ++nPort) {
        if (nPort > 0)
            strTurtle += "    ] , [\n";
        if (nPort < layout.FirstControl())
            strTurtle += AudioPort(layout, nPort);
        else if (nPort < layout.LatencyPort())
            strTurtle += ControlPort(info, nPort);
        else
            strTurtle += LatencyPort(layout);
    }
    return strTurtle + "    ] .\n";
}

// A preset's URI: the plug-in's, then "preset" and the English name in
// lowercase with hyphens for its spaces ("urn:kilnmoor:wow:preset:auto-wah").
std::string PresetUri(const CPluginInfo& info, const CPresetInfo& preset)
{
    std::string strSlug;
    for (char ch : preset.strEnglishName) {
        if (ch >= 'A' && ch <= 'Z')
            strSlug += static_cast<char>(ch - 'A' + 'a');
        else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-')
            strSlug += ch;
        else if (ch == ' ')
            strSlug += '-';
    }
    return info.Uri() + ":preset:" + strSlug;
}

// A preset: the plug-in it applies to, its names and each control's level.
std::string PresetTurtle(const CPluginInfo& info, const CPresetInfo& preset)
{
    std::string strTurtle = "<" + PresetUri(info, preset) + ">\n"
        + "    a pset:Preset ;\n"
        + "    lv2:appliesTo <" + info.Uri() + "> ;\n"
        + "    rdfs:label " + Bilingual(preset.strName, preset.strEnglishName) + " ;\n"
        + "    lv2:port [\n";
    const CPortLayout& layout = info.layout;
    for (uint32_t nControl = 0; nControl < layout.nControls; ++nControl) {
        const uint32_t nPort = layout.FirstControl() + nControl;
        strTurtle += std::string(nControl > 0 ? "    ] , [\n" : "")
            + "        lv2:symbol " + Quoted(PortSymbol(layout, nPort)) + " ;\n"
            + "        pset:value " + std::to_string(preset.aLevels[layout.aSlider[nControl]]) + ".0\n";
    }
    return strTurtle + "    ] .\n\n";
}

bool WriteText(const std::string& strPath, const std::string& strText)
{
    // Binary mode keeps line ends as a bare \n on every platform, so the bundle's bytes do not
    // depend on where it is built.
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    file << strText;
    // Closing before the test flushes the buffer, so an error that shows only then, such as a full
    // disk, is still caught. A failed open also leaves the stream in a failed state, so one test
    // covers opening, writing and closing.
    file.close();
    if (!file) {
        std::cerr << "kilnmoor-lv2-ttl: cannot write " << strPath << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: kilnmoor-lv2-ttl FOLDER LIBRARY VERSION\n";
        return 2;
    }
    const std::string strFolder = argv[1];
    const std::optional<CLv2Version> version = Lv2Version(argv[3]);
    if (!version) {
        std::cerr << "kilnmoor-lv2-ttl: not a version of up to four numbers below 1000: " << argv[3] << "\n";
        return 2;
    }
    std::string strManifest = PREFIXES;
    std::string strPresets = PREFIXES;
    for (size_t nPlugin = 0; nPlugin < PLUGIN_COUNT; ++nPlugin) {
        const CPluginInfo info = PluginInfo(nPlugin);
        const std::string strFile = TurtleFileName(info);
        if (!WriteText(strFolder + "/" + strFile, PluginTurtle(info, *version)))
            return 1;
        strManifest += "<" + info.Uri() + ">\n    a lv2:Plugin ;\n    lv2:binary <" + argv[2]
            + "> ;\n    rdfs:seeAlso <" + strFile + "> .\n\n";
        // A host finds a preset through the manifest, and reads it from
        // presets.ttl once asked for it.
        for (const CPresetInfo& preset : info.pEffect->presets) {
            strManifest += "<" + PresetUri(info, preset) + ">\n    a pset:Preset ;\n    lv2:appliesTo <" + info.Uri()
                + "> ;\n    rdfs:seeAlso <presets.ttl> .\n\n";
            strPresets += PresetTurtle(info, preset);
        }
    }
    if (!WriteText(strFolder + "/presets.ttl", strPresets))
        return 1;
    return WriteText(strFolder + "/manifest.ttl", strManifest) ? 0 : 1;
}
