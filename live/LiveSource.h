#pragma once

// A WAV file held whole in memory for live playback: the file's own bytes,
// which a background render reads as Save reads the file, and where in them
// its samples are, which the live stream plays. A file is taken only if a
// render would take it, with the render's own messages for one it would not.
// A file whose samples a render narrows to 16 bits (24-bit, 32-bit, float)
// or takes out of the extensible format is held as the plain file a render
// reads it as, so that what plays is what Save writes.

#include "engine/ByteStream.h"
#include "engine/Effect.h"
#include "engine/RenderObserver.h"
#include "engine/SampleLoop.h"
#include "engine/WaveFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CLiveSource {
public:
    // Reads the file at strPath, as a render reads its source: the path
    // rule, the source opened, every byte of it read. Returns 0, or the error
    // id of the failure, told to observer (RENDER_UNEXPECTED for a file with
    // no channels, as a render gives).
    int32_t ReadFile(const std::string& strPath, IRenderObserver& observer);

    // Takes the bytes of a whole file, named strName in messages.
    int32_t Load(std::vector<uint8_t> file, std::string strName, IRenderObserver& observer);

    // Whether a file has been taken; until then the source is empty.
    bool IsLoaded() const { return m_bLoaded; }

    // The whole file, and its name in messages.
    const std::vector<uint8_t>& File() const { return m_file; }
    const std::string& Name() const { return m_strName; }

    // The format block of the samples held: the plain file's.
    const CFormatBlock& Format() const { return m_format; }
    // What the file itself holds, for a host to name: "24-bit integer".
    const CSourceFormat& SourceFormat() const { return m_sourceFormat; }
    // The stream as a render of the file starts its effect on it.
    const CStreamFormat& Stream() const { return m_stream; }
    ESampleFormat SampleFormat() const
    {
        return m_stream.nBits == 8 ? ESampleFormat::Unsigned8 : ESampleFormat::Signed16;
    }
    uint32_t BytesPerSample() const { return static_cast<uint32_t>(m_stream.nBits) / 8u; }
    uint32_t Channels() const { return static_cast<uint32_t>(m_stream.nChannels); }
    uint32_t FrameBytes() const { return BytesPerSample() * Channels(); }

    // The samples as the file holds them, every one a render writes.
    const uint8_t* Data() const { return m_file.data() + m_nDataOffset; }
    uint64_t Samples() const { return m_nSamples; }
    // The frames that play: a last frame the file holds only part of does not.
    uint64_t Frames() const { return m_nSamples / Channels(); }

private:
    std::vector<uint8_t> m_file;
    std::string m_strName;
    CFormatBlock m_format;
    CSourceFormat m_sourceFormat;
    CStreamFormat m_stream;
    size_t m_nDataOffset = 0;
    uint64_t m_nSamples = 0;
    bool m_bLoaded = false;
};

// The file of a CLiveSource as a byte source, for the reader of a render:
// a file whose length is known, under the file's name.
class CHeldFileSource final : public IByteSource {
public:
    CHeldFileSource(const std::vector<uint8_t>& file, std::string strName);

    size_t Read(uint8_t* pData, size_t nSize) override;
    bool Seek(uint64_t nSize) override;
    void Close() override { m_nNext = m_file.size(); }
    std::optional<uint64_t> Length() const override { return m_file.size(); }
    std::string Name() const override { return m_strName; }

private:
    const std::vector<uint8_t>& m_file;
    std::string m_strName;
    size_t m_nNext = 0;
};
