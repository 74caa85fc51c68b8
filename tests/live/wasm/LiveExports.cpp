// The live stream as a standalone WebAssembly module would give it to an
// audio worklet, for the check that the live path builds and plays there:
// a file handed over whole, then blocks pulled with the controls between.

#include "live/LiveStream.h"

#include <emscripten/emscripten.h>

#include <vector>

namespace {

class CQuiet final : public IRenderObserver {
public:
    void OnMessage(uint32_t, const std::string&, const std::string&) override {}
};

CLiveSource g_source;
CLiveStream* g_pStream = nullptr;

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE uint8_t* LiveBuffer(size_t nSize)
{
    return new uint8_t[nSize];
}

EMSCRIPTEN_KEEPALIVE int32_t LiveLoad(const uint8_t* pFile, size_t nSize, uint32_t nEffect)
{
    CQuiet quiet;
    if (const int32_t nResult = g_source.Load(std::vector<uint8_t>(pFile, pFile + nSize), "take.wav", quiet))
        return nResult;
    if (g_pStream == nullptr)
        g_pStream = new CLiveStream;
    return static_cast<int32_t>(g_pStream->Prepare(g_source, {nEffect, START_LEVELS}, 100));
}

EMSCRIPTEN_KEEPALIVE size_t LivePull(uint8_t* pOut, size_t nFrames)
{
    return g_pStream->Pull(pOut, nFrames);
}

EMSCRIPTEN_KEEPALIVE void LiveMoveLevel(size_t nSlider, int32_t nLevel)
{
    g_pStream->MoveLevel(nSlider, nLevel);
}

EMSCRIPTEN_KEEPALIVE void LiveBegin(uint32_t nKey)
{
    g_pStream->Track().Begin(nKey);
}

EMSCRIPTEN_KEEPALIVE void LiveWrite(const uint8_t* pData, size_t nSize)
{
    g_pStream->Track().Write(pData, nSize);
}

EMSCRIPTEN_KEEPALIVE uint32_t LiveKey(uint32_t nEffect, int32_t nLevel1, int32_t nLevel2, int32_t nLevel3)
{
    return CLiveSettings{nEffect, {nLevel1, nLevel2, nLevel3}}.Key();
}

} // extern "C"
