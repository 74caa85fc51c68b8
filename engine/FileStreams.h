#pragma once

// A render's files. The source is read as it is; one that cannot seek (a
// pipe) is read past the chunks it skips.
//
// The destination is written to a new hidden file beside the file it names
// and takes its place only when the render is complete, so a failed render
// leaves whatever was there before untouched:
// - a symbolic link stays a link, and the file it points to is written (a
//   dangling link's target is created);
// - a file that is replaced keeps its mode, and its owner and group where
//   the user may set them; it is flushed to the disk before it takes the
//   place of the old one, and the folder after;
// - a file the user may write but not replace (in a folder the user cannot
//   write, or a sticky one, or a mount point) is rendered into a hidden file
//   of the temporary folder and copied over once complete;
// - a destination that is not a regular file (a device, a pipe) is written
//   as it is, in one pass: its header is right from the start.
// A destination that cannot be written at all is refused before anything is
// rendered.

#include "engine/ByteStream.h"

#include <string>
#include <sys/types.h>

// The length of a path as the Japanese code page (CP932) counts it: ASCII
// and half-width katakana one byte, other characters of the code page two;
// a character the code page cannot hold counts as its UTF-8 bytes.
size_t CodePageLength(const std::string& strPath);

class CFileSource final : public IByteSource {
public:
    CFileSource() = default;
    ~CFileSource() override { Close(); }
    CFileSource(const CFileSource&) = delete;
    CFileSource& operator=(const CFileSource&) = delete;

    bool Open(const std::string& strPath);

    size_t Read(uint8_t* pData, size_t nSize) override;
    bool Seek(uint64_t nSize) override;
    void Close() override;
    bool IsStream() const override { return m_bStream; }
    std::string Name() const override { return m_strPath; }
    int LastError() const override { return m_nError; }

private:
    int m_nFd = -1;
    int m_nError = 0;
    bool m_bStream = false; // not a regular file: a FIFO, a device
    std::string m_strPath;
};

class CFileSink final : public IByteSink {
public:
    CFileSink() = default;
    ~CFileSink() override { Discard(); }
    CFileSink(const CFileSink&) = delete;
    CFileSink& operator=(const CFileSink&) = delete;

    // Makes ready to write strPath as described above. False when nothing
    // can be written there; LastError says why.
    bool Create(const std::string& strPath);

    // The hidden file being written, or empty when writing in place.
    const std::string& TemporaryPath() const { return m_strTemp; }

    bool Write(const uint8_t* pData, size_t nSize) override;
    bool Commit() override;
    void Discard() override;
    // The hidden file can; a destination written in place (a device) cannot.
    bool CanPatch() const override { return m_nFd >= 0 && !m_strTemp.empty(); }
    bool Patch(uint64_t nOffset, const uint8_t* pData, size_t nSize) override;
    std::string Name() const override { return m_strPath; }
    int LastError() const override { return m_nError; }

private:
    bool Fail();
    bool OpenTemporary(const std::string& strFolder);
    bool CopyOver();

    int m_nFd = -1;         // what is being written
    int m_nTargetFd = -1;   // an existing file, open for writing without truncation
    int m_nError = 0;
    std::string m_strPath;  // as the user gave it
    std::string m_strTarget; // the file it names, links followed
    std::string m_strTemp;
    bool m_bReplacing = false; // a file is there, to be replaced or written over
    bool m_bCopyOver = false;  // the temporary file is elsewhere: copied over, not renamed
    off_t m_nSize = 0;
};

// A source over a descriptor the caller owns and keeps open: standard input.
class CDescriptorSource final : public IByteSource {
public:
    CDescriptorSource(int nFd, std::string strName);

    size_t Read(uint8_t* pData, size_t nSize) override;
    bool Seek(uint64_t nSize) override;
    // Reads nothing more; the descriptor stays open.
    void Close() override { m_bClosed = true; }
    bool IsStream() const override { return m_bStream; }
    std::string Name() const override { return m_strName; }
    int LastError() const override { return m_nError; }

private:
    int m_nFd;
    int m_nError = 0;
    bool m_bStream;
    bool m_bClosed = false;
    std::string m_strName;
};

// A destination over a descriptor the caller owns: standard output. It is
// written as it goes, so what has been written stays written; Discard stops
// it there. Sizes are patched only in a regular file not opened for
// appending, counted from where the descriptor stood.
class CDescriptorSink final : public IByteSink {
public:
    CDescriptorSink(int nFd, std::string strName);

    bool Write(const uint8_t* pData, size_t nSize) override;
    bool Commit() override { return !m_bDiscarded; }
    void Discard() override { m_bDiscarded = true; }
    bool CanPatch() const override { return m_nStart >= 0 && !m_bDiscarded; }
    bool Patch(uint64_t nOffset, const uint8_t* pData, size_t nSize) override;
    std::string Name() const override { return m_strName; }
    int LastError() const override { return m_nError; }

private:
    int m_nFd;
    int m_nError = 0;
    off_t m_nStart = -1; // where the file starts, or -1 where it cannot be patched
    bool m_bDiscarded = false;
    std::string m_strName;
};
