// The live stream as the page's audio worklet plays it (live-worklet.js): a
// module of its own, with no JavaScript runtime under it, holding one stream
// and the file it plays for the page's life. The worklet hands a file over
// whole, copies the sliders' parameters in and pulls one quantum of 128
// frames at a time as Web Audio's floats, moves the other controls, and
// writes the worker's render into the track a chunk at a time. Everything
// that obtains memory happens when a file is loaded, in the worklet's
// message handler; pulling, the controls and the track's writes obtain
// nothing, which LiveAllocations lets the page's tests see.

#include "engine/Render.h"
#include "live/LiveStream.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace {

// Web Audio's render quantum.
constexpr size_t QUANTUM_FRAMES = 128;
// The largest chunk of a render the worklet writes at once.
constexpr size_t CHUNK_BYTES = 256 * 1024;

// Every C++ allocation of the module, counted.
size_t g_nAllocations = 0;

// What a load tells: nothing, as the page plays a file the stream does not
// take the way ▶ always did, with the render's own messages.
class CQuiet final : public IRenderObserver {
public:
    void OnMessage(uint32_t, const std::string&, const std::string&) override {}
};

CLiveStream* g_pStream = nullptr;
CLiveSource g_source;
bool g_bPrepared = false;
// The settings as last given: the effect chosen, the sliders' parameters as
// the worklet copies them in at every quantum, and the levels they were
// last taken as. The worklet copies floats in rather than reading them,
// which would make a number of each in JavaScript's memory. A browser gives
// a parameter as one value for the quantum or as one for each of its frames
// (Firefox does, whatever the parameter's rate); the first is the quantum's.
size_t g_nEffect = 0;
float g_aParameters[SLIDER_COUNT * QUANTUM_FRAMES] = {};
CLevels g_aLevels = START_LEVELS;
// The file on its way in, then held by the source.
std::vector<uint8_t> g_transfer;
// One quantum as the stream gives it, and as one plane of floats a channel.
std::vector<uint8_t> g_block;
std::vector<float> g_planes;
// The outline handed out: the lowest and highest sample of each column.
std::vector<int16_t> g_overview;
alignas(8) uint8_t g_aChunk[CHUNK_BYTES];

template <typename TCodec>
void ToPlanes(size_t nFrames)
{
    const size_t nChannels = g_source.Channels();
    for (size_t nFrame = 0; nFrame < nFrames; ++nFrame) {
        const uint8_t* pFrame = g_block.data() + nFrame * nChannels * TCodec::BYTES;
        for (size_t nChannel = 0; nChannel < nChannels; ++nChannel) {
            // A 16-bit value over 32768 is exact in a float, as is an 8-bit
            // file's (b - 128) * 256 over it.
            g_planes[nChannel * QUANTUM_FRAMES + nFrame] =
                static_cast<float>(TCodec::Load(pFrame + nChannel * TCodec::BYTES)) / 32768.0f;
        }
    }
}

} // namespace

void* operator new(std::size_t nSize)
{
    ++g_nAllocations;
    if (void* p = std::malloc(nSize == 0 ? 1 : nSize))
        return p;
    // Without exceptions there is no bad_alloc to throw: the module ends,
    // and the page plays as ▶ always did.
    std::abort();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

extern "C" {

// Makes the stream and its fifteen effects; once, as the worklet starts.
EMSCRIPTEN_KEEPALIVE void LiveCreate()
{
    if (g_pStream == nullptr)
        g_pStream = new CLiveStream;
}

// Room for a file of nSize bytes, to be copied in and then loaded. The file
// played before is let go first, so that two are never held at once.
EMSCRIPTEN_KEEPALIVE uint8_t* LiveFileBuffer(size_t nSize)
{
    g_bPrepared = false;
    g_source = CLiveSource();
    g_transfer = std::vector<uint8_t>(nSize);
    return g_transfer.data();
}

// Takes the file in the buffer and starts the stream on it, to play effect
// nEffect with the levels given, with outlines of nColumns columns. Returns
// 0, or the error id of what the stream does not take.
EMSCRIPTEN_KEEPALIVE int32_t LiveLoad(uint32_t nEffect, int32_t nLevel1, int32_t nLevel2, int32_t nLevel3,
                                      size_t nColumns)
{
    const auto isLevel = [](int32_t nLevel) { return nLevel >= 0 && nLevel <= LEVEL_MAX; };
    if (nEffect >= EFFECT_COUNT || !isLevel(nLevel1) || !isLevel(nLevel2) || !isLevel(nLevel3))
        return RENDER_UNEXPECTED;
    CQuiet quiet;
    if (const int32_t nResult = g_source.Load(std::move(g_transfer), "live", quiet))
        return nResult;
    if (const uint32_t nId = g_pStream->Prepare(g_source, {nEffect, {nLevel1, nLevel2, nLevel3}}, nColumns))
        return static_cast<int32_t>(nId);
    g_nEffect = nEffect;
    g_aLevels = {nLevel1, nLevel2, nLevel3};
    g_block.assign(QUANTUM_FRAMES * g_source.FrameBytes(), 0);
    g_planes.assign(QUANTUM_FRAMES * g_source.Channels(), 0.0f);
    g_overview.assign(2 * nColumns, 0);
    g_bPrepared = true;
    return 0;
}

// The file's format and length.
EMSCRIPTEN_KEEPALIVE uint32_t LiveChannels()
{
    return g_bPrepared ? g_source.Channels() : 0;
}

EMSCRIPTEN_KEEPALIVE int32_t LiveSampleRate()
{
    return g_bPrepared ? g_source.Stream().nSampleRate : 0;
}

EMSCRIPTEN_KEEPALIVE int32_t LiveBits()
{
    return g_bPrepared ? g_source.Stream().nBits : 0;
}

EMSCRIPTEN_KEEPALIVE double LiveFrames()
{
    return g_bPrepared ? static_cast<double>(g_source.Frames()) : 0;
}

// Where the worklet copies the sliders' parameters, levels 0 to 100: room
// for a quantum's values of each.
EMSCRIPTEN_KEEPALIVE float* LiveParameters()
{
    return g_aParameters;
}

// Takes the parameters as they are now: a level that changed is a move of
// its slider, heard from the next quantum on.
EMSCRIPTEN_KEEPALIVE void LiveTakeParameters()
{
    for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider) {
        const float fValue = g_aParameters[nSlider * QUANTUM_FRAMES];
        const int32_t nLevel = static_cast<int32_t>(std::lround(std::clamp(fValue, 0.0f, static_cast<float>(LEVEL_MAX))));
        if (nLevel != g_aLevels[nSlider]) {
            g_aLevels[nSlider] = nLevel;
            g_pStream->MoveLevel(nSlider, nLevel);
        }
    }
}

// The next quantum as one plane of 128 floats a channel (LivePlanes), the
// frames past the end of the file silent. Returns the frames of the file in
// it: fewer than 128 at the end, 0 past it.
EMSCRIPTEN_KEEPALIVE size_t LivePull()
{
    if (!g_bPrepared)
        return 0;
    const size_t nFrames = g_pStream->Pull(g_block.data(), QUANTUM_FRAMES);
    if (g_source.SampleFormat() == ESampleFormat::Unsigned8)
        ToPlanes<CUnsigned8Codec>(nFrames);
    else
        ToPlanes<CSigned16Codec>(nFrames);
    for (size_t nChannel = 0; nFrames < QUANTUM_FRAMES && nChannel < g_source.Channels(); ++nChannel) {
        float* pPlane = g_planes.data() + nChannel * QUANTUM_FRAMES;
        std::fill(pPlane + nFrames, pPlane + QUANTUM_FRAMES, 0.0f);
    }
    return nFrames;
}

EMSCRIPTEN_KEEPALIVE float* LivePlanes()
{
    return g_planes.data();
}

// The other controls, taken at the start of the next quantum.
EMSCRIPTEN_KEEPALIVE void LiveChooseEffect(size_t nEffect)
{
    if (nEffect < EFFECT_COUNT) {
        g_nEffect = nEffect;
        g_pStream->ChooseEffect(nEffect);
    }
}

EMSCRIPTEN_KEEPALIVE void LiveSetBypass(int32_t bBypass)
{
    g_pStream->SetBypass(bBypass != 0);
}

EMSCRIPTEN_KEEPALIVE void LiveSeek(double dFrame)
{
    if (g_bPrepared)
        g_pStream->Seek(dFrame <= 0 ? 0 : static_cast<uint64_t>(dFrame));
}

// What plays: the frame the next quantum starts at, whether the last one
// was the render's, and whether the file has played to its end.
EMSCRIPTEN_KEEPALIVE double LivePosition()
{
    return g_bPrepared ? static_cast<double>(g_pStream->Position()) : 0;
}

EMSCRIPTEN_KEEPALIVE int32_t LivePlaysRender()
{
    return g_bPrepared && g_pStream->PlaysRender();
}

EMSCRIPTEN_KEEPALIVE int32_t LiveAtEnd()
{
    return !g_bPrepared || g_pStream->AtEnd();
}

// The number every host gives the settings of an effect and its levels:
// those given, and those that play from the next quantum on.
EMSCRIPTEN_KEEPALIVE uint32_t LiveKey(uint32_t nEffect, int32_t nLevel1, int32_t nLevel2, int32_t nLevel3)
{
    return CLiveSettings{nEffect, {nLevel1, nLevel2, nLevel3}}.Key();
}

EMSCRIPTEN_KEEPALIVE uint32_t LivePlayingKey()
{
    return CLiveSettings{g_nEffect, g_aLevels}.Key();
}

// The track: a render of the settings of nKey starts it over, and its file
// comes a chunk at a time, each copied into LiveChunk first.
EMSCRIPTEN_KEEPALIVE uint8_t* LiveChunk()
{
    return g_aChunk;
}

EMSCRIPTEN_KEEPALIVE size_t LiveChunkBytes()
{
    return CHUNK_BYTES;
}

EMSCRIPTEN_KEEPALIVE void LiveTrackBegin(uint32_t nKey)
{
    if (g_bPrepared)
        g_pStream->Track().Begin(nKey);
}

EMSCRIPTEN_KEEPALIVE void LiveTrackWrite(size_t nSize)
{
    if (g_bPrepared && nSize <= CHUNK_BYTES)
        g_pStream->Track().Write(g_aChunk, nSize);
}

EMSCRIPTEN_KEEPALIVE double LiveReadyFrames(uint32_t nKey)
{
    return g_bPrepared ? static_cast<double>(g_pStream->Track().ReadyFrames(nKey)) : 0;
}

// Whether the track holds the render of nKey, as far as it has come.
EMSCRIPTEN_KEEPALIVE int32_t LiveTrackHolds(uint32_t nKey)
{
    return g_bPrepared && g_pStream->Track().Key() == nKey;
}

// How much louder the render of nKey is than the source, in dB: minus
// infinity for a silent render, NaN where there is nothing to tell.
EMSCRIPTEN_KEEPALIVE double LiveLevelChange(uint32_t nKey)
{
    if (!g_bPrepared)
        return std::numeric_limits<double>::quiet_NaN();
    return g_pStream->Track().LevelChange(nKey).value_or(std::numeric_limits<double>::quiet_NaN());
}

// The source's outline (bRender 0) or the render's as far as it has come
// (1), as the lowest and highest sample of each column in LiveOutline; an
// empty column holds a lowest above its highest. Returns the columns.
EMSCRIPTEN_KEEPALIVE size_t LiveOutline(int32_t bRender)
{
    if (!g_bPrepared)
        return 0;
    const CRenderTrack& track = g_pStream->Track();
    const CWaveOverview& overview = bRender != 0 ? track.RenderOverview() : track.SourceOverview();
    const size_t nColumns = std::min(overview.Columns(), g_overview.size() / 2);
    for (size_t nColumn = 0; nColumn < nColumns; ++nColumn) {
        int32_t nLow = 0;
        int32_t nHigh = 0;
        if (!overview.Column(nColumn, nLow, nHigh)) {
            nLow = std::numeric_limits<int16_t>::max();
            nHigh = std::numeric_limits<int16_t>::min();
        }
        g_overview[2 * nColumn] = static_cast<int16_t>(nLow);
        g_overview[2 * nColumn + 1] = static_cast<int16_t>(nHigh);
    }
    return nColumns;
}

EMSCRIPTEN_KEEPALIVE int16_t* LiveOutlineData()
{
    return g_overview.data();
}

// The C++ allocations made since the module started.
EMSCRIPTEN_KEEPALIVE size_t LiveAllocations()
{
    return g_nAllocations;
}

} // extern "C"
