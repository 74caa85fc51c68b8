#pragma once

// The render of one file into another, as every host starts it: the path
// rule (PathLength.h), the refusal to write over the source (SameFile.h),
// the source opened, the destination made as FileStreams.h describes, then
// the render. CEffect::ProcessFile is this with plain paths.

#include "engine/Effect.h"
#include "engine/FileStreams.h"
#include "engine/RenderObserver.h"
#include "engine/WaveFile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// What a host may add to a file render: the command line reads along with
// the source to tell what a file that is not a WAV file we read really is,
// and takes what it tells of a render from the reader and the writer.
class IFileRenderHook {
public:
    virtual ~IFileRenderHook() = default;

    // The source the render reads: this one, or one that reads it for the hook.
    virtual IByteSource& Source(IByteSource& source) { return source; }

    // The render has ended with nResult; the reader and the writer are as it
    // left them. Not called when the source or the destination could not
    // be had at all.
    virtual void Ended(int32_t /*nResult*/, const CWaveReader& /*reader*/, const CWaveWriter& /*writer*/) {}
};

struct CFileRenderOptions {
    // "-" names standard input as the source and standard output as the
    // destination; otherwise it is a file of that name. Either way a
    // standard stream that is a regular file counts as that file for the
    // same-file rule.
    bool bStandardStreams = false;
    IFileRenderHook* pHook = nullptr;
    // Set by another thread to end the render as cancelled, should it wait
    // for a pipe or a device that gives or takes nothing (FileStreams.h).
    // The observer's progress reports cancel the rest of the time.
    const std::atomic<bool>* pStop = nullptr;
};

// Opens strPath as a render opens its source, named strName in messages, to
// be stopped by pStop where it is given; tells observer why it cannot (error
// 1000) and returns nullptr then.
std::unique_ptr<CFileSource> OpenSourceFile(const std::string& strPath, const std::string& strName,
                                            IRenderObserver& observer, const std::atomic<bool>* pStop = nullptr);

// Renders strSource through effect into strDest; every failure is told to
// observer, which also names the files. Returns 0, the error id of the
// failure (ERROR_SAME_FILE for a destination that is the source),
// RENDER_UNEXPECTED or RENDER_CANCELLED (Render.h).
int32_t RenderFile(CEffect& effect, const std::string& strSource, const std::string& strDest,
                   IRenderObserver& observer, const CFileRenderOptions& options = {});
