#pragma once

// A render's files. The source is read as it is; one that cannot seek (a
// pipe) is read past the chunks it skips.
//
// The destination is written to a new hidden file beside the file it names
// and takes its place only when the render is complete, so a failed render
// leaves whatever was there before untouched:
// - the hidden file is readable by its owner alone until it takes the
//   destination's place, with everything that says who may open the file it
//   replaces: owner, group, mode, ACL and security label (FilePermissions.h).
//   Where the system would not let it carry all of them (the file is another
//   user's), it is copied over the file instead, as below. A new file gets
//   what open(..., 0666) would give it in its folder. A file that replaces
//   another is flushed to the disk before it does, and the folder after;
// - its name fits wherever the destination's name fits;
// - a signal that ends the program meanwhile removes it (SignalCleanup.h);
// - a symbolic link stays a link, and the file it points to is written (a
//   dangling link's target is created);
// - a file the user may write but not replace (in a folder the user cannot
//   write, or a sticky one, or a mount point) is rendered into a hidden file
//   of the temporary folder ($TMPDIR, else /tmp; a failure there names it)
//   and copied over once complete. No signal stops the copy once it has
//   begun; should the file system fail part-way, the file is cut where the
//   copy stopped and the failure says it is damaged;
// - a destination that is not a regular file (a device, a pipe) is written
//   as it is, in one pass: its header is right from the start. Opening it may
//   wait, as a pipe waits for its reader; a signal still ends the program.
// A destination that cannot be written at all is refused before anything is
// rendered.
//
// A source or a destination that is not a regular file may keep a render
// waiting for as long as the other end of it likes: a pipe with no writer, or
// one whose writer never writes; a pipe nobody reads. Given a stop, which
// another thread sets to end the render, the streams wait where they see it
// (opening without waiting, and waiting before each read or write instead),
// and a wait it ends fails with ECANCELED.

#include "engine/ByteStream.h"
#include "engine/FilePermissions.h"
#include "engine/SignalCleanup.h"

#include <atomic>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

class CFileSource final : public IByteSource {
public:
    CFileSource() = default;
    ~CFileSource() override { Close(); }
    CFileSource(const CFileSource&) = delete;
    CFileSource& operator=(const CFileSource&) = delete;

    // Opens strPath, named strName in messages (the path where empty), to be
    // stopped by pStop where it is given (see above).
    bool Open(const std::string& strPath, const std::string& strName = {},
              const std::atomic<bool>* pStop = nullptr);

    size_t Read(uint8_t* pData, size_t nSize) override;
    bool Seek(uint64_t nSize) override;
    void Close() override;
    bool IsStream() const override { return m_bStream; }
    std::optional<uint64_t> Length() const override { return m_length; }
    std::string Name() const override { return m_strName; }
    int LastError() const override { return m_nError; }

    // The open file, or -1.
    int Descriptor() const { return m_nFd; }

private:
    int m_nFd = -1;
    int m_nError = 0;
    bool m_bStream = false; // not a regular file: a FIFO, a device
    std::optional<uint64_t> m_length;
    std::string m_strName;
    const std::atomic<bool>* m_pStop = nullptr;
};

class CFileSink final : public IByteSink {
public:
    CFileSink() = default;
    ~CFileSink() override { Discard(); }
    CFileSink(const CFileSink&) = delete;
    CFileSink& operator=(const CFileSink&) = delete;

    // Makes ready to write strPath as described above, named strName in
    // messages (the path where empty), to be stopped by pStop where it is
    // given. False when nothing can be written there; LastError says why.
    bool Create(const std::string& strPath, const std::string& strName = {},
                const std::atomic<bool>* pStop = nullptr);

    bool Write(const uint8_t* pData, size_t nSize) override;
    bool Commit() override;
    void Discard() override;
    // The hidden file can; a destination written in place (a device) cannot.
    bool CanPatch() const override { return m_nFd >= 0 && !m_strTemp.empty(); }
    bool Patch(uint64_t nOffset, const uint8_t* pData, size_t nSize) override;
    std::string Name() const override { return m_strName; }
    int LastError() const override { return m_nError; }
    std::string FailedIn() const override;
    std::string Damage() const override { return m_strDamage; }

private:
    bool Fail();
    bool FailInTemporaryFolder();
    // Writes to a pipe or a device as it takes the bytes, until the stop.
    bool WriteWhenReady(const uint8_t* pData, size_t nSize);
    bool OpenTemporary(const std::string& strFolder);
    bool TakeThePlace();
    bool CopyOver();

    int m_nFd = -1;         // what is being written
    int m_nTargetFd = -1;   // an existing file, open for writing without truncation
    int m_nError = 0;
    const std::atomic<bool>* m_pStop = nullptr; // where m_nFd is a pipe or a device that may keep it waiting
    std::string m_strName;   // for messages
    std::string m_strTarget; // the file the path names, links followed
    std::string m_strTemp;
    std::string m_strTemporaryFolder; // where m_strTemp is when it is not beside the target
    CRemoveOnSignal m_removeOnSignal; // m_strTemp, while it exists
    CNewFileMode m_newFileMode;       // what a new destination gets
    bool m_bReplacing = false;        // a file is there, to be replaced or written over
    bool m_bCopyOver = false;         // the temporary file is elsewhere: copied over, not renamed
    bool m_bTemporaryFailed = false;  // the last failure was in the temporary folder
    off_t m_nSize = 0;
    std::string m_strDamage;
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
    std::optional<uint64_t> Length() const override { return m_length; }
    std::string Name() const override { return m_strName; }
    int LastError() const override { return m_nError; }

private:
    int m_nFd;
    int m_nError = 0;
    bool m_bStream;
    bool m_bClosed = false;
    std::optional<uint64_t> m_length; // of a regular file, from where the descriptor stood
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
