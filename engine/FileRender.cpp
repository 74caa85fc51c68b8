/*
 * Turns two path names into an open source and sink and runs one effect between them. The checks
 * go from cheap to costly: path lengths, opening the source, comparing the two files, and only
 * then creating the destination, so a refusal leaves an existing destination untouched. Expected
 * failures return their id at once, while exceptions fall through to a shared cleanup at the end.
 */
#include "engine/FileRender.h"

#include "engine/FileStreams.h"
#include "engine/PathLength.h"
#include "engine/Render.h"
#include "engine/SameFile.h"
#include "engine/Texts.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <unistd.h>

std::unique_ptr<CFileSource> OpenSourceFile(const std::string& strPath, const std::string& strName,
                                            IRenderObserver& observer, const std::atomic<bool>* pStop)
{
    auto pFile = std::make_unique<CFileSource>();
    if (pFile->Open(strPath, strName, pStop))
        return pFile;
    ReportError(observer, ERROR_OPEN_SOURCE, strName + ": " + std::strerror(pFile->LastError()));
    return nullptr;
}

int32_t RenderFile(CEffect& effect, const std::string& strSource, const std::string& strDest,
                   IRenderObserver& observer, const CFileRenderOptions& options)
{
    // Both are declared outside the try so that the cleanup after the handlers can still reach
    // whatever had been opened.
    std::unique_ptr<IByteSource> pSource;
    std::unique_ptr<IByteSink> pSink;
    // The id reported for an exception other than bad_alloc; the return value is then
    // RENDER_UNEXPECTED, not this id.
    uint32_t nFailure = ERROR_CREATE_DEST;
    try {
        const bool bStandardInput = options.bStandardStreams && strSource == "-";
        const bool bStandardOutput = options.bStandardStreams && strDest == "-";
        if (!bStandardInput) {
            if (const uint32_t nId = CheckPathLength(strSource, observer))
                return static_cast<int32_t>(nId);
        }
        if (!bStandardOutput) {
            if (const uint32_t nId = CheckPathLength(strDest, observer))
                return static_cast<int32_t>(nId);
        }
        const std::string strSourceName = bStandardInput ? "stdin" : observer.NameOf(strSource);
        const std::string strDestName = bStandardOutput ? "stdout" : observer.NameOf(strDest);

        std::optional<CFileId> sourceFile;
        if (bStandardInput) {
            pSource = std::make_unique<CDescriptorSource>(STDIN_FILENO, strSourceName);
            sourceFile = FileIdOfDescriptor(STDIN_FILENO);
        } else {
            std::unique_ptr<CFileSource> pFile = OpenSourceFile(strSource, strSourceName, observer, options.pStop);
            if (!pFile)
                return static_cast<int32_t>(ERROR_OPEN_SOURCE);
            // Taken from the open descriptor, so it identifies the file really being read even if
            // the path is renamed meanwhile, and taken before the move below empties pFile.
            sourceFile = FileIdOfDescriptor(pFile->Descriptor());
            pSource = std::move(pFile);
        }

        // The file that is read is never the one written, by any name.
        const std::optional<CFileId> destFile = bStandardOutput ? FileIdOfDescriptor(STDOUT_FILENO) : FileIdOf(strDest);
        // Two empty optionals compare equal, so without the first test two streams that both have
        // no file id would be refused as the same file.
        if (sourceFile && sourceFile == destFile) {
            pSource->Close();
            return static_cast<int32_t>(
                ReportError(observer, ERROR_SAME_FILE, SameFileDetail(strDestName, strSourceName)));
        }

        // The destination is made before the source is read, so a destination
        // that cannot be written is reported before anything wrong inside the source.
        if (bStandardOutput) {
            pSink = std::make_unique<CDescriptorSink>(STDOUT_FILENO, strDestName);
        } else {
            auto pFile = std::make_unique<CFileSink>();
            if (!pFile->Create(strDest, strDestName, options.pStop)) {
                pSource->Close();
                // A stop while waiting for a pipe's reader is a cancellation, so it returns
                // without telling the observer of an error.
                if (pFile->LastError() == ECANCELED)
                    return RENDER_CANCELLED;
                return static_cast<int32_t>(ReportError(observer, ERROR_CREATE_DEST, pFile->Failure()));
            }
            pSink = std::move(pFile);
        }

        IByteSource& source = options.pHook != nullptr ? options.pHook->Source(*pSource) : *pSource;
        CWaveReader reader(source);
        CWaveWriter writer(*pSink);
        const int32_t nResult = Render(effect, reader, writer, observer);
        if (options.pHook != nullptr)
            options.pHook->Ended(nResult, reader, writer);
        return nResult;
    } catch (const std::bad_alloc&) {
        nFailure = ERROR_OUT_OF_MEMORY;
    } catch (...) {
    }
    if (pSource)
        pSource->Close();
    // For a file destination this removes the unfinished temporary file.
    if (pSink)
        pSink->Discard();
    // Reporting builds strings and calls the host's observer, so it may throw again, and no
    // exception may replace the result.
    try {
        ReportError(observer, nFailure);
    } catch (...) {
        // With no memory to tell it in, the result alone says it.
    }
    return nFailure == ERROR_OUT_OF_MEMORY ? static_cast<int32_t>(nFailure) : RENDER_UNEXPECTED;
}
