#pragma once

// A render's files. The source is read as it is. The destination is written
// to a new hidden file beside the path the user chose and takes that path
// only when it is complete, so a failed render leaves whatever was there
// before untouched.

#include "engine/ByteStream.h"

#include <string>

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

private:
    int m_nFd = -1;
};

class CFileSink final : public IByteSink {
public:
    CFileSink() = default;
    ~CFileSink() override { Discard(); }
    CFileSink(const CFileSink&) = delete;
    CFileSink& operator=(const CFileSink&) = delete;

    // Creates the temporary file in strPath's folder. An existing path that is
    // not a regular file (a device, a pipe) is written as it is instead:
    // renaming over it would put a plain file in its place.
    bool Create(const std::string& strPath);

    // The hidden file being written, or empty when writing in place.
    const std::string& TemporaryPath() const { return m_strTemp; }

    bool Write(const uint8_t* pData, size_t nSize) override;
    // Closes the file and moves it to its path.
    bool Commit() override;
    // Closes and removes the unfinished file.
    void Discard() override;

private:
    bool OpenTemporary();

    int m_nFd = -1;
    std::string m_strTemp;
    std::string m_strFinal;
};
