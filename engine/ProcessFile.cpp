// The file render: a WAV file through an effect into another.

#include "engine/FileStreams.h"
#include "engine/Render.h"
#include "engine/Texts.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t MAX_PATH_BYTES = 127;

// Tells the observer of the temporary file for as long as it may exist.
class CTemporaryFileNotice {
public:
    CTemporaryFileNotice(IRenderObserver& observer, std::string strPath)
        : m_observer(observer), m_strPath(std::move(strPath))
    {
        if (!m_strPath.empty())
            m_observer.OnTemporaryFile(m_strPath);
    }
    ~CTemporaryFileNotice()
    {
        if (!m_strPath.empty())
            m_observer.OnTemporaryFileGone(m_strPath);
    }
    CTemporaryFileNotice(const CTemporaryFileNotice&) = delete;
    CTemporaryFileNotice& operator=(const CTemporaryFileNotice&) = delete;

private:
    IRenderObserver& m_observer;
    std::string m_strPath;
};

} // namespace

uint32_t CheckPathLength(const std::string& strPath, IRenderObserver& observer)
{
    const size_t nLength = CodePageLength(strPath);
    if (nLength <= MAX_PATH_BYTES)
        return 0;
    return ReportError(observer, ERROR_PATH_TOO_LONG, strPath + ": " + std::to_string(nLength) + " bytes");
}

void CStderrObserver::OnMessage(uint32_t /*nId*/, const std::string& strText, const std::string& strDetail)
{
    std::fprintf(stderr, "%s\n", strText.c_str());
    if (!strDetail.empty())
        std::fprintf(stderr, "%s\n", strDetail.c_str());
}

int32_t CEffect::ProcessFile(const std::string& strSource, const std::string& strDest)
{
    CStderrObserver observer;
    return ProcessFile(strSource, strDest, observer);
}

int32_t CEffect::ProcessFile(const std::string& strSource, const std::string& strDest, IRenderObserver& observer)
{
    for (const std::string* pPath : {&strSource, &strDest}) {
        if (const uint32_t nId = CheckPathLength(*pPath, observer))
            return static_cast<int32_t>(nId);
    }
    // The destination is made before the source is read, so a destination
    // that cannot be written is reported before anything wrong inside the source.
    CFileSource source;
    CFileSink sink;
    try {
        if (!source.Open(strSource))
            return static_cast<int32_t>(ReportError(observer, ERROR_OPEN_SOURCE, strSource + ": " + std::strerror(source.LastError())));
        if (!sink.Create(strDest)) {
            source.Close();
            return static_cast<int32_t>(ReportError(observer, ERROR_CREATE_DEST, strDest + ": " + std::strerror(sink.LastError())));
        }
        const CTemporaryFileNotice notice(observer, sink.TemporaryPath());
        CWaveReader reader(source);
        CWaveWriter writer(sink);
        return Render(*this, reader, writer, observer);
    } catch (...) {
        source.Close();
        sink.Discard();
        ReportError(observer, ERROR_CREATE_DEST);
        return RENDER_UNEXPECTED;
    }
}
