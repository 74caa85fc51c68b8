// What the reader makes of the formats beyond plain 8- and 16-bit PCM: the
// rule that narrows wider samples to 16 bits, the extensible format, and the
// formats it still refuses. The same files as ffmpeg and sox write them are
// held against ffmpeg in tests/cli/CliFormatsTest.cpp.

#include "engine/MemoryStreams.h"
#include "engine/Render.h"
#include "engine/Texts.h"
#include "engine/WaveFile.h"
#include "tests/support/PipeSource.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace kilnmoor::test;

namespace {

// Leaves every sample as the reader gives it.
class CUnchanged final : public CEffect {
public:
    // With the effect doing nothing, any change in the samples comes from the conversion between
    // reader and writer.
    void ProcessSample() override {}
};

struct CRendered {
    int32_t nResult = 0;
    Bytes file;
    CMessageRecorder messages;
};

// Effect, sink, reader and writer are new for each call, so no state passes between renders. The
// source is used up: a second render needs a new one.
CRendered RenderOver(IByteSource& source)
{
    CRendered rendered;
    CUnchanged effect;
    CMemorySink sink;
    CWaveReader reader(source);
    CWaveWriter writer(sink);
    rendered.nResult = Render(effect, reader, writer, rendered.messages);
    rendered.file = sink.Bytes();
    return rendered;
}

// The source gets a pointer to the caller's bytes, which stay alive until the render has returned.
CRendered RenderBytes(const Bytes& file)
{
    CMemorySource source(file.data(), file.size());
    return RenderOver(source);
}

// nBytes must be 4 or 8: 4 rounds each value to a float first, anything else copies the double.
// The bytes keep the machine's own order, which is that of a WAVE file on a little-endian machine.
Bytes FloatBytes(const std::vector<double>& values, size_t nBytes)
{
    Bytes bytes;
    for (const double dValue : values) {
        uint8_t aValue[8];
        if (nBytes == 4) {
            const auto fValue = static_cast<float>(dValue);
            std::memcpy(aValue, &fValue, 4);
        } else {
            std::memcpy(aValue, &dValue, 8);
        }
        bytes.insert(bytes.end(), aValue, aValue + nBytes);
    }
    return bytes;
}

// Writes the low nBytes of each value, lowest byte first, and drops the rest. The cast to unsigned
// comes before the shift, so negative values give their two's complement bytes: -257 in three
// bytes is FF FE FF.
Bytes IntegerBytes(const std::vector<int64_t>& values, size_t nBytes)
{
    Bytes bytes;
    for (const int64_t nValue : values) {
        for (size_t i = 0; i < nBytes; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(nValue) >> (8 * i)));
    }
    return bytes;
}

} // namespace

TEST(WideSamples, NarrowAsFfmpegsPcmS16leDoesAndHoldToFullScaleBeyond)
{
    constexpr double INF = std::numeric_limits<double>::infinity();
    struct CFloatCase {
        double dValue;
        int16_t nExpected;
    };
    // Nearest with halves to even, as lrint; full scale held beyond 1.0;
    // silence for NaN, full scale for an infinity and for what ffmpeg turns
    // into chance values (65536 and beyond).
    const CFloatCase floats[] = {
        {0.0, 0},          {-0.0, 0},          {0.5, 16384},      {-0.5, -16384},     {1.0, 32767},
        {-1.0, -32768},    {1.5, 32767},       {-2.0, -32768},    {65535.0, 32767},   {65536.0, 32767},
        {-70000.0, -32768}, {1e300, 32767},    {INF, 32767},      {-INF, -32768},     {std::nan(""), 0},
        {1.5 / 32768, 2},  {2.5 / 32768, 2},   {-1.5 / 32768, -2}, {-2.5 / 32768, -2}, {0.4999 / 32768, 0},
        {32766.5 / 32768, 32766}, {-32767.5 / 32768, -32768}, {-32766.6 / 32768, -32767}, {1e-300, 0},
    };
    // Dividing by 32768, a power of two, is exact in a double, so the halves in the table are true
    // ties. 1.5 and 2.5 both go to 2, 32766.5 goes down to 32766 and -32767.5 to -32768, the even
    // neighbour each time.
    for (const CFloatCase& c : floats)
        EXPECT_EQ(FloatTo16(c.dValue), c.nExpected) << c.dValue;

    // Integers keep their top 16 bits, rounding toward minus infinity.
    struct CIntegerCase {
        EWaveSamples samples;
        int64_t nValue;
        int16_t nExpected;
    };
    const CIntegerCase integers[] = {
        {EWaveSamples::Signed24, 0x7FFFFF, 32767},     {EWaveSamples::Signed24, -0x800000, -32768},
        {EWaveSamples::Signed24, 255, 0},              {EWaveSamples::Signed24, 256, 1},
        {EWaveSamples::Signed24, -1, -1},              {EWaveSamples::Signed24, -257, -2},
        {EWaveSamples::Signed32, 0x7FFFFFFF, 32767},   {EWaveSamples::Signed32, -0x80000000LL, -32768},
        {EWaveSamples::Signed32, 65535, 0},            {EWaveSamples::Signed32, -65537, -2},
    };
    // For 24 bits the low 8 are dropped, for 32 bits the low 16. Rounding is downward, not toward
    // zero: -1 stays -1, and -257 / 256 is just below -1 and gives -2.
    for (const CIntegerCase& c : integers) {
        const Bytes in = IntegerBytes({c.nValue}, BytesPerSample(c.samples));
        uint8_t aOut[2];
        NarrowTo16(c.samples, in.data(), 1, aOut);
        // The output is low byte first. The cast brings back the sign: FE FF is 0xFFFE, which is
        // -2.
        EXPECT_EQ(static_cast<int16_t>(aOut[0] | aOut[1] << 8), c.nExpected) << c.nValue;
    }
}

TEST(WideFormats, EightAndSixteenBitFilesInTheExtensibleFormatRenderAsTheirFormatTagOneTwins)
{
    for (const uint16_t nBits : {uint16_t{8}, uint16_t{16}}) {
        for (const uint16_t nChannels : {uint16_t{1}, uint16_t{2}, uint16_t{6}}) {
            // 5995 bytes: at 8 bits one byte more than 999 frames of six channels, and at 16 bits
            // an odd byte that is half a sample. Both headers must lead to the same treatment of
            // such an end.
            Bytes samples(6 * 999 + 1);
            // i * 37 alone would repeat every 256 bytes; adding i / 7 shifts each round, so
            // misplaced blocks do not go unnoticed.
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<uint8_t>(i * 37 + i / 7);
            const Bytes plain = RiffWave({Chunk("fmt ", FormatBlock(nChannels, 96000, nBits)), Chunk("data", samples)});
            const Bytes extensible = RiffWave({Chunk("fmt ", ExtensibleFormat(nChannels, 96000, nBits)),
                                               Chunk("LIST", Bytes(33, 'l')), Chunk("data", samples)});
            const CRendered fromPlain = RenderBytes(plain);
            const CRendered fromExtensible = RenderBytes(extensible);
            ASSERT_EQ(fromExtensible.nResult, 0) << nBits << " bits, " << nChannels << " channels";
            EXPECT_EQ(fromExtensible.file, fromPlain.file) << nBits << " bits, " << nChannels << " channels";
            // A render is itself a plain file, so rendering it again without an effect must change
            // nothing.
            EXPECT_EQ(fromExtensible.file, RenderBytes(fromExtensible.file).file);
        }
    }
}

TEST(WideFormats, WideSamplesAreNarrowedWhateverPiecesTheyComeIn)
{
    // The list mixes clipping, silence for NaN and rounding: 3e-5 * 32768 is about 0.98 and gives
    // 1, and the last value scales to 16384.5, a tie that goes to the even 16384.
    const std::vector<double> values = {0.25, -0.75, 1.25, -1.0, 3e-5, std::nan(""), -3e-5, 0.5 + 1.0 / 65536};
    const std::vector<int64_t> integers = {0x123456, -0x123456, 0x7FFFFF, -1, 255, 256, -256, -257};
    struct CCase {
        const char* pszName;
        Bytes format;
        EWaveSamples samples;
        Bytes sampleBytes;
    };
    const auto repeated = [](const Bytes& bytes, size_t nTimes) {
        Bytes out;
        for (size_t i = 0; i < nTimes; ++i)
            out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    };
    std::vector<int64_t> integers32;
    // Widens each 24-bit value by a low byte of 77, which narrowing must drop, so both integer
    // cases give the same 16-bit samples. The largest, 0x7FFFFF4D, still fits in 32 bits.
    for (const int64_t nValue : integers)
        integers32.push_back(nValue * 256 + 77);
    // Enough samples for several buffers of the reader.
    const CCase cases[] = {
        {"24-bit", FormatBlock(2, 44100, 24), EWaveSamples::Signed24, repeated(IntegerBytes(integers, 3), 9000)},
        {"32-bit extensible", ExtensibleFormat(2, 44100, 32), EWaveSamples::Signed32,
         repeated(IntegerBytes(integers32, 4), 9000)},
        {"32-bit float", FormatBlock(2, 48000, 32, 3), EWaveSamples::Float32, repeated(FloatBytes(values, 4), 9000)},
        {"64-bit float extensible", ExtensibleFormat(6, 96000, 64, 3), EWaveSamples::Float64,
         repeated(FloatBytes(values, 8), 6000)},
    };
    for (const CCase& c : cases) {
        // Bits per sample stand at offset 14 of a format block, as the channels stand at 2 and the
        // rate at 4 further down.
        const uint16_t nBits = LoadU16(c.format, 14);
        const size_t nBytes = nBits / 8u;
        // A last sample the file holds only part of is no sample.
        Bytes data = c.sampleBytes;
        // Two bytes are less than the smallest sample here, which takes three, so they are
        // incomplete in each case.
        data.insert(data.end(), {1, 2});
        const Bytes file = RiffWave({Chunk("fmt ", c.format), Chunk("fact", Bytes(5, 0)), Chunk("data", data)});

        const CRendered whole = RenderBytes(file);
        ASSERT_EQ(whole.nResult, 0) << c.pszName;
        // Counted from sampleBytes and not from data, so the two extra bytes are left out.
        const size_t nSamples = c.sampleBytes.size() / nBytes;
        // 44 is the plain header: 12 bytes of RIFF and WAVE, 24 of format chunk and 8 before the
        // samples. 72000 samples of 24 bits thus give a file of 144044 bytes.
        ASSERT_EQ(whole.file.size(), 44 + 2 * nSamples) << c.pszName;
        // 16-bit PCM at the source's rate and channels.
        const uint16_t nChannels = LoadU16(c.format, 2);
        const uint32_t nRate = LoadU32(c.format, 4);
        EXPECT_EQ(Bytes(whole.file.begin() + 20, whole.file.begin() + 36), FormatBlock(nChannels, nRate, 16))
            << c.pszName;
        Bytes expected(2 * nSamples);
        // Narrows all samples in one call. The test above checks the rule itself; this comparison
        // shows that the reader's buffers neither lose nor shift a sample.
        NarrowTo16(c.samples, c.sampleBytes.data(), nSamples, expected.data());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), whole.file.begin() + 44)) << c.pszName;
        // The progress counts the source's bytes.
        ASSERT_FALSE(whole.messages.m_progress.empty());
        // The total includes the incomplete sample but the count done does not, so the last report
        // stops two bytes short: 216000 of 216002 for the 24-bit case.
        EXPECT_EQ(whole.messages.m_progress.back(), std::make_pair(uint64_t{nSamples * nBytes}, uint64_t{data.size()}));

        // None of these sizes is a multiple of 3, 4 or 8, so samples of each width are split
        // across pieces and must be put together again.
        for (const size_t nPiece : {size_t{1}, size_t{7}, size_t{4093}}) {
            CPipeSource pipe(file, nPiece, true);
            const CRendered piecewise = RenderOver(pipe);
            EXPECT_EQ(piecewise.nResult, 0) << c.pszName << " in pieces of " << nPiece;
            EXPECT_EQ(piecewise.file, whole.file) << c.pszName << " in pieces of " << nPiece;
        }

        // A file that ends early says where, in the source's own bytes.
        Bytes cut = file;
        // The data chunk is last and its size is even, so this takes away exactly half of the data
        // while the header still promises all of it.
        cut.resize(cut.size() - data.size() / 2);
        const CRendered shortened = RenderBytes(cut);
        EXPECT_EQ(shortened.nResult, static_cast<int32_t>(ERROR_OPEN_SOURCE)) << c.pszName;
        // Rounds what is left down to whole samples. For 24 bits, 108001 of 216002 bytes remain,
        // which is 36000 samples and one byte over, so the message says 108000.
        const size_t nWhole = (data.size() - data.size() / 2) / nBytes * nBytes;
        EXPECT_EQ(shortened.messages.m_details.back(), "memory: the file ends after " + std::to_string(nWhole) + " of "
                                                           + std::to_string(data.size()) + " bytes of sample data")
            << c.pszName;
    }
}

TEST(WideFormats, AStreamOfWideSamplesIsReadToItsEnd)
{
    // ffmpeg into a pipe: the data size is a placeholder.
    const Bytes samples = IntegerBytes({0x010203, -0x010203, 0x7FFF00}, 3);
    // The chunk claims 0xFFFFFFFF bytes but holds 9. With this size the end of the input is the
    // end of the samples, not the error a cut file gives.
    const Bytes file = RiffWave({Chunk("fmt ", ExtensibleFormat(1, 96000, 24)), Chunk("data", samples, 0xFFFFFFFF)});
    CPipeSource pipe(file, 5, true);
    const CRendered rendered = RenderOver(pipe);
    ASSERT_EQ(rendered.nResult, 0);
    // The top 16 bits of each sample, low byte first: 0x010203 gives 0x0102, -0x010203 is 0xFEFDFD
    // and gives 0xFEFD, and 0x7FFF00 gives 0x7FFF.
    const Bytes narrowed = {0x02, 0x01, 0xFD, 0xFE, 0xFF, 0x7F};
    EXPECT_TRUE(std::equal(narrowed.begin(), narrowed.end(), rendered.file.begin() + 44));
    EXPECT_EQ(rendered.file.size(), 44 + narrowed.size());
}

TEST(WideFormats, FormatsTheReaderDoesNotReadAreRefusedSayingWhatTheyAre)
{
    Bytes unknownGuid = ExtensibleFormat(2, 44100, 16);
    // Byte 30 lies in the sub-format GUID but after its first two bytes, which hold the format
    // tag. The tag still reads as PCM, so the reader has to compare the rest of the GUID to refuse
    // this.
    unknownGuid[30] ^= 0xFF;
    Bytes noExtension = FormatBlock(2, 44100, 16, 0xFFFE);
    // The two zero bytes are the size of the extension: the tag says extensible, but no sub-format
    // follows.
    noExtension.insert(noExtension.end(), {0, 0});
    Bytes mulaw = ExtensibleFormat(1, 8000, 8, 7);
    struct CCase {
        const char* pszName;
        Bytes file;
        uint32_t nId;
        const char* pszReason;
    };
    const Bytes data = Chunk("data", Bytes(48, 1));
    Bytes cutExtension = RiffWave({Chunk("fmt ", ExtensibleFormat(2, 44100, 24))});
    // Nothing follows the format chunk here, so the ten bytes are missing from its own end. That
    // makes it a bad format chunk and not an unsupported format.
    cutExtension.resize(cutExtension.size() - 10);
    const CCase cases[] = {
        {"16-bit float", RiffWave({Chunk("fmt ", FormatBlock(1, 8000, 16, 3)), data}), ERROR_UNSUPPORTED_FORMAT,
         "format tag 3 with 16 bits per sample"},
        {"20-bit PCM", RiffWave({Chunk("fmt ", FormatBlock(1, 8000, 20)), data}), ERROR_UNSUPPORTED_FORMAT,
         "format tag 1 with 20 bits per sample"},
        {"an unknown sub-format", RiffWave({Chunk("fmt ", unknownGuid), data}), ERROR_UNSUPPORTED_FORMAT,
         "the extensible format with a sub-format of no format tag"},
        {"no extension", RiffWave({Chunk("fmt ", noExtension), data}), ERROR_UNSUPPORTED_FORMAT,
         "the extensible format without the sub-format it takes"},
        {"mu-law in the extensible format", RiffWave({Chunk("fmt ", mulaw), data}), ERROR_UNSUPPORTED_FORMAT,
         "the extensible format with sub-format 7 and 8 bits per sample"},
        {"an extension cut short", cutExtension, ERROR_BAD_FORMAT_CHUNK, "the file ends inside its \"fmt \" chunk"},
    };
    for (const CCase& c : cases) {
        const CRendered rendered = RenderBytes(c.file);
        EXPECT_EQ(rendered.nResult, static_cast<int32_t>(c.nId)) << c.pszName;
        EXPECT_TRUE(rendered.file.empty()) << c.pszName;
        // The first detail is read next, so the case stops unless there is exactly one.
        ASSERT_EQ(rendered.messages.m_details.size(), 1u) << c.pszName;
        // The whole text is compared, with the "memory: " that comes before the reason for this
        // source, so a change of wording in the reader has to be made in the table as well.
        EXPECT_EQ(rendered.messages.m_details[0], std::string("memory: ") + c.pszReason) << c.pszName;
    }
}
