#pragma once

// Small WAV files and render helpers for the tests.

#include "catalogue/Catalogue.h"
#include "engine/Effect.h"
#include "engine/RenderObserver.h"
#include "tests/support/Signals.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kilnmoor::test {

using Bytes = std::vector<uint8_t>;

void AppendU16(Bytes& bytes, uint16_t n);
void AppendU32(Bytes& bytes, uint32_t n);
uint16_t LoadU16(const Bytes& bytes, size_t nOffset);
uint32_t LoadU32(const Bytes& bytes, size_t nOffset);

// The 16-byte format block of a PCM stream.
Bytes FormatBlock(uint16_t nChannels, uint32_t nSampleRate, uint16_t nBits, uint16_t nFormatTag = 1);

// The 40-byte format chunk body of the extensible format: the format block
// with format tag 0xFFFE, then the extension with the sub-format's GUID made
// from nSubFormat (1 PCM, 3 float), as ffmpeg and sox write it.
Bytes ExtensibleFormat(uint16_t nChannels, uint32_t nSampleRate, uint16_t nBits, uint16_t nSubFormat = 1);

// One chunk: id, size, body and a pad byte when the body is odd. nSize
// overrides the size field when given.
Bytes Chunk(const std::string& strId, const Bytes& body, int64_t nSize = -1);

// "RIFF", the size of what follows, "WAVE" and the chunks in order.
Bytes RiffWave(const std::vector<Bytes>& chunks);

// The sample bytes of 16-bit or 8-bit samples (8-bit: the top byte, offset by 128).
Bytes SampleBytes(const std::vector<int32_t>& samples, int nBits);

// A plain PCM WAV file of these samples.
Bytes PcmWav(const std::vector<int32_t>& samples, uint16_t nChannels = 1, uint16_t nBits = 16,
             uint32_t nSampleRate = 44100);

// The samples of a WAV file that Kilnmoor wrote (44-byte header).
std::vector<int32_t> SamplesOf(const Bytes& wav);

Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

// A fresh folder, removed with everything in it when the object goes.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& strName) const { return m_path / strName; }

private:
    std::filesystem::path m_path;
};

// Records every message and progress report of the renders it observes.
class CMessageRecorder : public IRenderObserver {
public:
    void OnMessage(uint32_t nId, const std::string& strText, const std::string& strDetail) override
    {
        m_messages.emplace_back(nId, strText);
        m_details.push_back(strDetail);
    }
    bool OnProgress(uint64_t nDone, uint64_t nTotal) override
    {
        m_progress.emplace_back(nDone, nTotal);
        return true;
    }

    std::vector<std::pair<uint32_t, std::string>> m_messages;
    std::vector<std::string> m_details; // one per message
    std::vector<std::pair<uint64_t, uint64_t>> m_progress;
};

// Renders samples through ProcessFile and returns the output samples. Fails
// the calling test if the render does not succeed.
std::vector<int32_t> Render(CEffect& effect, const std::vector<int32_t>& samples, uint16_t nChannels = 1,
                            uint16_t nBits = 16, uint32_t nSampleRate = 44100);

// Starts a stream of nChannels through the effect as every host does
// (::StartStream), with the sliders as they are set. Fails the calling test
// if the effect cannot be prepared.
void StartStream(CEffect& effect, int32_t nChannels, int32_t nSampleRate = 44100, int32_t nBits = 16,
                 int32_t nFrames = 0);

// The next sample of a started stream through the effect, with the channel
// rule of a render; returns the result.
int32_t StepStream(CEffect& effect, int32_t nSample);

// Runs the effect directly: StartStream, ProcessSample with the channel rule
// of the render, Finish. Returns the output samples.
std::vector<int32_t> Drive(CEffect& effect, const std::vector<int32_t>& samples, int32_t nChannels = 1,
                           int32_t nSampleRate = 44100, int32_t nBits = 16);


} // namespace kilnmoor::test
