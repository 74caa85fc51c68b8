#include "engine/Render.h"

#include "engine/SampleLoop.h"
#include "engine/Texts.h"

#include <algorithm>
#include <new>
#include <span>
#include <string>

namespace {

// The RIFF size of the destination: the header after the size field, the
// samples and their pad byte. It must fit in its 32 bits.
constexpr uint64_t RiffSize(uint64_t nDataBytes)
{
    // Three sample bytes give 36 + 3 + 1 = 40. The sum is 64-bit, so it can pass the 32-bit limit
    // without wrapping; 4294967258 sample bytes is the most that fits.
    return 36 + nDataBytes + (nDataBytes & 1);
}

} // namespace

int32_t Render(CEffect& effect, CWaveReader& reader, CWaveWriter& writer, IRenderObserver& observer)
{
    const auto cancel = [&] {
        reader.Close();
        writer.Discard();
        return RENDER_CANCELLED;
    };
    // A stream whose wait was stopped (FileStreams.h) has not failed: the
    // render was cancelled.
    const auto fail = [&](uint32_t nId, const std::string& strDetail = {}) {
        if (reader.Stopped() || writer.Stopped())
            return cancel();
        reader.Close();
        writer.Discard();
        return static_cast<int32_t>(ReportError(observer, nId, strDetail));
    };
    const auto tooLarge = [&](uint64_t nDataBytes) {
        return fail(ERROR_DATA_TOO_LARGE,
                    reader.Failure(std::to_string(nDataBytes) + " bytes of sample data; a WAV file holds less than 4 GiB"));
    };
    try {
        CFormatBlock format;
        uint32_t nDataBytes = 0;
        if (const uint32_t nId = reader.ReadFormat(format, nDataBytes))
            return fail(nId, reader.Failure());
        // How the source stores its samples. A 16-bit source with an odd data
        // size leaves its last byte out. An open-ended source runs until it
        // ends, and its header is written without sizes.
        const uint16_t nBits = format.BitsPerSample();
        const uint32_t nBytesPerSample = nBits / 8u;
        const ESampleFormat sampleFormat = nBits == 8 ? ESampleFormat::Unsigned8 : ESampleFormat::Signed16;
        const bool bOpenEnded = reader.IsOpenEnded();
        const uint64_t nSamples = bOpenEnded ? UINT64_MAX : nDataBytes / nBytesPerSample;
        const uint64_t nDataOut = bOpenEnded ? 0 : nSamples * nBytesPerSample;
        if (!bOpenEnded && RiffSize(nDataOut) > UINT32_MAX)
            return tooLarge(nDataOut);
        const uint16_t nChannels = format.Channels();
        if (nChannels == 0) {
            fail(ERROR_CREATE_DEST, reader.Failure("its format block gives no channels"));
            return RENDER_UNEXPECTED;
        }
        if (!(bOpenEnded ? writer.WriteOpenHeader(format) : writer.WriteHeader(format, static_cast<uint32_t>(nDataOut))))
            return fail(ERROR_CREATE_DEST, writer.Failure());

        const int32_t nFrames = bOpenEnded ? 0 : static_cast<int32_t>(nDataBytes / nChannels / nBytesPerSample);
        if (const uint32_t nId =
                StartStream(effect, {static_cast<int32_t>(format.SamplesPerSec()), nBits, nChannels, nFrames}))
            return fail(nId);

        // Each pass takes as many whole samples as both buffers hold, in
        // place; the buffers are refilled and written out between passes.
        const uint64_t nTotal = bOpenEnded ? 0 : nDataBytes;
        uint64_t nDone = 0;
        while (nDone < nSamples) {
            const std::span<const uint8_t> readable = reader.Readable();
            const size_t nReadable = readable.size() / nBytesPerSample;
            if (nReadable == 0) {
                if (!reader.Refill()) {
                    if (bOpenEnded && !reader.SourceFailed())
                        break;
                    return fail(ERROR_OPEN_SOURCE,
                                reader.Failure("the file ends after " + std::to_string(nDone * nBytesPerSample) + " of "
                                               + std::to_string(nDataBytes) + " bytes of sample data"));
                }
                if (!observer.OnProgress(nDone * nBytesPerSample, nTotal))
                    return cancel();
                continue;
            }
            const std::span<uint8_t> writable = writer.Writable();
            const size_t nWritable = writable.size() / nBytesPerSample;
            if (nWritable == 0) {
                if (!writer.Flush())
                    return fail(ERROR_CREATE_DEST, writer.Failure());
                continue;
            }
            const size_t nRun = static_cast<size_t>(std::min<uint64_t>({nSamples - nDone, nReadable, nWritable}));
            effect.ProcessBlock({readable.data(), writable.data(), nRun, sampleFormat});
            reader.MarkRead(nRun * nBytesPerSample);
            writer.MarkWritten(nRun * nBytesPerSample);
            nDone += nRun;
        }
        const uint64_t nDoneBytes = nDone * nBytesPerSample;
        if (!observer.OnProgress(nDoneBytes, bOpenEnded ? nDoneBytes : nDataBytes))
            return cancel();
        if (writer.PatchesSizes() && RiffSize(nDoneBytes) > UINT32_MAX)
            return tooLarge(nDoneBytes);

        if (const uint32_t nId = effect.Finish())
            return fail(nId);
        reader.Close();
        if (!writer.Commit())
            return fail(ERROR_CREATE_DEST, writer.Failure());
        return 0;
    } catch (const std::bad_alloc&) {
        return fail(ERROR_OUT_OF_MEMORY);
    } catch (...) {
        fail(ERROR_CREATE_DEST);
        return RENDER_UNEXPECTED;
    }
}

uint32_t ReportError(IRenderObserver& observer, uint32_t nId, const std::string& strDetail)
{
    // A multimedia I/O code has no text of its own: its name comes first,
    // then the fallback line that gives its number.
    if (const char* pszName = MmioErrorName(nId))
        observer.OnMessage(nId, pszName, {});
    observer.OnMessage(nId, ErrorText(nId), strDetail);
    return nId;
}
