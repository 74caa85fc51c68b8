/*
 * Builds WAV files in memory and puts samples through an effect in two ways. Render goes through
 * files: it writes a WAV file to a temporary folder, runs ProcessFile on it and reads the output
 * back. Drive goes without files, stepping each sample through ProcessSample between StartStream
 * and Finish. The builders nest: FormatBlock and SampleBytes make bodies, Chunk frames them and
 * RiffWave joins the chunks.
 */
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace kilnmoor::test {

void AppendU16(Bytes& bytes, uint16_t n)
{
    bytes.push_back(static_cast<uint8_t>(n));
    bytes.push_back(static_cast<uint8_t>(n >> 8));
}

void AppendU32(Bytes& bytes, uint32_t n)
{
    for (int nShift = 0; nShift < 32; nShift += 8)
        bytes.push_back(static_cast<uint8_t>(n >> nShift));
}

uint16_t LoadU16(const Bytes& bytes, size_t nOffset)
{
    // Low byte first on any machine: 0x44, 0xAC gives 0xAC44, or 44100. at() throws when the
    // offset runs past the end.
    return static_cast<uint16_t>(bytes.at(nOffset) | bytes.at(nOffset + 1) << 8);
}

uint32_t LoadU32(const Bytes& bytes, size_t nOffset)
{
    return LoadU16(bytes, nOffset) | static_cast<uint32_t>(LoadU16(bytes, nOffset + 2)) << 16;
}

Bytes FormatBlock(uint16_t nChannels, uint32_t nSampleRate, uint16_t nBits, uint16_t nFormatTag)
{
    Bytes block;
    // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 Hz the byte rate below is
    // 176400.
    const auto nBlockAlign = static_cast<uint16_t>(nChannels * (nBits / 8));
    AppendU16(block, nFormatTag);
    AppendU16(block, nChannels);
    AppendU32(block, nSampleRate);
    AppendU32(block, nSampleRate * nBlockAlign);
    AppendU16(block, nBlockAlign);
    AppendU16(block, nBits);
    return block;
}

Bytes ExtensibleFormat(uint16_t nChannels, uint32_t nSampleRate, uint16_t nBits, uint16_t nSubFormat)
{
    Bytes body = FormatBlock(nChannels, nSampleRate, nBits, 0xFFFE);
    // The bytes that follow this field: 2 + 4 + 2 + 14 = 22.
    AppendU16(body, 22);
    AppendU16(body, nBits);
    AppendU32(body, nChannels == 2 ? 3 : 0);
    AppendU16(body, nSubFormat);
    const Bytes tail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    body.insert(body.end(), tail.begin(), tail.end());
    return body;
}

Bytes Chunk(const std::string& strId, const Bytes& body, int64_t nSize)
{
    Bytes chunk(strId.begin(), strId.end());
    // The size leaves out the pad byte: a 3-byte body is written as size 3 and takes 4 bytes. An
    // nSize of 0 or more is written as it is, even where it disagrees with the body.
    AppendU32(chunk, nSize < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(nSize));
    chunk.insert(chunk.end(), body.begin(), body.end());
    if (body.size() % 2 != 0)
        chunk.push_back(0);
    return chunk;
}

Bytes RiffWave(const std::vector<Bytes>& chunks)
{
    Bytes body = {'W', 'A', 'V', 'E'};
    for (const Bytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    Bytes riff = {'R', 'I', 'F', 'F'};
    // Counts "WAVE" and the chunks with their pads, but not the 8 bytes of "RIFF" and this field.
    AppendU32(riff, static_cast<uint32_t>(body.size()));
    riff.insert(riff.end(), body.begin(), body.end());
    return riff;
}

Bytes SampleBytes(const std::vector<int32_t>& samples, int nBits)
{
    Bytes bytes;
    for (int32_t nSample : samples) {
        // 8-bit WAV samples are unsigned: -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
        if (nBits == 8)
            bytes.push_back(static_cast<uint8_t>((nSample >> 8) + 128));
        else
            AppendU16(bytes, static_cast<uint16_t>(nSample));
    }
    return bytes;
}

Bytes PcmWav(const std::vector<int32_t>& samples, uint16_t nChannels, uint16_t nBits, uint32_t nSampleRate)
{
    return RiffWave({Chunk("fmt ", FormatBlock(nChannels, nSampleRate, nBits)),
                     Chunk("data", SampleBytes(samples, nBits))});
}

std::vector<int32_t> SamplesOf(const Bytes& wav)
{
    std::vector<int32_t> samples;
    // Fixed offsets, which hold when a 16-byte format chunk comes first and the data chunk next:
    // 12 + 8 + 14 = 34 for the bits, 12 + 24 + 4 = 40 for the data size.
    const uint16_t nBits = LoadU16(wav, 34);
    const uint32_t nSize = LoadU32(wav, 40);
    for (size_t i = 44; i < 44 + nSize; i += nBits / 8) {
        // The low byte lost in 8 bits comes back as zero: 1000 is stored as 131 and read as 768.
        if (nBits == 8)
            samples.push_back((wav.at(i) - 128) * 256);
        else
            samples.push_back(static_cast<int16_t>(LoadU16(wav, i)));
    }
    return samples;
}

Bytes ReadFile(const std::filesystem::path& path)
{
    // In large reads: a character at a time through a stream buffer costs
    // more than a render under the sanitizers. The file may be a pipe.
    std::ifstream file(path, std::ios::binary);
    Bytes bytes;
    char aBuffer[1 << 16];
    // The last, partial read sets the stream's fail state but still delivers gcount() bytes, hence
    // the second condition. The read after it yields 0 and ends the loop. A file that cannot be
    // opened gives an empty result.
    while (file.read(aBuffer, sizeof aBuffer) || file.gcount() > 0)
        bytes.insert(bytes.end(), aBuffer, aBuffer + file.gcount());
    return bytes;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

CTempDir::CTempDir()
{
    std::random_device random;
    m_path = std::filesystem::temp_directory_path() / ("kilnmoor-test-" + std::to_string(random()));
    std::filesystem::create_directories(m_path);
}

CTempDir::~CTempDir()
{
    // The error_code form reports failure without throwing, which in a destructor would end the
    // program.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

std::vector<int32_t> Render(CEffect& effect, const std::vector<int32_t>& samples, uint16_t nChannels, uint16_t nBits,
                            uint32_t nSampleRate)
{
    CTempDir dir;
    CMessageRecorder messages;
    WriteFile(dir / "in.wav", PcmWav(samples, nChannels, nBits, nSampleRate));
    const int32_t nResult = effect.ProcessFile((dir / "in.wav").string(), (dir / "out.wav").string(), messages);
    EXPECT_EQ(nResult, 0);
    EXPECT_TRUE(messages.m_messages.empty());
    // EXPECT_EQ does not leave the function, so a failed render must return before its output is
    // read.
    if (nResult != 0)
        return {};
    return SamplesOf(ReadFile(dir / "out.wav"));
}

void StartStream(CEffect& effect, int32_t nChannels, int32_t nSampleRate, int32_t nBits, int32_t nFrames)
{
    // The :: picks the engine's function over this one. The braces take rate, bits, channels,
    // frames, not the order of the parameters here.
    EXPECT_EQ(::StartStream(effect, {nSampleRate, nBits, nChannels, nFrames}), 0u);
}

int32_t StepStream(CEffect& effect, int32_t nSample)
{
    // The channel flips before the sample is processed, between 0 and 1 even with more than two
    // channels; mono leaves it alone.
    if (effect.m_nChannels != 1)
        effect.m_nChannel = effect.m_nChannel == 0 ? 1 : 0;
    effect.m_nSample = nSample;
    effect.ProcessSample();
    return effect.m_nSample;
}

std::vector<int32_t> Drive(CEffect& effect, const std::vector<int32_t>& samples, int32_t nChannels,
                           int32_t nSampleRate, int32_t nBits)
{
    // Samples become frames: 6 samples in 2 channels are 3. nChannels must not be 0.
    StartStream(effect, nChannels, nSampleRate, nBits, static_cast<int32_t>(samples.size()) / nChannels);
    std::vector<int32_t> output;
    output.reserve(samples.size());
    for (int32_t nSample : samples)
        output.push_back(StepStream(effect, nSample));
    EXPECT_EQ(effect.Finish(), 0u);
    return output;
}

} // namespace kilnmoor::test
