#pragma once

// Where a render's bytes come from and go to: a file, a pipe, a block of
// memory. The WAV reader and writer (WaveFile.h) keep the buffers; these only
// move bytes.
//
// Each stream has a name for messages (a file's path) and remembers the
// system's error number of its last failure, so that a failed render can say
// which file and why.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

class IByteSource {
public:
    virtual ~IByteSource() = default;

    // Reads up to nSize bytes; returns how many, 0 at the end of the source
    // or when it cannot be read.
    virtual size_t Read(uint8_t* pData, size_t nSize) = 0;

    // Moves nSize bytes ahead where the source can do so without reading
    // them. Moving past the end succeeds, and the next read gives nothing.
    // False: the caller reads past them instead (a pipe).
    virtual bool Seek(uint64_t nSize) = 0;

    virtual void Close() = 0;

    // True for a source that can only be read in order (a pipe): the data
    // size in its header may be a placeholder for "up to the end".
    virtual bool IsStream() const { return false; }

    // How many bytes the source holds from where it started, where that is
    // known (a file, memory): a data size that is a placeholder for "up to
    // the end" is then told from a real one by whether the bytes are there.
    virtual std::optional<uint64_t> Length() const { return std::nullopt; }

    virtual std::string Name() const = 0;
    // The errno of the last failed read, or 0.
    virtual int LastError() const { return 0; }
};

class IByteSink {
public:
    virtual ~IByteSink() = default;

    // Writes all nSize bytes, or returns false.
    virtual bool Write(const uint8_t* pData, size_t nSize) = 0;

    // Makes everything written the destination. False when that fails; the
    // destination then stays as it was where the sink can keep it so.
    virtual bool Commit() = 0;

    // Gives up what was written, leaving the destination as it was where the
    // sink can. Harmless after Commit and a second time.
    virtual void Discard() = 0;

    // Whether bytes already written can be written again in place, as a file
    // can and a pipe cannot.
    virtual bool CanPatch() const { return false; }
    // Writes nSize bytes over those at nOffset from the start of what this
    // sink has written. False where the sink cannot.
    virtual bool Patch(uint64_t /*nOffset*/, const uint8_t* /*pData*/, size_t /*nSize*/) { return false; }

    virtual std::string Name() const = 0;
    // The errno of the last failure, or 0.
    virtual int LastError() const { return 0; }
    // Where the last failure was met when that was not at the destination
    // itself, said plainly ("the temporary folder /tmp"); empty otherwise.
    virtual std::string FailedIn() const { return {}; }
    // What a failure has done to the destination where it could not keep it
    // as it was, said plainly; empty where it is as it was.
    virtual std::string Damage() const { return {}; }

    // The last failure for a message: the name, where it was met, the
    // reason, and what it did to the destination.
    std::string Failure() const
    {
        const int nError = LastError();
        const std::string strWhere = FailedIn();
        const std::string strDamage = Damage();
        return Name() + ": " + (strWhere.empty() ? "" : strWhere + ": ")
            + (nError != 0 ? std::strerror(nError) : "cannot be written") + (strDamage.empty() ? "" : "; " + strDamage);
    }
};
