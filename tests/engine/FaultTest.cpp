// Renders that meet a failing file system, a source that changes under them
// or memory that runs out: each fails with its message and leaves the
// destination as it was.

#include "engine/Effect.h"
#include "engine/Texts.h"
#include "tests/support/FailingAllocation.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

using namespace kilnmoor::test;
namespace fs = std::filesystem;

namespace {

constexpr size_t IO_BUFFER_BYTES = 128 * 1024; // the engine reads and writes whole buffers of this size
constexpr size_t HEADER_BYTES = 44;

const Bytes g_earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

class CPassThrough : public CEffect {
public:
    void ProcessSample() override { ++m_nSamples; }
    uint32_t Finish() override
    {
        ++m_nFinished;
        return 0;
    }

    size_t m_nSamples = 0;
    int m_nFinished = 0;
};

std::vector<int32_t> Tone(size_t nCount)
{
    std::vector<int32_t> samples(nCount);
    for (size_t i = 0; i < nCount; ++i)
        samples[i] = static_cast<int32_t>(i * 97 % 50000) - 25000;
    return samples;
}

std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// A memory file system of a few pages, mounted for one test and unmounted
// when the test ends, however it ends.
class CTinyFileSystem {
public:
    CTinyFileSystem(const fs::path& mountPoint, size_t nBytes)
    {
        fs::create_directory(mountPoint);
        const std::string strOptions = "size=" + std::to_string(nBytes);
        if (mount("kilnmoor-test", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, strOptions.c_str()) == 0)
            m_path = mountPoint;
        else
            m_strError = std::strerror(errno);
    }

    ~CTinyFileSystem()
    {
        if (!m_path.empty())
            umount2(m_path.c_str(), MNT_DETACH);
    }

    CTinyFileSystem(const CTinyFileSystem&) = delete;
    CTinyFileSystem& operator=(const CTinyFileSystem&) = delete;

    bool IsMounted() const { return !m_path.empty(); }
    const std::string& Error() const { return m_strError; }

private:
    fs::path m_path;
    std::string m_strError;
};

} // namespace

TEST(FaultTest, FullFileSystemGivesCreateErrorAndKeepsTheDestination)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    CTempDir dir; // outlives the mount below, which is taken down first
    const fs::path full = dir / "full";
    CTinyFileSystem fileSystem(full, 64 * 1024);
    if (!fileSystem.IsMounted())
        GTEST_SKIP() << "cannot mount a small file system here: " << fileSystem.Error();

    struct Case {
        const char* pszName;
        size_t nSamples;
    };
    // The write that fails is a full buffer in the sample loop, or the last,
    // partly filled one when the render completes the file.
    const Case aCases[] = {
        {"output of several buffers", IO_BUFFER_BYTES},
        {"output within one buffer", 40000},
    };
    for (const Case& c : aCases) {
        ASSERT_GT(c.nSamples * 2 + HEADER_BYTES, 64u * 1024) << c.pszName;
        WriteFile(dir / "in.wav", PcmWav(Tone(c.nSamples)));
        for (bool bEarlier : {false, true}) {
            if (bEarlier)
                WriteFile(full / "out.wav", g_earlier);
            CMessageRecorder messages;
            CPassThrough effect;
            EXPECT_EQ(effect.ProcessFile((dir / "in.wav").string(), (full / "out.wav").string(), messages),
                      static_cast<int32_t>(ERROR_CREATE_DEST))
                << c.pszName;
            ASSERT_EQ(messages.m_messages.size(), 1u) << c.pszName;
            EXPECT_EQ(messages.m_messages[0].first, ERROR_CREATE_DEST) << c.pszName;
            EXPECT_EQ(effect.m_nFinished, c.nSamples * 2 < IO_BUFFER_BYTES ? 1 : 0) << c.pszName;
            if (bEarlier) {
                EXPECT_EQ(FilesIn(full), std::vector<std::string>{"out.wav"}) << c.pszName;
                EXPECT_EQ(ReadFile(full / "out.wav"), g_earlier) << c.pszName;
                fs::remove(full / "out.wav");
            } else {
                EXPECT_TRUE(FilesIn(full).empty()) << c.pszName;
            }
        }
    }

    // Nothing of the failed renders takes space: a file that fits renders.
    WriteFile(dir / "small.wav", PcmWav(Tone(20000)));
    CPassThrough effect;
    EXPECT_EQ(effect.ProcessFile((dir / "small.wav").string(), (full / "out.wav").string()), 0);
}

namespace {

// Cuts its own source short on the first sample, as another program
// truncating the file during the render would; the first buffer has been
// read by then.
class CSourceCutter : public CPassThrough {
public:
    CSourceCutter(fs::path source, off_t nLength) : m_source(std::move(source)), m_nLength(nLength) {}

    void ProcessSample() override
    {
        if (m_nSamples++ == 0) {
            EXPECT_EQ(truncate(m_source.c_str(), m_nLength), 0) << std::strerror(errno);
        }
    }

private:
    fs::path m_source;
    off_t m_nLength;
};

} // namespace

TEST(FaultTest, SourceThatCannotBeReadToTheEndGivesOpenError)
{
    struct Case {
        const char* pszName;
        off_t nCutTo;           // bytes left in the source, -1 for a directory as source
        size_t nSamplesSeen;
    };
    const size_t nFirstBuffer = (IO_BUFFER_BYTES - HEADER_BYTES) / 2;
    const Case aCases[] = {
        {"directory", -1, 0},
        {"cut inside the buffer already read", 1000, nFirstBuffer},
        {"cut inside a sample of a later buffer", 200001, (200001 - HEADER_BYTES) / 2},
    };
    for (const Case& c : aCases) {
        for (bool bEarlier : {false, true}) {
            CTempDir dir;
            fs::path source = dir / "in.wav";
            if (c.nCutTo < 0)
                fs::create_directory(source);
            else
                WriteFile(source, PcmWav(Tone(200000), 2));
            if (bEarlier)
                WriteFile(dir / "out.wav", g_earlier);
            CMessageRecorder messages;
            CSourceCutter effect(source, c.nCutTo);
            EXPECT_EQ(effect.ProcessFile(source.string(), (dir / "out.wav").string(), messages),
                      static_cast<int32_t>(ERROR_OPEN_SOURCE))
                << c.pszName;
            EXPECT_EQ(effect.m_nSamples, c.nSamplesSeen) << c.pszName;
            EXPECT_EQ(effect.m_nFinished, 0) << c.pszName;
            ASSERT_EQ(messages.m_messages.size(), 1u) << c.pszName;
            EXPECT_EQ(messages.m_messages[0].first, ERROR_OPEN_SOURCE) << c.pszName;
            EXPECT_EQ(FilesIn(dir.Path()).size(), bEarlier ? 2u : 1u) << c.pszName;
            if (bEarlier) {
                EXPECT_EQ(ReadFile(dir / "out.wav"), g_earlier) << c.pszName;
            }
        }
    }
}

TEST(FaultTest, AnAllocationThatFailsAnywhereInAFileRenderIsOutOfMemoryAndKeepsTheDestination)
{
    // Each allocation of the render in turn fails, until the render needs
    // no more: into a new file, over one it replaces, and over one it must
    // copy over (another is mounted on it; as root only).
    enum class EDest { New, Replaced, CopiedOver };
    for (const EDest dest : {EDest::New, EDest::Replaced, EDest::CopiedOver}) {
        CTempDir dir;
        WriteFile(dir / "in.wav", PcmWav(Tone(3000), 2));
        const std::string strSource = (dir / "in.wav").string();
        const std::string strDest = (dir / "out.wav").string();
        const size_t nFiles = dest == EDest::New ? 1 : dest == EDest::Replaced ? 2 : 3;
        if (dest != EDest::New)
            WriteFile(dir / "out.wav", g_earlier);
        if (dest == EDest::CopiedOver) {
            WriteFile(dir / "under.wav", g_earlier);
            if (geteuid() != 0 || mount((dir / "under.wav").c_str(), strDest.c_str(), nullptr, MS_BIND, nullptr) != 0)
                continue;
        }
        bool bThrown = true;
        for (int nSucceeding = 0; bThrown; ++nSucceeding) {
            if (dest == EDest::New)
                fs::remove(dir / "out.wav");
            else
                WriteFile(dir / "out.wav", g_earlier);
            CPassThrough effect;
            CMessageRecorder messages;
            int32_t nResult = 0;
            {
                const CThrowingAllocationFailure failure(nSucceeding);
                nResult = effect.ProcessFile(strSource, strDest, messages);
                bThrown = failure.HasThrown();
            }
            // A failed render leaves no file behind, a complete one its own.
            EXPECT_EQ(FilesIn(dir.Path()).size(), nFiles + (nResult == 0 && dest == EDest::New ? 1 : 0))
                << nSucceeding;
            if (!bThrown || nResult == 0) {
                // An allocation that has a way around it (the umask read
                // another way) lets the render complete.
                EXPECT_EQ(nResult, 0);
                EXPECT_EQ(ReadFile(dir / "out.wav"), PcmWav(Tone(3000), 2)) << nSucceeding;
                continue;
            }
            EXPECT_EQ(nResult, static_cast<int32_t>(ERROR_OUT_OF_MEMORY)) << nSucceeding;
            ASSERT_FALSE(messages.m_messages.empty()) << nSucceeding;
            EXPECT_EQ(messages.m_messages.back().first, ERROR_OUT_OF_MEMORY) << nSucceeding;
            if (dest != EDest::New) {
                EXPECT_EQ(ReadFile(dir / "out.wav"), g_earlier) << nSucceeding;
            }
        }
        if (dest == EDest::CopiedOver)
            umount(strDest.c_str());
    }
}
