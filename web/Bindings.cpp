// The browser page's way into the engine: a render over bytes that stay on
// the JavaScript side, and the WAV reader, which tells the player where a
// file's samples are. The worker hands the source over a buffer at a time
// and collects the destination the same way, so the WebAssembly heap holds
// the reader's and writer's buffers, not the file: an hour of audio needs no
// more of it than a second. What the page shows of the catalogue is written
// when the page is built (WriteCatalogue.cpp).

#include "catalogue/Presets.h"
#include "engine/Render.h"
#include "web/PageRender.h"

#include <emscripten/emscripten.h>

#include <cerrno>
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

// Where the samples of the file the reader has read up to are: nUnread of the
// bytes taken from the source are the first sample bytes.
EM_JS(void, PageWave, (int nChannels, double dRate, int nBits, double dUnread, double dDataBytes), {
    Module.kilnmoorWave(nChannels, dRate, nBits, dUnread, dDataBytes);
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
    PageWave(format.Channels(), format.SamplesPerSec(), format.BitsPerSample(),
             static_cast<double>(reader.Readable().size()), nDataBytes);
    return 0;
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
