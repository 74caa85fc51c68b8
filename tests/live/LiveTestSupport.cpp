/*
 * Gives the live tests their inputs and the two results they compare a live stream with. A WAV
 * file built in memory is loaded into a source, a stream is prepared over that source, and Pull
 * gathers the stream's bytes. CliSamples gets its bytes from a run of the command-line program,
 * EngineSamples by driving an effect directly, and FramesOf cuts a range of frames out of either.
 * Failed checks are EXPECTs, so a helper still returns its object after one.
 */
#include "tests/live/LiveTestSupport.h"

#include "tests/support/CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kilnmoor::test {

std::string ShapeName(const CShape& shape)
{
    return std::to_string(shape.nChannels) + " channels of " + std::to_string(shape.nBits) + " bits at "
        + std::to_string(shape.nSampleRate) + " Hz";
}

Bytes MusicWav(const CShape& shape, size_t nFrames)
{
    return PcmWav(Music(nFrames, shape.nChannels), shape.nChannels, shape.nBits, shape.nSampleRate);
}

std::unique_ptr<CLiveSource> HeldSource(const Bytes& wav)
{
    auto pSource = std::make_unique<CLiveSource>();
    CMessageRecorder recorder;
    EXPECT_EQ(pSource->Load(wav, "take.wav", recorder), 0);
    // A load that succeeds but has something to say fails the test too.
    EXPECT_TRUE(recorder.m_messages.empty());
    return pSource;
}

std::unique_ptr<CLiveStream> PreparedStream(const CLiveSource& source, const CLiveSettings& settings)
{
    auto pStream = std::make_unique<CLiveStream>();
    EXPECT_EQ(pStream->Prepare(source, settings, 64), 0u);
    return pStream;
}

Bytes Pull(CLiveStream& stream, size_t nFrames, const std::vector<size_t>& blocks)
{
    Bytes out;
    const size_t nFrameBytes = stream.FrameBytes();
    for (size_t nDone = 0, nBlock = 0; nDone < nFrames; ++nBlock) {
        // Asks for the next size in the cycle, cut to what is left: 300 frames in the default
        // blocks are asked for as 1, 127, 128 and 44.
        const size_t nAsk = std::min(blocks[nBlock % blocks.size()], nFrames - nDone);
        const size_t nHeld = out.size();
        out.resize(nHeld + nAsk * nFrameBytes);
        const size_t nGot = stream.Pull(out.data() + nHeld, nAsk);
        // The buffer was grown for the whole ask; a short block gives back the part that was not
        // filled, so the next one follows without a gap.
        out.resize(nHeld + nGot * nFrameBytes);
        // An empty block means the end. Without this stop the loop would ask forever, as nDone
        // would no longer grow.
        if (nGot == 0)
            break;
        nDone += nGot;
    }
    return out;
}

Bytes CliSamples(const Bytes& wav, const CLiveSettings& settings)
{
    const CTempDir dir;
    WriteFile(dir / "in.wav", wav);
    const CEffectInfo& info = EffectCatalogue()[settings.nEffect];
    const CCliRun run = RunShell("\"$CLI\" render in.wav out.wav --quiet --effect " + std::string(info.pszId)
                                     + " --p1 " + std::to_string(settings.aLevels[0]) + " --p2 "
                                     + std::to_string(settings.aLevels[1]) + " --p3 "
                                     + std::to_string(settings.aLevels[2]),
                                 dir.Path());
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    const Bytes out = ReadFile(dir / "out.wav");
    // The samples start after a 44-byte header whose length field is at byte 40, so anything the
    // file holds behind them is left out. A file too short for the header gives no bytes.
    return out.size() < 44 ? Bytes() : Bytes(out.begin() + 44, out.begin() + 44 + LoadU32(out, 40));
}

Bytes EngineSamples(const CLiveSource& source, size_t nEffect, size_t nFrom, const std::vector<CStretch>& stretches)
{
    const std::unique_ptr<CEffect> pEffect = EffectCatalogue()[nEffect].pfnCreate();
    CEffect& effect = *pEffect;
    const CLevels& aFirst = stretches.front().aLevels;
    SetLevels(effect, aFirst[0], aFirst[1], aFirst[2]);
    EXPECT_EQ(::StartStream(effect, source.Stream()), 0u);
    const size_t nFrameBytes = source.FrameBytes();
    Bytes out;
    size_t nFrame = nFrom;
    for (size_t nStretch = 0; nStretch < stretches.size(); ++nStretch) {
        const CStretch& stretch = stretches[nStretch];
        // The first stretch's levels were in place before the stream started; later ones need
        // Update to take effect.
        if (nStretch > 0) {
            SetLevels(effect, stretch.aLevels[0], stretch.aLevels[1], stretch.aLevels[2]);
            effect.Update();
        }
        const size_t nHeld = out.size();
        out.resize(nHeld + stretch.nFrames * nFrameBytes);
        // The length is in samples, not frames. The output pointer is taken after the resize,
        // which may move the buffer.
        effect.ProcessBlock({source.Data() + nFrame * nFrameBytes, out.data() + nHeld,
                             stretch.nFrames * source.Channels(), source.SampleFormat()});
        nFrame += stretch.nFrames;
    }
    effect.Finish();
    return out;
}

Bytes FramesOf(const Bytes& samples, const CLiveSource& source, size_t nFrom, size_t nFrames)
{
    const size_t nFrameBytes = source.FrameBytes();
    // The range must lie within samples; nothing here checks it.
    const auto first = samples.begin() + static_cast<std::ptrdiff_t>(nFrom * nFrameBytes);
    return Bytes(first, first + static_cast<std::ptrdiff_t>(nFrames * nFrameBytes));
}

} // namespace kilnmoor::test
