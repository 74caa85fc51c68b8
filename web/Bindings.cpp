// The browser page's way into the engine: the catalogue and the fixed texts
// as JSON, which the page build reads once and embeds, and a render over
// bytes that stay on the JavaScript side. The worker hands the source over a
// buffer at a time and collects the destination the same way, so the
// WebAssembly heap holds the reader's and writer's buffers, not the file:
// an hour of audio needs no more of it than a second.

#include "catalogue/Catalogue.h"
#include "engine/Texts.h"
#include "web/PageRender.h"

#include <emscripten/emscripten.h>

#include <cerrno>
#include <cstdio>
#include <string>

// The JavaScript half of each stream lives on the module object that the
// worker sets up before every render (worker.js).
EM_JS(size_t, PageSourceRead, (uint8_t * pData, size_t nSize), {
    const chunk = Module.kilnmoorSource.read(nSize);
    HEAPU8.set(chunk, pData);
    return chunk.length;
});

EM_JS(void, PageSourceSkip, (double dSize), { Module.kilnmoorSource.skip(dSize); });

EM_JS(void, PageSourceClose, (), { Module.kilnmoorSource.close(); });

// Why the last read failed: 0 when none did, 1 for a file that is gone, 2
// for one that cannot be read.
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

void AppendJsonString(std::string& strJson, std::string_view strText)
{
    strJson += '"';
    for (const char ch : strText) {
        if (ch == '"' || ch == '\\') {
            strJson += '\\';
            strJson += ch;
        } else if (static_cast<unsigned char>(ch) < 0x20) {
            char szEscape[8];
            std::snprintf(szEscape, sizeof szEscape, "\\u%04x", static_cast<unsigned>(ch));
            strJson += szEscape;
        } else {
            strJson += ch;
        }
    }
    strJson += '"';
}

std::string CatalogueJson()
{
    std::string strJson = "{\"about\":";
    AppendJsonString(strJson, FindText(IDS_ABOUTBOX));
    strJson += ",\"errors\":{";
    for (uint32_t nId = ERROR_OPEN_SOURCE; FindText(nId) != nullptr; ++nId) {
        strJson += nId == ERROR_OPEN_SOURCE ? "\"" : ",\"";
        strJson += std::to_string(nId) + "\":";
        AppendJsonString(strJson, ErrorText(nId));
    }
    strJson += "},\"effects\":[";
    bool bFirst = true;
    for (const CEffectInfo& info : EffectCatalogue()) {
        strJson += bFirst ? "{\"id\":" : ",{\"id\":";
        bFirst = false;
        AppendJsonString(strJson, info.pszId);
        strJson += ",\"name\":";
        AppendJsonString(strJson, info.strName);
        strJson += ",\"labels\":[";
        for (size_t nSlider = 0; nSlider < info.aSliders.size(); ++nSlider) {
            if (nSlider > 0)
                strJson += ',';
            AppendJsonString(strJson, info.aSliders[nSlider].strLabel);
        }
        strJson += "],\"reads\":[";
        for (size_t nSlider = 0; nSlider < info.aSliders.size(); ++nSlider) {
            if (nSlider > 0)
                strJson += ',';
            strJson += info.aSliders[nSlider].bRead ? "true" : "false";
        }
        strJson += "]}";
    }
    strJson += "]}";
    return strJson;
}

} // namespace

// The catalogue and the texts the page shows itself: the About menu entry
// and the messages of the program's errors, from 1000 on.
extern "C" EMSCRIPTEN_KEEPALIVE const char* KilnmoorCatalogue()
{
    static const std::string s_strJson = CatalogueJson();
    return s_strJson.c_str();
}

// Renders the worker's source, called pszSourceName in messages, through the
// effect at position nEffect with the sliders at levels 0 (bottom) to 100
// (top) into the worker's sink (RenderForPage). Returns what Render returns;
// every failure has been told to the page as messages.
extern "C" EMSCRIPTEN_KEEPALIVE int32_t KilnmoorRender(const char* pszSourceName, int32_t nEffect, int32_t nLevel1,
                                                       int32_t nLevel2, int32_t nLevel3)
{
    CPageObserver observer;
    CPageSource source(pszSourceName);
    CPageSink sink;
    return RenderForPage(source, sink, observer, nEffect, nLevel1, nLevel2, nLevel3);
}
