// kilnmoor-cli's batches where the machine or the folders stand in the way:
// threads that cannot be started, outputs that are one file through a link,
// and a folder that is not there.

#include "tests/support/CliRunner.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using namespace kilnmoor::test;
namespace fs = std::filesystem;

namespace {

size_t Occurrences(const std::string& strText, const std::string& strPart)
{
    size_t nCount = 0;
    for (size_t nAt = strText.find(strPart); nAt != std::string::npos; nAt = strText.find(strPart, nAt + 1))
        ++nCount;
    return nCount;
}

class CliBatchTest : public ::testing::Test {
protected:
    // Sources src/s0.wav and on, long enough that a render takes a while.
    void WriteSources(int nFiles)
    {
        fs::create_directories(m_dir / "src");
        fs::create_directories(m_dir / "out");
        for (int nFile = 0; nFile < nFiles; ++nFile) {
            std::vector<int32_t> samples;
            for (int i = 0; i < 100000; ++i)
                samples.push_back((i * (17 + nFile)) % 50000 - 25000);
            m_names.push_back("s" + std::to_string(nFile) + ".wav");
            WriteFile(m_dir / "src" / m_names.back(), PcmWav(samples, 2));
            m_strSources += " src/" + m_names.back();
        }
    }

    CCliRun Run(const std::string& strCommand) { return RunShell("LANG=C " + strCommand, m_dir.Path()); }

    // Every source rendered into out/ as it is alone, and a line for each.
    void ExpectEveryFileRendered(const CCliRun& run, const std::string& strCase)
    {
        EXPECT_EQ(run.nStatus, 0) << strCase << "\n" << run.strErr;
        EXPECT_EQ(std::count(run.strOut.begin(), run.strOut.end(), '\n'), static_cast<long>(m_names.size()))
            << strCase << "\n" << run.strOut;
        for (size_t nFile = 0; nFile < m_names.size(); ++nFile) {
            const std::string& strName = m_names[nFile];
            EXPECT_NE(run.strOut.find("ok      src/" + strName + " -> out/" + strName + "\n"), std::string::npos)
                << strCase << "\n" << run.strOut;
            if (m_alone.size() <= nFile) {
                ASSERT_EQ(Run("\"$CLI\" render src/" + strName + " alone.wav" + EFFECT).nStatus, 0);
                m_alone.push_back(ReadFile(m_dir / "alone.wav"));
            }
            EXPECT_EQ(ReadFile(m_dir / "out" / strName), m_alone[nFile]) << strCase << " " << strName;
        }
    }

    static constexpr const char* EFFECT = " --effect chorus --p1 70 --effect lofi --mix 60";

    CTempDir m_dir;
    std::vector<std::string> m_names;
    std::string m_strSources;
    std::vector<Bytes> m_alone;
};

} // namespace

TEST_F(CliBatchTest, ThreadsThatCannotBeStartedLeaveTheBatchToThoseThatCould)
{
    // More files than an address space of 200 MB has room for threads.
    WriteSources(30);
    // A limit on the user's threads: a user of its own, which nothing else
    // on the machine runs as, starts this process and three threads more.
    // Root is above that limit.
    if (geteuid() == 0) {
        const std::string strUser = std::to_string(2100000000 + getpid());
        ASSERT_EQ(Run("chown -R " + strUser + " .").nStatus, 0);
        const CCliRun run = Run("prlimit --nproc=4 setpriv --reuid=" + strUser + " --regid=" + strUser
                                + " --clear-groups \"$CLI\" render --out-dir out -j 8 --quiet" + m_strSources + EFFECT);
        EXPECT_EQ(run.strErr, "kilnmoor-cli: warning: only 4 of the 8 threads asked for could be started "
                              "(Resource temporarily unavailable); the batch goes on with 4.\n");
        ExpectEveryFileRendered(run, "--nproc=4");
    }
    // An address space too small for 30 threads' stacks: how many fit
    // depends on the C library, but never all of them, and the renders
    // themselves need little. The sanitizers' shadow memory does not fit in
    // it at all.
#if !defined(__SANITIZE_ADDRESS__)
    fs::remove_all(m_dir / "out");
    fs::create_directories(m_dir / "out");
    const CCliRun run = Run("ulimit -s 8192 && ulimit -v 200000 && \"$CLI\" render --out-dir out -j 64 --quiet" + m_strSources + EFFECT);
    EXPECT_EQ(run.strErr.rfind("kilnmoor-cli: warning: only ", 0), 0u) << run.strErr;
    EXPECT_EQ(Occurrences(run.strErr, "threads asked for"), 1u) << run.strErr;
    EXPECT_EQ(run.strErr.find("error"), std::string::npos) << run.strErr;
    ExpectEveryFileRendered(run, "ulimit -v 200000");
#endif
}

TEST_F(CliBatchTest, OutputsThatAreOneFileThroughALinkAreRefusedBeforeAnyRender)
{
    WriteSources(2);
    const Bytes kept = PcmWav({7, 8, 9, 10}, 2);
    // Each sets out/ up for sources s0.wav and s1.wav; whether out/s0.wav is
    // there or not, out/s1.wav reaches it.
    const std::pair<const char*, const char*> aCases[] = {
        {"a link to a file not yet there", "ln -s s0.wav out/s1.wav"},
        {"a link through ..", "ln -s ../out/s0.wav out/s1.wav"},
        {"a link through a linked folder", "ln -s out alias && ln -s ../alias/./s0.wav out/s1.wav"},
        {"a link to a link", "ln -s s0.wav out/next.wav && ln -s next.wav out/s1.wav"},
        {"a link to a file there", "cp src/s0.wav out/s0.wav && ln -s s0.wav out/s1.wav"},
        {"a hard link", "cp src/s0.wav out/s0.wav && ln out/s0.wav out/s1.wav"},
    };
    for (const auto& [pszCase, pszSetUp] : aCases) {
        fs::remove_all(m_dir / "out");
        fs::remove_all(m_dir / "alias");
        fs::create_directories(m_dir / "out");
        ASSERT_EQ(Run(pszSetUp).nStatus, 0) << pszCase;
        const bool bThere = fs::exists(m_dir / "out" / "s0.wav");
        if (bThere)
            WriteFile(m_dir / "out" / "s0.wav", kept);
        const CCliRun run = Run("\"$CLI\" render --out-dir out -j 1" + m_strSources + EFFECT);
        EXPECT_EQ(run.nStatus, 2) << pszCase;
        EXPECT_EQ(run.strOut, "") << pszCase;
        EXPECT_EQ(run.strErr.rfind("kilnmoor-cli: two sources would both be written to one file: "
                                   "out/s0.wav and out/s1.wav are the same file\n"
                                   "usage: ",
                                   0),
                  0u)
            << pszCase << "\n" << run.strErr;
        EXPECT_EQ(fs::exists(m_dir / "out" / "s0.wav"), bThere) << pszCase;
        if (bThere) {
            EXPECT_EQ(ReadFile(m_dir / "out" / "s0.wav"), kept) << pszCase;
        }
    }
    // A link to a file of its own is written through, as ever.
    fs::remove_all(m_dir / "out");
    fs::create_directories(m_dir / "out");
    fs::create_symlink("other.wav", m_dir / "out" / "s1.wav");
    const CCliRun run = Run("\"$CLI\" render --out-dir out --quiet" + m_strSources + EFFECT);
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_TRUE(fs::is_symlink(m_dir / "out" / "s1.wav"));
    EXPECT_TRUE(fs::is_regular_file(m_dir / "out" / "other.wav"));
}

TEST_F(CliBatchTest, AFolderThatIsNotThereIsSaidOnceBeforeAnyRender)
{
    WriteSources(20);
    WriteFile(m_dir / "file", {'x'});
    const std::pair<const char*, const char*> aCases[] = {
        {"missing", "No such file or directory"},
        {"missing/deeper", "No such file or directory"},
        {"file", "Not a directory"},
        {"file/deeper", "Not a directory"},
    };
    for (const auto& [pszFolder, pszReason] : aCases) {
        const CCliRun run = Run("\"$CLI\" render --out-dir " + std::string(pszFolder) + m_strSources + EFFECT);
        EXPECT_EQ(run.nStatus, 1) << pszFolder;
        EXPECT_EQ(run.strOut, "") << pszFolder;
        EXPECT_EQ(run.strErr, "kilnmoor-cli: --out-dir " + std::string(pszFolder) + ": " + pszReason
                                  + "; nothing was rendered.\n");
    }
    // Nothing was made for it.
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
    EXPECT_EQ(ReadFile(m_dir / "file"), Bytes{'x'});
    // In Japanese, the same one line.
    const CCliRun japanese = RunShell("LC_ALL=ja_JP.UTF-8 \"$CLI\" render --out-dir missing" + m_strSources + EFFECT,
                                      m_dir.Path());
    EXPECT_EQ(japanese.nStatus, 1);
    EXPECT_EQ(std::count(japanese.strErr.begin(), japanese.strErr.end(), '\n'), 1) << japanese.strErr;
}
