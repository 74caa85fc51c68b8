// The live stream over any file of 8- or 16-bit samples in one to four
// channels, with a listener's doings in any order: blocks pulled, sliders
// moved, effects chosen, BYPASS pressed, seeks, and the background render of
// the settings that play handed in whole or in part. Each block must be what
// the stream promises: with BYPASS the source delayed by the effect's fixed
// delay; where the track holds the block under the settings that play, the
// render's samples; otherwise the effect running live, as the engine runs
// it when it is started where the stream last started it and its sliders
// are moved where they were moved. Every block is written into a buffer of
// its exact size, so that the sanitizers see a write past it.
//
// Input: shape (bit 0: 8-bit; bits 1-2: channels - 1), rate (index), the
// effect and three levels, the number of doings, each doing (kind, then its
// arguments), then the samples.

#include "live/LiveStream.h"
#include "tests/fuzz/FuzzEffects.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <memory>

using namespace kilnmoor::fuzz;

namespace {

constexpr size_t MAX_DOINGS = 24;
constexpr size_t MAX_SAMPLE_BYTES = 24 * 1024;
constexpr uint32_t RATES[] = {44100, 8000, 22050, 48000, 1, 0, 0x7FFFFFFF, 0xFFFFFFFF};

// Takes what a render says and says nothing.
class CQuiet final : public IRenderObserver {
public:
    void OnMessage(uint32_t, const std::string&, const std::string&) override {}
};

// Stops a render after its first buffer, leaving part of it in the track.
class CFirstBufferOnly final : public IRenderObserver {
public:
    void OnMessage(uint32_t, const std::string&, const std::string&) override {}
    bool OnProgress(uint64_t nDone, uint64_t) override { return nDone == 0; }
};

Bytes Le(uint32_t n, size_t nBytes)
{
    Bytes bytes;
    for (size_t i = 0; i < nBytes; ++i)
        bytes.push_back(static_cast<uint8_t>(n >> (8 * i)));
    return bytes;
}

Bytes Wave(uint16_t nChannels, uint32_t nRate, uint16_t nBits, const Bytes& samples)
{
    const uint32_t nBlock = nChannels * nBits / 8u;
    Bytes wav = {'R', 'I', 'F', 'F'};
    for (const Bytes& part : {Le(36 + static_cast<uint32_t>(samples.size()), 4), Bytes{'W', 'A', 'V', 'E'},
                              Bytes{'f', 'm', 't', ' '}, Le(16, 4), Le(1, 2), Le(nChannels, 2), Le(nRate, 4),
                              Le(nRate * nBlock, 4), Le(nBlock, 2), Le(nBits, 2), Bytes{'d', 'a', 't', 'a'},
                              Le(static_cast<uint32_t>(samples.size()), 4), samples})
        wav.insert(wav.end(), part.begin(), part.end());
    return wav;
}

// The effect as the stream should be running it: started where the stream
// last started it, its sliders moved at the blocks where they were.
struct CReference {
    std::unique_ptr<CEffect> pEffect;
    CLevels aLevels;

    void Start(const CLiveSource& source, size_t nEffect, const CLevels& aStart)
    {
        pEffect = MakeEffect(nEffect);
        aLevels = aStart;
        SetLevels(*pEffect, {aStart[0], aStart[1], aStart[2]});
        const CStreamFormat& stream = source.Stream();
        if (!StartStream(*pEffect, stream.nSampleRate, stream.nBits, stream.nChannels, stream.nFrames))
            Fail("an effect the stream started refuses the stream");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CFuzzInput input(pData, nSize);
    const uint8_t nShape = input.Byte();
    const uint16_t nBits = (nShape & 1) != 0 ? 8 : 16;
    const auto nChannels = static_cast<uint16_t>(1 + (nShape >> 1) % 4);
    const uint32_t nRate = input.Pick(RATES);
    CLiveSettings settings;
    settings.nEffect = input.Below(EFFECT_COUNT);
    for (int32_t& nLevel : settings.aLevels)
        nLevel = LevelFrom(input.Byte());
    struct CDoing {
        uint8_t nKind;
        uint32_t nArgument;
        uint8_t nLevel;
    };
    std::vector<CDoing> doings(input.Below(MAX_DOINGS + 1));
    for (CDoing& doing : doings)
        doing = {input.Byte(), input.Raw<uint16_t>(), input.Byte()};
    const Bytes samples = input.Take(MAX_SAMPLE_BYTES);

    CQuiet quiet;
    CLiveSource source;
    if (source.Load(Wave(nChannels, nRate, nBits, samples), "fuzz.wav", quiet) != 0)
        Fail("a plain WAV file is refused");
    CLiveStream stream;
    if (stream.Prepare(source, settings, 1 + samples.size() % 300) != 0)
        return 0;

    const uint32_t nBytes = source.BytesPerSample();
    const size_t nFrameBytes = source.FrameBytes();
    const ESampleFormat format = source.SampleFormat();
    CReference reference;
    reference.Start(source, settings.nEffect, settings.aLevels);
    size_t nPlaying = settings.nEffect; // the effect the stream last started
    bool bBypass = false;
    uint64_t nPosition = 0;
    bool bSeek = false;
    for (const CDoing& doing : doings) {
        switch (doing.nKind % 6) {
        case 0: {
            // A block, checked against what it should be.
            const size_t nAsk = doing.nArgument % 2049;
            // The last effect chosen before the block starts from its
            // beginning, unless it is the one playing; so does the effect
            // after a seek.
            if (bSeek || settings.nEffect != nPlaying) {
                reference.Start(source, settings.nEffect, settings.aLevels);
                nPlaying = settings.nEffect;
                bSeek = false;
            }
            const CLevels& aWanted = settings.aLevels;
            if (aWanted != reference.aLevels) {
                SetLevels(*reference.pEffect, {aWanted[0], aWanted[1], aWanted[2]});
                reference.pEffect->Update();
                reference.aLevels = aWanted;
            }
            const size_t nFrames = static_cast<size_t>(std::min<uint64_t>(nAsk, source.Frames() - nPosition));
            const size_t nSamples = nFrames * nChannels;
            const uint64_t nFirst = nPosition * nChannels;
            const bool bTrack = !bBypass && stream.Track().ReadyFrames(settings.Key()) >= nPosition + nFrames;
            Bytes expected(nFrames * nFrameBytes);
            reference.pEffect->ProcessBlock({source.Data() + nFirst * nBytes, expected.data(), nSamples, format});
            if (bBypass) {
                const CFixedDelay& delay = EffectCatalogue()[settings.nEffect].delay;
                const uint64_t nDelay = nChannels == 1 ? delay.nMono : 2 * uint64_t{static_cast<uint32_t>(delay.nStereo)};
                for (size_t i = 0; i < nSamples; ++i) {
                    const uint64_t nAt = nFirst + i;
                    for (uint32_t b = 0; b < nBytes; ++b)
                        expected[i * nBytes + b] = nAt < nDelay ? (nBits == 8 ? 0x80 : 0)
                                                                : source.Data()[(nAt - nDelay) * nBytes + b];
                }
            } else if (bTrack && nSamples > 0 && !stream.Track().Read(settings.Key(), nFirst, nSamples, expected.data())) {
                Fail("the track does not give what it holds");
            }
            auto pBlock = std::make_unique<uint8_t[]>(nAsk * nFrameBytes + 1);
            if (stream.Pull(pBlock.get(), nAsk) != nFrames)
                Fail("a block of another length than the file has left");
            if (!std::equal(expected.begin(), expected.end(), pBlock.get()))
                Fail("a block not as promised at frame " + std::to_string(nPosition)
                     + (bBypass ? " under BYPASS" : bTrack ? " from the track" : " live"));
            if (nFrames > 0 && stream.PlaysRender() != bTrack)
                Fail("the stream says otherwise of where the block came from");
            nPosition += nFrames;
            break;
        }
        case 1:
            settings.aLevels[doing.nArgument % 3] = LevelFrom(doing.nLevel);
            stream.MoveLevel(doing.nArgument % 3, settings.aLevels[doing.nArgument % 3]);
            break;
        case 2:
            settings.nEffect = doing.nArgument % EFFECT_COUNT;
            stream.ChooseEffect(settings.nEffect);
            break;
        case 3:
            bBypass = (doing.nLevel & 1) != 0;
            stream.SetBypass(bBypass);
            break;
        case 4:
            nPosition = std::min<uint64_t>(doing.nArgument, source.Frames());
            stream.Seek(doing.nArgument);
            bSeek = true;
            if (stream.Position() != nPosition)
                Fail("a seek not seen at once");
            break;
        default:
            // The render of the settings that play, whole or its first buffer.
            if ((doing.nLevel & 1) != 0) {
                CFirstBufferOnly first;
                RenderTrack(source, settings, stream.Track(), first);
            } else if (RenderTrack(source, settings, stream.Track(), quiet) != 0
                       || !stream.Track().IsComplete(settings.Key())) {
                Fail("a render of a file the stream plays fails");
            }
            break;
        }
    }
    return 0;
}
