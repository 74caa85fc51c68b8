#include "live/LiveSource.h"

#include "engine/Render.h"
#include "engine/Texts.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Hears every sample and changes none.
class CUnchanged final : public CEffect {
public:
    void ProcessSample() override {}
};

// Takes the render's bytes and keeps none.
class CNowhere final : public IByteSink {
public:
    bool Write(const uint8_t* /*pData*/, size_t /*nSize*/) override { return true; }
    bool Commit() override { return true; }
    void Discard() override {}
    std::string Name() const override { return "memory"; }
};

} // namespace

CHeldFileSource::CHeldFileSource(const std::vector<uint8_t>& file, std::string strName)
    : m_file(file), m_strName(std::move(strName))
{
}

size_t CHeldFileSource::Read(uint8_t* pData, size_t nSize)
{
    const size_t nTake = std::min(nSize, m_file.size() - m_nNext);
    if (nTake > 0)
        std::memcpy(pData, m_file.data() + m_nNext, nTake);
    m_nNext += nTake;
    return nTake;
}

bool CHeldFileSource::Seek(uint64_t nSize)
{
    m_nNext += static_cast<size_t>(std::min<uint64_t>(nSize, m_file.size() - m_nNext));
    return true;
}

int32_t CLiveSource::Load(std::vector<uint8_t> file, std::string strName, IRenderObserver& observer)
{
    m_bLoaded = false;
    m_file = std::move(file);
    m_strName = std::move(strName);
    try {
        // A render of the file through an effect that changes nothing finds
        // whatever a render would refuse, and says it as a render does.
        {
            CUnchanged unchanged;
            CHeldFileSource source(m_file, m_strName);
            CNowhere nowhere;
            CWaveReader reader(source);
            CWaveWriter writer(nowhere);
            if (const int32_t nResult = Render(unchanged, reader, writer, observer))
                return nResult;
        }
        // Then, where the samples are: the reader's unread bytes are the
        // first of them.
        CHeldFileSource source(m_file, m_strName);
        CWaveReader reader(source);
        uint32_t nDataBytes = 0;
        reader.ReadFormat(m_format, nDataBytes);
        m_nDataOffset = source.Taken() - reader.Readable().size();
        const uint32_t nBytesPerSample = m_format.BitsPerSample() / 8u;
        const uint16_t nChannels = m_format.Channels();
        m_nSamples = nDataBytes / nBytesPerSample;
        m_stream = {static_cast<int32_t>(m_format.SamplesPerSec()), static_cast<int32_t>(m_format.BitsPerSample()),
                    nChannels, static_cast<int32_t>(nDataBytes / nChannels / nBytesPerSample)};
    } catch (const std::bad_alloc&) {
        return static_cast<int32_t>(ReportError(observer, ERROR_OUT_OF_MEMORY));
    }
    m_bLoaded = true;
    return 0;
}
