#pragma once

// RIFF/WAVE in and out of a render. The reader finds the source's format
// block and its sample data; the writer puts out a 44-byte header with a
// format block and then the samples. Both keep a buffer that the sample loop
// reads and writes in directly, and go to their byte stream only for a whole
// buffer at a time.
//
// The reader takes PCM (format tag 1) of 8, 16, 24 and 32 bits, float
// samples (format tag 3) of 32 and 64 bits, and either in the extensible
// format (WAVE_FORMAT_EXTENSIBLE with the PCM or the IEEE float sub-format).
// The effects hear 8- and 16-bit samples as the file holds them; the reader
// narrows wider ones to 16 bits as it goes, a buffer at a time, by the rule of
// WaveSamples.h. What it hands on is always a plain file's samples, with the
// format block a destination gets (OutputFormat).

#include "engine/ByteStream.h"
#include "engine/Texts.h"
#include "engine/WaveSamples.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

// The 16-byte PCM format block as the source gives it, little-endian.
struct CFormatBlock {
    static constexpr size_t SIZE = 16;
    uint8_t aBytes[SIZE] = {};

    // The block of PCM (format tag 1) of this many channels, frames a second
    // and bits a sample, with the byte rate and block align they make; a
    // size too large for its field wraps as the field does.
    static CFormatBlock Pcm(uint16_t nChannels, uint32_t nSamplesPerSec, uint16_t nBits);

    uint16_t FormatTag() const;
    uint16_t Channels() const;
    uint32_t SamplesPerSec() const;
    uint32_t AvgBytesPerSec() const;
    uint16_t BlockAlign() const;
    uint16_t BitsPerSample() const;
};

// What the source's "fmt " chunk says of its samples: the format block as
// the file has it and, in the extensible format, its extension.
struct CSourceFormat {
    static constexpr uint16_t PCM = 1;
    static constexpr uint16_t IEEE_FLOAT = 3;
    static constexpr uint16_t EXTENSIBLE = 0xFFFE;

    CFormatBlock block;
    // Format tag EXTENSIBLE with the 22 bytes of its extension.
    bool bExtensible = false;
    // The extension's sub-format is one of the GUIDs made from a format tag,
    // as PCM's and IEEE float's are; nSubFormat is that tag.
    bool bTaggedSubFormat = false;
    uint16_t nSubFormat = 0;

    // The format tag the samples are of, also inside the extensible format;
    // 0 for an extensible sub-format that is no format tag.
    uint16_t Tag() const;
    // How the samples are stored, where the reader reads them.
    std::optional<EWaveSamples> Samples() const;
    // Whether a render's output has another format block than the source's
    // first 16 bytes: samples narrowed to 16 bits, or the extensible format
    // left for format tag 1.
    bool IsConverted() const;
    // The format block a render of these samples writes: the source's own
    // for plain 8- and 16-bit PCM, with format tag 1 for the same in the
    // extensible format, and for wider samples 16-bit PCM at the source's
    // rate and channels. Only for samples the reader reads.
    CFormatBlock OutputFormat() const;
};

// The source's samples named for a note: "24-bit integer", "32-bit float",
// "16-bit integer in the extensible format"; empty for samples the reader
// does not read.
std::string DescribeSamples(const CSourceFormat& format, ELanguage language = ELanguage::English);

// The line a host shows, once, for a source whose output is not its own
// format: "take.wav: 24-bit integer, written as 16-bit PCM (format tag 1)".
std::string ConversionDetail(const std::string& strName, const CSourceFormat& format);

class CWaveReader {
public:
    static constexpr size_t BUFFER_SIZE = 128 * 1024;

    explicit CWaveReader(IByteSource& source);

    // Reads the source up to its first sample byte: the RIFF header, the
    // "fmt " chunk and the "data" chunk's header, skipping every other chunk.
    // format is the format block of the samples the reader hands on
    // (CSourceFormat::OutputFormat), nDataBytes the source's data size.
    // Returns 0 or the id of what is wrong with the source:
    //   1000  not even a chunk header to read
    //   1002  not a RIFF file of form "WAVE"
    //   1003  no "fmt " chunk, or one too short for a format block
    //   1004  samples of a kind the reader does not read
    //   1001  no "data" chunk: nothing for the destination
    // A stream whose data size is a placeholder is open-ended: see below.
    uint32_t ReadFormat(CFormatBlock& format, uint32_t& nDataBytes);

    // Whether the sample data runs to the end of the source rather than for
    // the size its header gives: a stream (IsStream) whose data size is 0 or
    // a placeholder (0xFFFFFFFF, as ffmpeg writes when it cannot seek back,
    // or sox's STREAM_DATA_MARK). In a source whose length is known, a
    // placeholder that runs past the end gives the size of what is there.
    bool IsOpenEnded() const { return m_bOpenEnded; }
    // The format block of the samples handed on, as ReadFormat gave it.
    const CFormatBlock& Format() const { return m_format; }
    // What the source's "fmt " chunk says, as far as ReadFormat found it:
    // also for samples it refuses (1004), to name them.
    const CSourceFormat& Source() const { return m_sourceFormat; }
    // Whether ReadFormat found a "fmt " chunk to fill Source() from.
    bool FoundFormat() const { return m_bFoundFormat; }
    // The bytes one source sample takes, once ReadFormat has succeeded.
    uint32_t SourceBytesPerSample() const { return m_nSourceBytes; }
    // Where in the source its first sample byte is, once ReadFormat has
    // succeeded: the bytes before it from the start.
    uint64_t DataOffset() const { return m_nDataOffset; }

    // The unread samples of the buffer as a plain file holds them (narrowed
    // to 16 bits for a wide source), where the sample loop reads them; it
    // then says how many bytes it has taken.
    std::span<const uint8_t> Readable() const { return {m_pNext, m_pEnd}; }
    void MarkRead(size_t nBytes) { m_pNext += nBytes; }

    // Moves the unread bytes to the front of the buffer and reads more behind
    // them. False when the source has nothing more to give.
    bool Refill();

    void Close() { m_source.Close(); }

    // Whether a read of the source failed, as against the source ending.
    bool SourceFailed() const { return m_source.LastError() != 0; }
    // Whether the source's wait for bytes was stopped (FileStreams.h).
    bool Stopped() const { return m_source.LastError() == ECANCELED; }

    // What went wrong with the source, for the last failure: its name and the
    // system's reason or what is missing in it.
    std::string Failure() const;
    // The same for a failure the reader cannot know of itself, such as data
    // that ends early: the system's reason where a read failed, else strReason.
    std::string Failure(const std::string& strReason) const;

private:
    // Exactly nSize bytes, or false.
    bool Read(void* pData, size_t nSize);
    // Moves nSize bytes ahead; past the end of the source only the next read fails.
    void Skip(uint64_t nSize);
    // Reads chunk headers, skipping each chunk with its pad byte, until one
    // called pszId; false when the source ends first.
    bool FindChunk(const char* pszId, uint32_t& nSize);
    // Reads the "fmt " chunk of nSize bytes into m_sourceFormat and moves
    // past it; false when the file ends inside its format block.
    bool ReadFormatChunk(uint32_t nSize);
    // The source's bytes that follow the unread ones into the buffer at
    // pBuffer; false when the source gives none.
    bool Fill(uint8_t* pBuffer, const uint8_t*& pNext, const uint8_t*& pEnd);
    // Refill for a wide source: the raw bytes go through the raw buffer and
    // come out narrowed in the buffer the sample loop reads.
    bool RefillNarrowed();

    IByteSource& m_source;
    std::unique_ptr<uint8_t[]> m_pBuffer;
    const uint8_t* m_pNext = nullptr; // the unread bytes of the buffer
    const uint8_t* m_pEnd = nullptr;
    std::string m_strReason;
    CFormatBlock m_format;
    CSourceFormat m_sourceFormat;
    bool m_bFoundFormat = false;
    bool m_bOpenEnded = false;
    uint32_t m_nSourceBytes = 0;
    uint64_t m_nDataOffset = 0;
    uint64_t m_nTaken = 0; // bytes read from the source or moved past
    // A wide source's bytes as read, before they are narrowed into m_pBuffer.
    std::unique_ptr<uint8_t[]> m_pRaw;
    const uint8_t* m_pRawNext = nullptr;
    const uint8_t* m_pRawEnd = nullptr;
    std::optional<EWaveSamples> m_narrowed;
};

// The data size sox writes for a stream it cannot seek back in, with the
// RIFF size to match: the sizes of a header whose length is not known.
constexpr uint32_t STREAM_DATA_MARK = 0x7FFFF000;

class CWaveWriter {
public:
    static constexpr size_t BUFFER_SIZE = 128 * 1024;

    explicit CWaveWriter(IByteSink& sink);

    // The header of a file of nDataBytes sample bytes in this format:
    // "RIFF", the RIFF size, "WAVE", a 16-byte "fmt " chunk, the "data" header.
    bool WriteHeader(const CFormatBlock& format, uint32_t nDataBytes);

    // The header of a file whose length is known only at its end. Its sizes
    // are STREAM_DATA_MARK, which sox and ffmpeg read as "up to the end of
    // the stream"; Commit writes the real ones over them where the sink can
    // patch (PatchesSizes).
    bool WriteOpenHeader(const CFormatBlock& format);
    bool PatchesSizes() const { return m_bOpenEnded && m_sink.CanPatch(); }

    // The sample bytes of the file: as the header gives them, or for an
    // open-ended file as many as were written, once committed.
    uint64_t DataBytes() const { return m_nDataBytes; }

    // The free part of the buffer, where the sample loop writes; it then says
    // how many bytes it has put there.
    std::span<uint8_t> Writable() const { return {m_pNext, m_pEnd}; }
    void MarkWritten(size_t nBytes) { m_pNext += nBytes; }

    // Writes out the buffered bytes and empties the buffer.
    bool Flush();

    // Completes the file after its last sample: the pad byte of an odd data
    // size, then everything written out and made the destination.
    bool Commit();
    void Discard() { m_sink.Discard(); }

    // The destination's name and the system's reason for the last failure.
    std::string Failure() const;
    // Whether the destination's wait to take bytes was stopped (FileStreams.h).
    bool Stopped() const { return m_sink.LastError() == ECANCELED; }

private:
    bool Write(const void* pData, size_t nSize);

    IByteSink& m_sink;
    std::unique_ptr<uint8_t[]> m_pBuffer;
    uint8_t* m_pNext = nullptr; // the free part of the buffer
    uint8_t* m_pEnd = nullptr;
    uint64_t m_nDataBytes = 0;
    uint64_t m_nFlushed = 0; // bytes handed to the sink
    bool m_bOpenEnded = false;
};
