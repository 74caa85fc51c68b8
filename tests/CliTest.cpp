// kilnmoor-cli as a script runs it: arguments in, files, stdout, stderr and
// the exit status out.

#include "effects/NoiseCut.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

using namespace kilnmoor::test;

namespace {

struct CRun {
    int nStatus;
    std::string strOut;
    std::string strErr;
};

class CliTest : public ::testing::Test {
protected:
    CRun Run(const std::string& strArgs)
    {
        const std::string strCommand = std::string("'") + KILNMOOR_CLI + "' " + strArgs + " >'"
            + (m_dir / "stdout").string() + "' 2>'" + (m_dir / "stderr").string() + "'";
        const int nRaw = std::system(strCommand.c_str());
        const Bytes out = ReadFile(m_dir / "stdout");
        const Bytes err = ReadFile(m_dir / "stderr");
        return {WIFEXITED(nRaw) ? WEXITSTATUS(nRaw) : -1, std::string(out.begin(), out.end()),
                std::string(err.begin(), err.end())};
    }

    std::string In() const { return (m_dir / "in.wav").string(); }
    std::string Out() const { return (m_dir / "out.wav").string(); }

    CTempDir m_dir;
};

} // namespace

TEST_F(CliTest, RenderMatchesTheEngineAtTheSameSliderPositions)
{
    std::vector<int32_t> samples;
    for (int i = 0; i < 20000; ++i)
        samples.push_back((i / 700) % 3 == 0 ? 0 : (i * 37) % 4000 - 2000);
    WriteFile(m_dir / "in.wav", PcmWav(samples, 2));
    CNoiseCut gate;
    SetLevels(gate, 60, 100, 100);
    const std::vector<int32_t> expected = Render(gate, samples, 2);

    for (const char* pszEffect : {"noisecut", "11", "ノイズカット"}) {
        const CRun run = Run("render '" + In() + "' '" + Out() + "' --effect " + pszEffect + " --p1 60");
        EXPECT_EQ(run.nStatus, 0) << pszEffect;
        EXPECT_EQ(run.strErr, "") << pszEffect;
        EXPECT_EQ(SamplesOf(ReadFile(Out())), expected) << pszEffect;
    }
    const CRun run = Run("render --p1=60 --effect=noisecut --quiet '" + In() + "' '" + Out() + "'");
    EXPECT_EQ(run.nStatus, 0);
    EXPECT_EQ(SamplesOf(ReadFile(Out())), expected);
}

TEST_F(CliTest, DefaultLevelsAreTheDialogsStartPositions)
{
    // Wave folding at gain 1 and smoothing 1 passes the file unchanged.
    const Bytes source = PcmWav({1, -2, 30000, -32768, 32767, 5}, 2);
    WriteFile(m_dir / "in.wav", source);
    ASSERT_EQ(Run("render '" + In() + "' '" + Out() + "' --effect wavefold").nStatus, 0);
    EXPECT_EQ(ReadFile(Out()), source);
}

TEST_F(CliTest, FailedRendersPrintTheMessageAndKeepTheDestination)
{
    WriteFile(m_dir / "text.wav", Bytes(100, 'a'));
    WriteFile(m_dir / "deep.wav", RiffWave({Chunk("fmt ", FormatBlock(1, 8000, 24)), Chunk("data", Bytes(6))}));
    WriteFile(m_dir / "out.wav", {'o', 'l', 'd'});
    struct Case {
        std::string strSource;
        std::string strErr;
    };
    // The fixed text, then the file and the reason.
    const std::string strText = (m_dir / "text.wav").string();
    const std::string strDeep = (m_dir / "deep.wav").string();
    const std::string strMissing = (m_dir / "missing.wav").string();
    const Case aCases[] = {
        {strText, "error 1002: このﾌｧｲﾙに波形ﾃﾞｰﾀはありません。\n" + strText + ": not a RIFF file of form WAVE\n"},
        {strDeep, "error 1004: この波形ﾃﾞｰﾀには対応していません。\n（８ビット又は16ビットのPCM波形にして下さい。）\n" + strDeep
                      + ": format tag 1 with 24 bits per sample\n"},
        {strMissing, "error 1000: ｻｳﾝﾄﾞﾌｧｲﾙを開けませんでした。\n" + strMissing + ": No such file or directory\n"},
    };
    for (const Case& c : aCases) {
        const CRun run = Run("render '" + c.strSource + "' '" + Out() + "' --effect wavefold");
        EXPECT_EQ(run.nStatus, 1) << c.strSource;
        EXPECT_EQ(run.strErr, c.strErr);
        EXPECT_EQ(ReadFile(Out()), (Bytes{'o', 'l', 'd'}));
    }
}

TEST_F(CliTest, UsageErrorsExitWithTwo)
{
    WriteFile(m_dir / "in.wav", PcmWav({1, 2, 3}));
    const std::string strFiles = " '" + In() + "' '" + Out() + "'";
    const std::string aArgs[] = {
        "",
        "mix" + strFiles,
        "render" + strFiles,
        "render '" + In() + "' --effect wavefold",
        "render" + strFiles + " --effect nosuch",
        "render" + strFiles + " --effect 15",
        "render" + strFiles + " --effect wavefold --p1 101",
        "render" + strFiles + " --effect wavefold --p2 -1",
        "render" + strFiles + " --effect wavefold --p3 3.5",
        "render" + strFiles + " --effect wavefold --p1 loud",
        "render" + strFiles + " --effect wavefold --p1",
        "render" + strFiles + " --effect wavefold --gain 3",
        "list extra",
    };
    for (const std::string& strArgs : aArgs) {
        const CRun run = Run(strArgs);
        EXPECT_EQ(run.nStatus, 2) << strArgs;
        EXPECT_NE(run.strErr.find("kilnmoor-cli render"), std::string::npos) << strArgs;
        EXPECT_EQ(run.strOut, "") << strArgs;
    }
    EXPECT_FALSE(std::filesystem::exists(Out()));
}

TEST_F(CliTest, ListAndHelpNameEveryEffect)
{
    const CRun list = Run("list");
    EXPECT_EQ(list.nStatus, 0);
    EXPECT_NE(list.strOut.find("4   wavefold    波形の折返し        ゲイン / トーン\n"), std::string::npos)
        << list.strOut;
    EXPECT_NE(list.strOut.find("11  noisecut    ノイズカット        ゲートレベル\n"), std::string::npos);
    EXPECT_EQ(std::count(list.strOut.begin(), list.strOut.end(), '\n'), 15);

    const CRun help = Run("--help");
    EXPECT_EQ(help.nStatus, 0);
    for (const char* pszId : {"overdrive", "lofi", "wavefold", "noisecut", "bandpass", "--p1", "--quiet"})
        EXPECT_NE(help.strOut.find(pszId), std::string::npos) << pszId;
}
