#pragma once

// RIFF/WAVE in and out of a render. The reader finds the source's format
// block and its sample data; the writer puts out a 44-byte header with that
// format block and then the samples. Both keep a buffer that the sample loop
// reads and writes in directly, and go to their byte stream only for a whole
// buffer at a time.

#include "engine/ByteStream.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The 16-byte PCM format block as the source gives it, little-endian.
struct CFormatBlock {
    static constexpr size_t SIZE = 16;
    uint8_t aBytes[SIZE] = {};

    uint16_t FormatTag() const;
    uint16_t Channels() const;
    uint32_t SamplesPerSec() const;
    uint32_t AvgBytesPerSec() const;
    uint16_t BlockAlign() const;
    uint16_t BitsPerSample() const;
};

class CWaveReader {
public:
    static constexpr size_t BUFFER_SIZE = 128 * 1024;

    explicit CWaveReader(IByteSource& source);

    // Reads the source up to its first sample byte: the RIFF header, the
    // "fmt " chunk and the "data" chunk's header, skipping every other chunk.
    // Returns 0 or the id of what is wrong with the source:
    //   1000  not even a chunk header to read
    //   1002  not a RIFF file of form "WAVE"
    //   1003  no "fmt " chunk, or one too short for a format block
    //   1004  not 8- or 16-bit PCM
    //   1001  no "data" chunk: nothing for the destination
    // A stream whose data size is a placeholder is open-ended: see below.
    uint32_t ReadFormat(CFormatBlock& format, uint32_t& nDataBytes);

    // Whether the sample data runs to the end of the source rather than for
    // the size its header gives: a stream (IsStream) whose data size is 0 or
    // a placeholder (0xFFFFFFFF, as ffmpeg writes when it cannot seek back,
    // or sox's STREAM_DATA_MARK). In a source whose length is known, a
    // placeholder that runs past the end gives the size of what is there.
    bool IsOpenEnded() const { return m_bOpenEnded; }
    // The format block ReadFormat found.
    const CFormatBlock& Format() const { return m_format; }

    // The unread bytes of the buffer, where the sample loop reads them; it
    // then says how many it has taken.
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

    IByteSource& m_source;
    std::unique_ptr<uint8_t[]> m_pBuffer;
    const uint8_t* m_pNext = nullptr; // the unread bytes of the buffer
    const uint8_t* m_pEnd = nullptr;
    std::string m_strReason;
    CFormatBlock m_format;
    bool m_bOpenEnded = false;
    uint64_t m_nTaken = 0; // bytes read from the source or moved past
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
