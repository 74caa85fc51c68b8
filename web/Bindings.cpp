// The browser page's way into the engine: a render over bytes that stay on
// the JavaScript side, and the WAV reader, which tells the player where a
// file's samples are. The worker hands the source over a buffer at a time
// and collects the destination the same way, so the WebAssembly heap holds
// the reader's and writer's buffers, not the file: an hour of audio needs no
// more of it than a second. What the page shows of the catalogue is written
// when the page is built (WriteCatalogue.cpp).

#include "catalogue/Presets.h"
#include "engine/Render.h"
#include "engine/Texts.h"
#include "engine/WaveSamples.h"
#include "web/PageRender.h"

#include <emscripten/emscripten.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

// The JavaScript half of each stream (streams.js) lives on the module object
// that the worker sets up before every render (worker.js).
EM_JS(size_t, PageSourceRead, (uint8_t * pData, size_t nSize), {
    const chunk = Module.kilnmoorSource.read(nSize);
    HEAPU8.set(chunk, pData);
    return chunk.length;
});

EM_JS(void, PageSourceSkip, (double dSize), { Module.kilnmoorSource.skip(dSize); });

EM_JS(void, PageSourceClose, (), { Module.kilnmoorSource.close(); });

// The source's bytes: the page holds the whole file.
EM_JS(double, PageSourceLength, (), { return Module.kilnmoorSource.size; });

// Why the last read failed: 0 when none did, 1 for a file that is gone, 2
// for one that cannot be read (SOURCE_READ, SOURCE_GONE, SOURCE_UNREADABLE).
EM_JS(int, PageSourceFailure, (), { return Module.kilnmoorSource.failure; });

EM_JS(void, PageSinkWrite, (const uint8_t* pData, size_t nSize), {
    Module.kilnmoorSink.write(HEAPU8.subarray(pData, pData + nSize));
});

EM_JS(void, PageSinkCommit, (), { Module.kilnmoorSink.commit(); });

EM_JS(void, PageSinkDiscard, (), { Module.kilnmoorSink.discard(); });

EM_JS(void, PageMessage, (uint32_t nId, const char* pszText, const char* pszDetail), {
    Module.kilnmoorMessage(nId, UTF8ToString(pszText), UTF8ToString(pszDetail));
});

EM_JS(void, PageProgress, (double dDone, double dTotal), { Module.kilnmoorProgress(dDone, dTotal); });

// How the file the reader has read up to holds its samples, and where they
// are: nBits bits each, float or integer, from byte dOffset on for dDataBytes
// bytes. pszNote names what a render converts ("24-bit integer, written as
// 16-bit PCM"), empty for a file written in its own format.
EM_JS(void, PageWave,
      (int nChannels, double dRate, int nBits, int bFloat, double dOffset, double dDataBytes, const char* pszNote), {
          Module.kilnmoorWave(nChannels, dRate, nBits, bFloat !== 0, dOffset, dDataBytes, UTF8ToString(pszNote));
      });

namespace {

// Named in messages as the page names it: a chosen file by its name.
class CPageSource final : public IByteSource {
public:
    explicit CPageSource(const char* pszName) : m_strName(pszName) {}

    size_t Read(uint8_t* pData, size_t nSize) override { return PageSourceRead(pData, nSize); }
    bool Seek(uint64_t nSize) override
    {
        PageSourceSkip(static_cast<double>(nSize));
        return true;
    }
    void Close() override { PageSourceClose(); }
    std::optional<uint64_t> Length() const override { return static_cast<uint64_t>(PageSourceLength()); }
    std::string Name() const override { return m_strName; }
    int LastError() const override
    {
        switch (PageSourceFailure()) {
        case 0:
            return 0;
        case 1:
            return ENOENT;
        default:
            return EIO;
        }
    }

private:
    std::string m_strName;
};

class CPageSink final : public IByteSink {
public:
    bool Write(const uint8_t* pData, size_t nSize) override
    {
        PageSinkWrite(pData, nSize);
        return true;
    }
    bool Commit() override
    {
        PageSinkCommit();
        return true;
    }
    void Discard() override { PageSinkDiscard(); }
    std::string Name() const override { return "memory"; }
};

// What a preset's line holds, or why it holds none, and a line written.
EM_JS(void, PagePresetLine, (int32_t nEffect, int32_t nLevel1, int32_t nLevel2, int32_t nLevel3), {
    Module.kilnmoorPreset = {effect : nEffect, levels : [ nLevel1, nLevel2, nLevel3 ]};
});
EM_JS(void, PagePresetFault, (const char* pszText), { Module.kilnmoorPreset = {fault : UTF8ToString(pszText)}; });
EM_JS(void, PagePresetText, (const char* pszLine), { Module.kilnmoorPreset = {line : UTF8ToString(pszLine)}; });

class CPageObserver final : public IRenderObserver {
public:
    void OnMessage(uint32_t nId, const std::string& strText, const std::string& strDetail) override
    {
        PageMessage(nId, strText.c_str(), strDetail.c_str());
    }
    bool OnProgress(uint64_t nDone, uint64_t nTotal) override
    {
        PageProgress(static_cast<double>(nDone), static_cast<double>(nTotal));
        return true;
    }
};

} // namespace

// Renders the worker's source, called pszSourceName in messages, through the
// effect at position nEffect with the sliders at levels 0 (bottom) to
// LEVEL_MAX (top), as the command line takes them. Returns what Render
// returns; every failure has been told to the page as messages. The worker
// checks the arguments; a position outside the catalogue or a level outside
// that range is an unexpected failure all the same.
extern "C" EMSCRIPTEN_KEEPALIVE int32_t KilnmoorRender(const char* pszSourceName, int32_t nEffect, int32_t nLevel1,
                                                       int32_t nLevel2, int32_t nLevel3)
{
    CPageObserver observer;
    CPageSource source(pszSourceName);
    CPageSink sink;
    return RenderForPage(source, sink, observer, nEffect, nLevel1, nLevel2, nLevel3);
}

// Reads the worker's source, called pszSourceName in messages, up to its
// first sample byte and tells the page its format and where its samples are
// (PageWave). Returns 0, or the id of what is wrong with the source, which
// has been told to the page as a message, as a render would.
extern "C" EMSCRIPTEN_KEEPALIVE int32_t KilnmoorReadWave(const char* pszSourceName)
{
    CPageObserver observer;
    CPageSource source(pszSourceName);
    CWaveReader reader(source);
    CFormatBlock format;
    uint32_t nDataBytes = 0;
    if (const uint32_t nId = reader.ReadFormat(format, nDataBytes))
        return static_cast<int32_t>(ReportError(observer, nId, reader.Failure()));
    const CSourceFormat& file = reader.Source();
    const EWaveSamples samples = *file.Samples();
    const bool bFloat = samples == EWaveSamples::Float32 || samples == EWaveSamples::Float64;
    const std::string strNote = file.IsConverted() ? ConversionDetail(pszSourceName, file) : std::string();
    PageWave(format.Channels(), format.SamplesPerSec(), file.block.BitsPerSample(), bFloat,
             static_cast<double>(reader.DataOffset()), nDataBytes, strNote.c_str());
    return 0;
}

// The header of the 16-bit WAV file that the browser's decoding of the
// chosen file pszName becomes (nChannels channels, nRate frames a second,
// dFrames frames, as the browser's audio buffer has them), into the worker's
// sink: the header a render of 16-bit PCM writes. Returns 0, or 1007 for a
// file too long to be a WAV file, told to the page.
extern "C" EMSCRIPTEN_KEEPALIVE int32_t KilnmoorDecodedHeader(const char* pszName, uint16_t nChannels, uint32_t nRate,
                                                              double dFrames)
{
    CPageObserver observer;
    const double dDataBytes = dFrames * nChannels * 2;
    if (36 + dDataBytes > UINT32_MAX)
        return static_cast<int32_t>(ReportError(
            observer, ERROR_DATA_TOO_LARGE,
            std::string(pszName) + ": " + DataTooLargeReason(static_cast<uint64_t>(dDataBytes))));
    const CFormatBlock format = CFormatBlock::Pcm(nChannels, nRate, 16);
    CPageSink sink;
    CWaveWriter writer(sink);
    writer.WriteHeader(format, static_cast<uint32_t>(dDataBytes));
    writer.Flush();
    return 0;
}

// Narrows the 32-bit float samples of the worker's source (full scale at
// 1.0, little-endian as WebAssembly keeps them) into 16-bit samples in its
// sink: a piece of a file the browser decoded, as a render narrows a float
// WAV file's.
extern "C" EMSCRIPTEN_KEEPALIVE void KilnmoorNarrowDecoded()
{
    CPageSource source("memory");
    CPageSink sink;
    constexpr size_t PIECE_SAMPLES = 4096;
    uint8_t aFloats[PIECE_SAMPLES * 4];
    uint8_t aSamples[PIECE_SAMPLES * 2];
    while (const size_t nRead = source.Read(aFloats, sizeof aFloats)) {
        const size_t nSamples = nRead / 4;
        NarrowTo16(EWaveSamples::Float32, aFloats, nSamples, aSamples);
        sink.Write(aSamples, nSamples * 2);
    }
}

// Reads a preset's line as the catalogue reads it everywhere (the page has
// undone its address's "+" and escapes) and tells the page the effect and
// levels it holds (PagePresetLine), or in Japanese why it holds none
// (PagePresetFault).
extern "C" EMSCRIPTEN_KEEPALIVE void KilnmoorParsePresetLine(const char* pszLine)
{
    CPresetLineError error;
    if (const std::optional<CPresetLine> line = ParsePresetLine(pszLine, &error))
        PagePresetLine(static_cast<int32_t>(line->nEffect), line->aLevels[0], line->aLevels[1], line->aLevels[2]);
    else
        PagePresetFault(PresetLineErrorText(error).c_str());
}

// Writes the line of the effect at position nEffect with the sliders at
// these levels (PagePresetText); the worker checks the arguments.
extern "C" EMSCRIPTEN_KEEPALIVE void KilnmoorPresetLineText(int32_t nEffect, int32_t nLevel1, int32_t nLevel2,
                                                            int32_t nLevel3)
{
    if (nEffect < 0 || static_cast<size_t>(nEffect) >= EFFECT_COUNT)
        return PagePresetFault("");
    PagePresetText(PresetLineText({static_cast<size_t>(nEffect), {nLevel1, nLevel2, nLevel3}}).c_str());
}
