// The browser page's render entry, built natively: the bytes a script hands
// Kilnmoor.render(), or a chosen file that may have gone, through any effect
// position and levels, read and written the way the page's worker does. It
// must end as the same render through memory ends: the same result, the same
// messages, the same bytes; a position or a level out of range, which the
// page itself never passes, as an unexpected failure.
//
// Input: effect position, three levels, how the source arrives, its name,
// then its bytes.

#include "catalogue/Catalogue.h"
#include "engine/MemoryStreams.h"
#include "engine/Render.h"
#include "engine/Texts.h"
#include "tests/fuzz/FuzzEffects.h"
#include "tests/fuzz/FuzzSupport.h"
#include "web/PageRender.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>

using namespace kilnmoor::fuzz;

namespace {

constexpr size_t MAX_SOURCE_BYTES = 64 * 1024;

// Positions and levels past the ends, which the page never passes.
constexpr int32_t OUTSIDE[] = {-1, 15, 16, 101, 1000, -1000, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max()};

// The worker's source: the bytes in reads as large as asked, skips that stop
// at the end, and for a chosen file that could not be read, no bytes and
// the reason (gone, or unreadable).
class CWorkerSource final : public IByteSource {
public:
    CWorkerSource(const Bytes& bytes, int nFailure, std::string strName)
        : m_bytes(bytes), m_nFailure(nFailure), m_strName(std::move(strName))
    {
    }

    size_t Read(uint8_t* pData, size_t nSize) override
    {
        const size_t nTake = std::min(nSize, m_bytes.size() - m_nNext);
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_nNext), nTake, pData);
        m_nNext += nTake;
        return nTake;
    }
    bool Seek(uint64_t nSize) override
    {
        m_nNext += static_cast<size_t>(std::min<uint64_t>(nSize, m_bytes.size() - m_nNext));
        return true;
    }
    void Close() override { m_nNext = m_bytes.size(); }
    std::string Name() const override { return m_strName; }
    int LastError() const override { return m_nFailure == 0 ? 0 : m_nFailure == 1 ? ENOENT : EIO; }

private:
    const Bytes& m_bytes;
    int m_nFailure;
    std::string m_strName;
    size_t m_nNext = 0;
};

class CRecorder final : public IRenderObserver {
public:
    void OnMessage(uint32_t nId, const std::string& strText, const std::string& /*strDetail*/) override
    {
        m_messages.emplace_back(nId, strText);
    }
    std::vector<std::pair<uint32_t, std::string>> m_messages;
};

int32_t PositionFrom(CFuzzInput& input)
{
    const uint8_t nByte = input.Byte();
    return nByte < 240 ? nByte % static_cast<int32_t>(EFFECT_COUNT) : input.Pick(OUTSIDE);
}

int32_t LevelFromInput(CFuzzInput& input)
{
    const uint8_t nByte = input.Byte();
    return nByte < 250 ? LevelFrom(nByte) : input.Pick(OUTSIDE);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CFuzzInput input(pData, nSize);
    const int32_t nEffect = PositionFrom(input);
    int32_t anLevels[3];
    for (int32_t& nLevel : anLevels)
        nLevel = LevelFromInput(input);
    // Most sources are a script's bytes; some a chosen file that is gone or
    // cannot be read, which the worker hands over empty.
    const uint8_t nArrival = input.Byte();
    const int nFailure = nArrival < 240 ? 0 : 1 + nArrival % 2;
    const Bytes name = input.Take(input.Below(16));
    const Bytes source = nFailure != 0 ? Bytes() : input.Rest();
    if (source.size() > MAX_SOURCE_BYTES)
        return 0;
    const std::string strCase = "position " + std::to_string(nEffect) + " at " + std::to_string(anLevels[0]) + "/"
        + std::to_string(anLevels[1]) + "/" + std::to_string(anLevels[2]);

    CWorkerSource pageSource(source, nFailure, std::string(name.begin(), name.end()));
    CMemorySink pageSink;
    CRecorder pageObserver;
    const int32_t nResult =
        RenderForPage(pageSource, pageSink, pageObserver, nEffect, anLevels[0], anLevels[1], anLevels[2]);

    CRecorder observer;
    int32_t nExpected = RENDER_UNEXPECTED;
    CMemorySink sink;
    const bool bLevels = std::all_of(std::begin(anLevels), std::end(anLevels),
                                     [](int32_t nLevel) { return nLevel >= 0 && nLevel <= LEVEL_MAX; });
    if (nEffect >= 0 && nEffect < static_cast<int32_t>(EFFECT_COUNT) && bLevels) {
        const std::unique_ptr<CEffect> pEffect = MakeEffect(static_cast<size_t>(nEffect));
        SetLevels(*pEffect, anLevels);
        CMemorySource memory(source.data(), source.size());
        CWaveReader reader(memory);
        CWaveWriter writer(sink);
        nExpected = Render(*pEffect, reader, writer, observer);
    } else {
        ReportError(observer, ERROR_CREATE_DEST);
    }
    if (nResult != nExpected || pageObserver.m_messages != observer.m_messages)
        Fail(strCase + ": result " + std::to_string(nResult) + " with " + std::to_string(pageObserver.m_messages.size())
             + " messages, through memory " + std::to_string(nExpected) + " with "
             + std::to_string(observer.m_messages.size()));
    if (pageSink.Bytes() != sink.Bytes())
        Fail(strCase + ": the page's file differs from the one rendered through memory");
    return 0;
}
