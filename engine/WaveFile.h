#pragma once

// Buffered files for the render. The sample loop reads and writes straight in
// the buffers and goes to the file system only for a whole buffer at a time.
//
// The destination is written to a new temporary file beside the path the user
// chose and takes that path only when it is complete, so a failed render
// leaves whatever was there before untouched.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

class CSourceFile {
public:
    static constexpr size_t BUFFER_SIZE = 128 * 1024;

    bool Open(const std::string& strPath);
    bool IsOpen() const { return m_pFile != nullptr; }
    void Close();

    // Reads exactly nSize bytes; false when the file ends first.
    bool Read(void* pData, size_t nSize);
    // Moves nSize bytes ahead. Moving past the end succeeds; the next read fails.
    bool Skip(uint64_t nSize);

    // Keeps the unread bytes, moves them to the front of the buffer and reads
    // the file behind them. False when the file has nothing more to give.
    bool Refill();

    // The unread bytes of the buffer.
    const uint8_t* m_pNext = nullptr;
    const uint8_t* m_pEnd = nullptr;

private:
    std::FILE* m_pFile = nullptr;
    std::unique_ptr<uint8_t[]> m_pBuffer;
};

class CDestFile {
public:
    static constexpr size_t BUFFER_SIZE = 128 * 1024;

    // Creates the temporary file in strPath's folder.
    bool Create(const std::string& strPath);
    bool IsOpen() const { return m_pFile != nullptr; }

    bool Write(const void* pData, size_t nSize);
    // Writes out the buffered bytes and empties the buffer.
    bool Flush();
    // Overwrites bytes already flushed, at nOffset from the start.
    bool Patch(uint64_t nOffset, const void* pData, size_t nSize);

    // Closes the file, already flushed and patched, and moves it to its path.
    bool Commit();
    // Closes and removes the unfinished file.
    void Discard();

    // The free part of the buffer.
    uint8_t* m_pNext = nullptr;
    uint8_t* m_pEnd = nullptr;

private:
    void OpenTemporary();

    std::FILE* m_pFile = nullptr;
    std::unique_ptr<uint8_t[]> m_pBuffer;
    std::filesystem::path m_pathTemp; // empty when writing in place
    std::filesystem::path m_pathFinal;
};
