// Reading a live source from the file system, apart from the rest of the
// source so that a host without files (the page's audio worklet) builds
// without it.

#include "live/LiveSource.h"

#include "engine/FileRender.h"
#include "engine/PathLength.h"
#include "engine/Render.h"
#include "engine/Texts.h"

#include <cstring>
#include <new>

int32_t CLiveSource::ReadFile(const std::string& strPath, IRenderObserver& observer)
{
    // Cleared before anything can fail, so every early return leaves the source not loaded; only a
    // successful Load sets it again.
    m_bLoaded = false;
    if (const uint32_t nId = CheckPathLength(strPath, observer))
        return static_cast<int32_t>(nId);
    const std::string strName = observer.NameOf(strPath);
    std::vector<uint8_t> file;
    try {
        const std::unique_ptr<CFileSource> pSource = OpenSourceFile(strPath, strName, observer);
        if (!pSource)
            return static_cast<int32_t>(ERROR_OPEN_SOURCE);
        constexpr size_t CHUNK = 1 << 20;
        // The extra chunk is room for the last read, the one that finds the end: a 3 MiB file
        // grows to 4 MiB for it without reallocating. An unknown length counts as 0, and the
        // vector grows as it goes.
        file.reserve(static_cast<size_t>(pSource->Length().value_or(0)) + CHUNK);
        for (;;) {
            const size_t nHeld = file.size();
            file.resize(nHeld + CHUNK);
            const size_t nRead = pSource->Read(file.data() + nHeld, CHUNK);
            // Cuts off what a short read left unfilled, so the next read continues directly behind
            // the real bytes.
            file.resize(nHeld + nRead);
            if (nRead == 0)
                break;
        }
        // A read of 0 bytes ends the loop for a failure as well as for the end.
        if (const int nError = pSource->LastError())
            return static_cast<int32_t>(
                ReportError(observer, ERROR_OPEN_SOURCE, strName + ": " + std::strerror(nError)));
    } catch (const std::bad_alloc&) {
        return static_cast<int32_t>(ReportError(observer, ERROR_OUT_OF_MEMORY, strName + ": too large to hold"));
    }
    return Load(std::move(file), strName, observer);
}
