/*
 * Holds the fixed table of effects, one row for each: id, names, slider texts, declared delay,
 * factory and presets. A program finds a row by position or by id, calls its pfnCreate for a new
 * effect and then sets the sliders by level. Levels count up from the bottom, while the effects
 * take positions that count down from the top, and SetLevel is where the two meet. The table is
 * constant and built at compile time, so lookups share no changing state; the levels are kept by
 * the effect object, not here.
 */
#include "catalogue/Catalogue.h"

#include "engine/SampleLoop.h"

#include <algorithm>

#include "effects/BandPassFilter.h"
#include "effects/Chorus.h"
#include "effects/Compressor.h"
#include "effects/DeEsser.h"
#include "effects/Distortion.h"
#include "effects/Exciter.h"
#include "effects/FmModulation.h"
#include "effects/Fuzz.h"
#include "effects/LoFi.h"
#include "effects/LowPassFilter.h"
#include "effects/MonsterVoice.h"
#include "effects/NoiseCut.h"
#include "effects/OverDrive.h"
#include "effects/WaveFolder.h"
#include "effects/Wow.h"

namespace {

// Each instantiation is a plain function, so its address fits the table's pfnCreate whatever the
// effect's type. Every call makes a new object, owned by the caller through the CEffect base; two
// instances never come from the same call.
template <class TEffect>
std::unique_ptr<CEffect> Create()
{
    return std::make_unique<CInlineLoop<TEffect>>();
}

// The fixed delay an effect declares beside itself, or none.
template <class TEffect>
constexpr CFixedDelay DELAY = [] {
    // Tested at compile time, and the branch not taken is dropped, so an effect without the member
    // still compiles. The price is that a misspelt or private FIXED_DELAY raises no error either:
    // the row silently gets the empty CFixedDelay.
    if constexpr (requires { TEffect::FIXED_DELAY; })
        return TEffect::FIXED_DELAY;
    else
        return CFixedDelay{};
}();

// Fills a slider slot the effect has no use for. The low-pass filter's first slider is another
// case: it is not read either but has a label, so it needs a row of its own.
constexpr CSliderInfo UNUSED = {};

// The factory presets, a few for each effect that reads a slider, each
// clearly apart from the others: what each does to a voice and to a plucked
// string is measured in the README's table of presets. A slider the effect
// does not read stays where it starts, which for the middle and right ones
// is the top.
constexpr int32_t UNREAD = LEVEL_MAX;

// clang-format off
constexpr CPresetInfo OVERDRIVE_PRESETS[] = {
    {"クランチ", "Crunch", {25, 50, UNREAD}},
    {"太い歪み", "Thick drive", {50, 25, UNREAD}},
    {"明るい歪み", "Bright drive", {75, 100, UNREAD}},
};
constexpr CPresetInfo DISTORTION_PRESETS[] = {
    {"古いアンプ", "Old amp", {25, 0, UNREAD}},
    {"ロック", "Rock", {50, 50, UNREAD}},
    {"ヘビー", "Heavy", {100, 75, UNREAD}},
};
// The two sliders roughen the sound in opposite directions: resolution towards the top, sampling
// rate towards the bottom. Telephone therefore has the rate at 0, while Gritty gets its coarseness
// from resolution alone, with the rate at 100.
constexpr CPresetInfo LOFI_PRESETS[] = {
    {"かすかな粗さ", "Faint grain", {25, 50, UNREAD}},
    {"電話", "Telephone", {50, 0, UNREAD}},
    {"8ビット", "8-bit", {75, 50, UNREAD}},
    {"ざらざら", "Gritty", {100, 100, UNREAD}},
};
constexpr CPresetInfo FM_PRESETS[] = {
    {"ゆらぎ", "Waver", {50, 50, UNREAD}},
    {"深いうねり", "Deep swirl", {80, 30, UNREAD}},
    {"金属音", "Metallic", {100, 60, UNREAD}},
};
// Gain starts at 25 because at 0 the folder passes the sound unchanged, by its slider text.
constexpr CPresetInfo WAVEFOLD_PRESETS[] = {
    {"丸い折返し", "Round fold", {25, 25, UNREAD}},
    {"シンセ風", "Synth", {50, 75, UNREAD}},
    {"激しい折返し", "Hard fold", {100, 100, UNREAD}},
};
constexpr CPresetInfo FUZZ_PRESETS[] = {
    {"太いファズ", "Fat fuzz", {50, 0, UNREAD}},
    {"ビンテージ", "Vintage", {25, 25, UNREAD}},
    {"破れたスピーカー", "Blown speaker", {100, 100, UNREAD}},
};
// All three sliders are read here, so the third number is a real choice and not UNREAD.
constexpr CPresetInfo WOW_PRESETS[] = {
    {"こもったワウ", "Dark wah", {50, 25, 50}},
    {"オートワウ", "Auto-wah", {75, 50, 50}},
    {"鋭いワウ", "Sharp wah", {100, 50, 100}},
};
// The third number is the gate: 0 in the first two, so that only Gated makes it hold sounds down.
constexpr CPresetInfo COMPRESSOR_PRESETS[] = {
    {"ナチュラル", "Natural", {50, 80, 0}},
    {"音圧アップ", "Louder", {100, 100, 0}},
    {"ゲート付き", "Gated", {100, 90, 100}},
};
// The 100 at the end is the output level, which this effect does read, so it is written as a
// number and not as UNREAD.
constexpr CPresetInfo MONSTER_PRESETS[] = {
    {"怪獣", "Kaiju", {50, 0, 100}},
    {"巨人", "Giant", {0, 0, 100}},
    {"小人", "Tiny", {25, 100, 100}},
    {"宇宙人", "Alien", {100, 50, 100}},
};
constexpr CPresetInfo EXCITER_PRESETS[] = {
    {"空気感", "Air", {25, 100, UNREAD}},
    {"強いきらめき", "Strong sparkle", {100, 100, UNREAD}},
    {"厚み", "Body", {100, 0, UNREAD}},
};
constexpr CPresetInfo NOISECUT_PRESETS[] = {
    {"ヒス取り", "Hiss trim", {20, UNREAD, UNREAD}},
    {"無音をきれいに", "Clean pauses", {50, UNREAD, UNREAD}},
    {"強力ゲート", "Hard gate", {90, UNREAD, UNREAD}},
};
// Threshold falls (50, 25, 0) as ratio rises (50, 75, 100). A lower threshold catches weaker
// sibilants and a higher ratio tames them harder, so both strengthen the effect from row to row.
constexpr CPresetInfo DEESSER_PRESETS[] = {
    {"軽い歯擦音取り", "Soft de-ess", {50, 50, UNREAD}},
    {"歯擦音取り", "De-ess", {25, 75, UNREAD}},
    {"強い歯擦音取り", "Hard de-ess", {0, 100, UNREAD}},
};
constexpr CPresetInfo CHORUS_PRESETS[] = {
    {"ゆったり", "Lush", {50, 25, UNREAD}},
    {"きらきら", "Shimmer", {25, 75, UNREAD}},
    {"船酔い", "Seasick", {100, 100, UNREAD}},
};
// Freq stays below the top, at 85 at most, since at the top the filter lets everything through.
constexpr CPresetInfo BANDPASS_PRESETS[] = {
    {"ラジオ声", "Radio voice", {90, 75, UNREAD}},
    {"壁の向こう", "Next room", {60, 25, UNREAD}},
    {"薄い音", "Thin", {100, 85, UNREAD}},
};
// clang-format on


// clang-format off
constexpr std::array<CEffectInfo, EFFECT_COUNT> CATALOGUE = {{
    {"overdrive", "OverDrive", "OverDrive", {{
        {"ドライブ", "Drive", "上げるほど深く歪みます。", "the higher, the harder it distorts.", true},
        {"トーン", "Tone", "上げるほど明るく、下げるほど丸い音になります。", "higher is brighter, lower is rounder.", true},
        UNUSED}},
     DELAY<COverDrive>, Create<COverDrive>, OVERDRIVE_PRESETS},
    {"distortion", "Distortion", "Distortion", {{
        {"ゲイン", "Gain", "上げるほど激しく歪みます。", "the higher, the fiercer the distortion.", true},
        {"トーン", "Tone", "上げるほど明るい音になります。", "higher is brighter.", true},
        UNUSED}},
     DELAY<CDistortion>, Create<CDistortion>, DISTORTION_PRESETS},
    {"lofi", "ローファイ", "Lo-fi", {{
        {"解像度", "Resolution", "上げるほど粗い音になります。", "the higher, the coarser the steps of the sound.", true},
        {"ｻﾝﾌﾟﾘﾝｸﾞ周波数", "Sampling rate", "下げるほど音が荒くなります。", "the lower, the rougher the sound.", true},
        UNUSED}},
     DELAY<CLoFi>, Create<CLoFi>, LOFI_PRESETS},
    {"fm", "FM変調", "FM modulation", {{
        {"効果の強さ", "Depth", "揺れの深さです。", "how far the sound wavers.", true},
        {"音質", "Tone", "上げるほど明るい音になります。", "higher is brighter.", true},
        UNUSED}},
     DELAY<CFmModulation>, Create<CFmModulation>, FM_PRESETS},
    {"wavefold", "波形の折返し", "Wave folding", {{
        {"ゲイン", "Gain", "折り返す前の増幅です(一番下で素通し)。", "the boost before folding (at the bottom the sound passes unchanged).", true},
        {"トーン", "Tone", "上げるほど明るい音になります。", "higher is brighter.", true},
        UNUSED}},
     DELAY<CWaveFolder>, Create<CWaveFolder>, WAVEFOLD_PRESETS},
    {"fuzz", "ファズ", "Fuzz", {{
        {"ゲイン", "Gain", "歪みと出力の大きさです。", "the distortion and the output level.", true},
        {"トーン", "Tone", "上げるほど明るい音になります。", "higher is brighter.", true},
        UNUSED}},
     DELAY<CFuzz>, Create<CFuzz>, FUZZ_PRESETS},
    {"lowpass", "LoPassFilter", "Low-pass filter", {{
        {"カットオフ", "", "表示だけで、動かしても音は変わりません。", "shown, but moving it changes nothing.", false},
        UNUSED,
        UNUSED}},
     DELAY<CLowPassFilter>, Create<CLowPassFilter>, {}},
    {"wow", "WOW", "WOW", {{
        {"SENSE", "Sense", "音量に反応する強さです。", "how strongly the filter follows the loudness.", true},
        {"BIAS", "Bias", "上げるほど共振が高くなります。", "higher raises the resonance.", true},
        {"PEAK", "Peak", "上げるほど鋭い共振になり、出力は小さくなります。", "higher sharpens the resonance and lowers the output.", true}}},
     DELAY<CWow>, Create<CWow>, WOW_PRESETS},
    {"compressor", "コンプレッサー", "Compressor", {{
        {"コンプ", "Comp", "上げるほど小さな音を持ち上げます。", "the higher, the more quiet passages are lifted.", true},
        {"レベル", "Level", "出力の大きさです。", "the output level.", true},
        {"ゲート", "Gate", "上げるほど大きな音まで抑えます。", "the higher, the louder the sounds the gate holds down.", true}}},
     DELAY<CCompressor>, Create<CCompressor>, COMPRESSOR_PRESETS},
    {"monster", "怪獣ボイス", "Monster voice", {{
        {"モジュレーション", "Modulation", "音量でピッチが上がる量です。", "how far loudness raises the pitch.", true},
        {"ベースピッチ", "Base pitch", "上げるほど高い声になります。", "higher is a higher voice.", true},
        {"", "Level", "出力の大きさです。", "the output level.", true}}},
     DELAY<CMonsterVoice>, Create<CMonsterVoice>, MONSTER_PRESETS},
    {"exciter", "エキサイター", "Exciter", {{
        {"エキサイト", "Excite", "効果の強さです。", "the strength of the effect.", true},
        {"カラー", "Color", "上げるほど高い音色になります。", "higher gives a higher color.", true},
        UNUSED}},
     DELAY<CExciter>, Create<CExciter>, EXCITER_PRESETS},
    {"noisecut", "ノイズカット", "Noise cut", {{
        {"ゲートレベル", "Gate level", "上げるほど大きな音までノイズとして抑えます。", "the higher, the louder the sounds held down as noise.", true},
        UNUSED,
        UNUSED}},
     DELAY<CNoiseCut>, Create<CNoiseCut>, NOISECUT_PRESETS},
    {"deesser", "デュエッサー", "De-esser", {{
        {"スレッショルド", "Threshold", "上げるほど強い歯擦音にだけ効きます。", "the higher, the stronger a sibilant must be to be tamed.", true},
        {"レシオ", "Ratio", "上げるほど強く抑えます。", "the higher, the harder sibilants are tamed.", true},
        UNUSED}},
     DELAY<CDeEsser>, Create<CDeEsser>, DEESSER_PRESETS},
    {"chorus", "コーラス", "Chorus", {{
        {"デプス", "Depth", "揺れの深さです。", "how deep the sway is.", true},
        {"スピード", "Speed", "揺れの速さです。", "how fast the sway is.", true},
        UNUSED}},
     DELAY<CChorus>, Create<CChorus>, CHORUS_PRESETS},
    {"bandpass", "バンドパスフィルタ", "Band-pass filter", {{
        {"Gain", "Gain", "入力の増幅です。", "the boost of the input.", true},
        {"Freq", "Freq", "上げるほど高い帯域を通します(一番上で素通し)。", "the higher, the higher the band it passes (at the top, everything).", true},
        UNUSED}},
     DELAY<CBandPassFilter>, Create<CBandPassFilter>, BANDPASS_PRESETS},
}};
// clang-format on

char LowerAscii(char ch)
{
    // Changes A to Z only, whatever the locale; other bytes, those of UTF-8 text included, pass as
    // they are. 'D' is 3 past 'A' and becomes 'd'.
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

} // namespace

std::string_view CEffectInfo::Text(int32_t nLine) const
{
    if (nLine <= 0)
        return strName;
    if (nLine > 3)
        return {};
    return aSliders[static_cast<size_t>(nLine - 1)].strLabel;
}

// The order of the rows matters outside this table: the plug-in benchmark asks the libraries for
// plug-in 2 * position, plus 1 for mono, so lofi at position 2 is plug-ins 4 and 5. The reference
// stays valid for the whole run.
const std::array<CEffectInfo, EFFECT_COUNT>& EffectCatalogue()
{
    return CATALOGUE;
}

// Goes through the rows in order and returns the position of the first whose id matches, ignoring
// ASCII case: "LoFi" gives 2. An unknown or empty id gives nullopt, so test the result before
// using it as an index.
std::optional<size_t> FindEffectById(std::string_view strId)
{
    for (size_t nPosition = 0; nPosition < CATALOGUE.size(); ++nPosition) {
        // Measures the id up to its terminating null, so every row must have one.
        const std::string_view strOwn = CATALOGUE[nPosition].pszId;
        // Sizes are compared first because this form of std::equal takes its length from strOwn
        // alone. Without the check "lofi" would read past the end of "lo", and "fm" would match
        // "fmx".
        if (strOwn.size() == strId.size()
            && std::equal(strOwn.begin(), strOwn.end(), strId.begin(),
                          [](char a, char b) { return LowerAscii(a) == LowerAscii(b); }))
            return nPosition;
    }
    return std::nullopt;
}

// Level 0 becomes position LEVEL_MAX, the bottom of the slider, and level LEVEL_MAX becomes
// position 0. nLevel is passed on without clamping, so the caller keeps it within 0 to LEVEL_MAX.
void SetLevel(CEffect& effect, size_t nSlider, int32_t nLevel)
{
    // A slider's position counts from the top.
    const int32_t nPos = LEVEL_MAX - nLevel;
    switch (nSlider) {
    case 0:
        return effect.SetParam1(nPos, LEVEL_MAX);
    case 1:
        return effect.SetParam2(nPos, LEVEL_MAX);
    // Takes slider 2 and every higher number as well, so a wrong index moves the third slider
    // instead of being refused.
    default:
        return effect.SetParam3(nPos, LEVEL_MAX);
    }
}

// Hands over all three levels, left to right, including those of sliders the effect does not read;
// presets fill these with UNREAD.
void SetLevels(CEffect& effect, int32_t nLevel1, int32_t nLevel2, int32_t nLevel3)
{
    SetLevel(effect, 0, nLevel1);
    SetLevel(effect, 1, nLevel2);
    SetLevel(effect, 2, nLevel3);
}

// Turns the level round exactly as SetLevel does and uses the same range, so the two must change
// together for this value to keep matching the position an effect is given.
double ParamOfLevel(int32_t nLevel)
{
    return ParamFromPosition(LEVEL_MAX - nLevel, LEVEL_MAX);
}
