// kilnmoor-cli as a script runs it: arguments in, files, stdout, stderr and
// the exit status out.

#include "effects/NoiseCut.h"
#include "tests/support/CliRunner.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using namespace kilnmoor::test;

namespace {

using CRun = CCliRun;

// Each TEST_F gets a new fixture object and so its own m_dir, and no test sees another's files.
// Tests write sources into m_dir, call Run with one argument string, and then check the status,
// the two output streams and the files left behind. Bare names such as "in.wav" work because
// commands start in that directory.
class CliTest : public ::testing::Test {
protected:
    // kilnmoor-cli with these arguments, in Japanese unless strEnv says otherwise.
    CRun Run(const std::string& strArgs, const std::string& strEnv = "LC_ALL=ja_JP.UTF-8")
    {
        // The env -u options drop the caller's locale before strEnv is applied, so results do not
        // depend on the machine's settings; an empty strEnv leaves the three variables unset.
        // strArgs reaches the shell as it stands: tests can add redirections such as "> out.wav",
        // but must quote names that hold spaces.
        return RunShell("env -u LC_ALL -u LC_MESSAGES -u LANG " + strEnv + " \"$CLI\" " + strArgs, m_dir.Path());
    }

    // These give the path with the directory in front, for use inside quotes in a command. Tests
    // that pass plain "in.wav" mean the same file through the working directory.
    std::string In() const { return (m_dir / "in.wav").string(); }
    std::string Out() const { return (m_dir / "out.wav").string(); }

    CTempDir m_dir;
};

} // namespace

TEST_F(CliTest, RenderMatchesTheEngineAtTheSameSliderPositions)
{
    // Blocks of 700 values, or 350 stereo frames, take turns: one silent, then two of a quiet
    // sawtooth between -2000 and 1999. For example i = 700 gives 25900 % 4000 - 2000 = -100. The
    // gate thus meets both silence and low levels.
    std::vector<int32_t> samples;
    for (int i = 0; i < 20000; ++i)
        samples.push_back((i / 700) % 3 == 0 ? 0 : (i * 37) % 4000 - 2000);
    WriteFile(m_dir / "in.wav", PcmWav(samples, 2));
    CNoiseCut gate;
    // The 60 is matched by --p1 60 in the commands below. The other two values need no option
    // there, since noisecut does not read --p2 or --p3, as the warnings test shows.
    SetLevels(gate, 60, 100, 100);
    const std::vector<int32_t> expected = Render(gate, samples, 2);

    // An effect can be chosen by its id in any of these letter cases, by its number in the list,
    // or by its Japanese title; the spellings must lead to identical samples and print nothing to
    // stderr.
    for (const char* pszEffect : {"noisecut", "NoiseCut", "NOISECUT", "11", "ノイズカット"}) {
        const CRun run = Run("render '" + In() + "' '" + Out() + "' --effect " + pszEffect + " --p1 60");
        EXPECT_EQ(run.nStatus, 0) << pszEffect;
        EXPECT_EQ(run.strErr, "") << pszEffect;
        EXPECT_EQ(SamplesOf(ReadFile(Out())), expected) << pszEffect;
    }
    // The same render with "=" between option and value, and with the options ahead of the file
    // names. Their order must not matter.
    const CRun run = Run("render --p1=60 --effect=noisecut --quiet '" + In() + "' '" + Out() + "'");
    EXPECT_EQ(run.nStatus, 0);
    EXPECT_EQ(SamplesOf(ReadFile(Out())), expected);
}

TEST_F(CliTest, DefaultLevelsAreTheDialogsStartPositions)
{
    // Wave folding at gain 1 and smoothing 1 passes the file unchanged.
    const Bytes source = PcmWav({1, -2, 30000, -32768, 32767, 5}, 2);
    // The comparison below is of whole files, so the header has to come out the same as well as
    // the samples. The source includes both ends of the 16-bit range, where a gain slightly off 1
    // would show.
    WriteFile(m_dir / "in.wav", source);
    ASSERT_EQ(Run("render '" + In() + "' '" + Out() + "' --effect wavefold").nStatus, 0);
    EXPECT_EQ(ReadFile(Out()), source);
}

TEST_F(CliTest, FailedRendersPrintTheMessageAndKeepTheDestination)
{
    // One hundred letters have no RIFF header, so the reader stops at the container. deep.wav is a
    // proper RIFF WAVE file, and gets past that check to fail on its sample format instead: 1004,
    // not 1002.
    WriteFile(m_dir / "text.wav", Bytes(100, 'a'));
    WriteFile(m_dir / "deep.wav", RiffWave({Chunk("fmt ", FormatBlock(1, 8000, 24)), Chunk("data", Bytes(6))}));
    // An earlier file at the destination, so that a failed render can be seen to leave it alone.
    WriteFile(m_dir / "out.wav", {'o', 'l', 'd'});
    struct Case {
        std::string strSource;
        std::string strErr;
    };
    // The fixed text, then the file and the reason.
    const std::string strText = (m_dir / "text.wav").string();
    const std::string strDeep = (m_dir / "deep.wav").string();
    const std::string strMissing = (m_dir / "missing.wav").string();
    // The expected text is the complete stderr, compared with ==, so an extra or missing line
    // fails the test. Only the 24-bit file gets a further line with a conversion command. The
    // system's reason stays in English after the Japanese text.
    const Case aCases[] = {
        {strText, "error 1002: このﾌｧｲﾙに波形ﾃﾞｰﾀはありません。\n" + strText + ": not a RIFF file of form WAVE\n"},
        {strDeep, "error 1004: この波形ﾃﾞｰﾀには対応していません。\n（８ビット又は16ビットのPCM波形にして下さい。）\n" + strDeep
                      + ": format tag 1 with 24 bits per sample\n"
                      + "24ビットの WAV ファイルです。変換するには: ffmpeg -i " + strDeep + " -c:a pcm_s16le OUT.wav\n"},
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
    // A good source, so that the cases which name it can fail on their arguments alone.
    WriteFile(m_dir / "in.wav", PcmWav({1, 2, 3}));
    const std::string strFiles = " '" + In() + "' '" + Out() + "'";
    // The batch cases name sources that do not exist. A missing source would give status 1, so
    // status 2 shows that the arguments are judged first. In a/x.wav and b/x.wav the folders
    // differ but both results would be d/x.wav. The job counts 0 and 65 lie just outside the
    // range; the batch test runs with 64.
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
        // A word after -- is a file name; an option's value is never an option.
        "render" + strFiles + " --effect wavefold -- --help",
        "render" + strFiles + " --effect --help",
        "render" + strFiles + " --effect wavefold --p1 --help",
        "render" + strFiles + " --effect wavefold --effect",
        // Each effect takes each slider and its mix once; options before the
        // first --effect belong to it.
        "render" + strFiles + " --effect wavefold --p1 10 --p1 20",
        "render" + strFiles + " --p2 10 --effect wavefold --p2 20",
        "render" + strFiles + " --effect wavefold --mix 5 --effect lofi --mix 5 --mix 6",
        "render" + strFiles + " --effect wavefold --mix 101",
        // Batches.
        "render --out-dir d --effect wavefold",
        "render --out-dir d --effect wavefold -",
        "render --out-dir d --effect wavefold a/x.wav b/x.wav",
        "render --out-dir d -j 0 --effect wavefold x.wav",
        "render --out-dir d -j 65 --effect wavefold x.wav",
        "render --effect wavefold x.wav --out-dir",
    };
    for (const std::string& strArgs : aArgs) {
        const CRun run = Run(strArgs);
        // Status 2 means the command line was wrong; 1 means the command was understood but a
        // render failed. Scripts can tell the two apart.
        EXPECT_EQ(run.nStatus, 2) << strArgs;
        EXPECT_NE(run.strErr.find("kilnmoor-cli render"), std::string::npos) << strArgs;
        // Usage text goes to stderr, because stdout may be carrying a WAV stream to the next
        // program.
        EXPECT_EQ(run.strOut, "") << strArgs;
    }
    // One check after the loop is enough: out.wav did not exist before it, so a case that had
    // rendered would have left it here.
    EXPECT_FALSE(std::filesystem::exists(Out()));
}

TEST_F(CliTest, ListAndHelpNameEveryEffect)
{
    const CRun list = Run("list");
    EXPECT_EQ(list.nStatus, 0);
    // The search includes the column spacing and the line end, so a change to the table's layout
    // has to be made here too. The number in the first column is what --effect accepts in place of
    // the id, as 11 does in the first test.
    EXPECT_NE(list.strOut.find("4   wavefold    波形の折返し        ゲイン / トーン\n"), std::string::npos)
        << list.strOut;
    EXPECT_NE(list.strOut.find("11  noisecut    ノイズカット        ゲートレベル\n"), std::string::npos);
    // Counting line ends catches an added or lost row that the two searches above would miss.
    EXPECT_EQ(std::count(list.strOut.begin(), list.strOut.end(), '\n'), 15);

    const CRun help = Run("--help");
    EXPECT_EQ(help.nStatus, 0);
    for (const char* pszId : {"overdrive", "lofi", "wavefold", "noisecut", "bandpass", "--p1", "--quiet"})
        EXPECT_NE(help.strOut.find(pszId), std::string::npos) << pszId;
}

TEST_F(CliTest, HelpAndVersionOnlyWhereTheyAreOptions)
{
    struct Case {
        std::string strArgs;
        std::string strOutStart;
    };
    // No in.wav is written in this test, so the render case with --help also shows that help wins
    // before the source is opened. "render --version" likewise succeeds without file names.
    const Case aCases[] = {
        {"--version", "kilnmoor-cli " KILNMOOR_VERSION "\n"},
        {"render --version", "kilnmoor-cli " KILNMOOR_VERSION "\n"},
        {"--help", "Kilnmoor のコマンドライン版"},
        {"render in.wav out.wav --effect wavefold --help", "Kilnmoor のコマンドライン版"},
        {"help", "Kilnmoor のコマンドライン版"},
    };
    for (const Case& c : aCases) {
        const CRun run = Run(c.strArgs);
        EXPECT_EQ(run.nStatus, 0) << c.strArgs;
        // rfind with position 0 tries a match at the start and nowhere else, which makes this a
        // "starts with" test.
        EXPECT_EQ(run.strOut.rfind(c.strOutStart, 0), 0u) << c.strArgs << "\n" << run.strOut;
    }
    // Here the whole output is compared, so nothing may follow the version line.
    EXPECT_EQ(Run("--version").strOut, "kilnmoor-cli " KILNMOOR_VERSION "\n");
}

TEST_F(CliTest, TheLanguageIsTheFirstOfLcAllLcMessagesAndLangThatIsSet)
{
    WriteFile(m_dir / "text.wav", Bytes(100, 'a'));
    struct Case {
        std::string strEnv;
        bool bJapanese;
    };
    // An empty variable counts as unset: with "LC_ALL=" the choice passes to LC_MESSAGES, and
    // en_GB beats the Japanese LANG. The codeset after the dot has no effect on the text, as the
    // eucJP case expects the same bytes as UTF-8. A locale that is not installed, or none at all,
    // gives English.
    const Case aCases[] = {
        {"LC_ALL=ja_JP.UTF-8", true},
        {"LC_ALL=ja_JP.UTF-8 LANG=C", true},
        {"LC_ALL=C LANG=ja_JP.UTF-8", false},
        {"LC_ALL= LC_MESSAGES=en_GB.UTF-8 LANG=ja_JP.UTF-8", false},
        {"LC_MESSAGES=ja_JP.eucJP LANG=C", true},
        {"LANG=ja", true},
        {"LANG=de_DE.UTF-8", false},
        {"LANG=xx_YY.not-installed", false},
        {"", false},
    };
    for (const Case& c : aCases) {
        const CRun help = Run("--help", c.strEnv);
        EXPECT_EQ(help.nStatus, 0);
        EXPECT_EQ(help.strOut.rfind(c.bJapanese ? "Kilnmoor のコマンドライン版" : "kilnmoor-cli renders", 0), 0u)
            << c.strEnv;
        // The fixed text stays; English adds its own line after it.
        const CRun failed = Run("render text.wav out.wav --effect wavefold", c.strEnv);
        // This first line is the same in either language, so scripts can look for it whatever the
        // locale. The translation, when there is one, sits between it and the line with the file
        // and reason.
        const std::string strFixed = "error 1002: このﾌｧｲﾙに波形ﾃﾞｰﾀはありません。\n";
        EXPECT_EQ(failed.strErr, strFixed + (c.bJapanese ? "" : "This file holds no waveform data.\n")
                                     + "text.wav: not a RIFF file of form WAVE\n")
            << c.strEnv;
        const CRun usage = Run("render", c.strEnv);
        EXPECT_EQ(usage.strErr.rfind(c.bJapanese ? "kilnmoor-cli: --effect で" : "kilnmoor-cli: choose", 0), 0u)
            << c.strEnv;
    }
}

TEST_F(CliTest, SlidersTheEffectDoesNotReadAreWarnedOfAndTheRenderGoesOn)
{
    WriteFile(m_dir / "in.wav", PcmWav({100, -200, 300, -400}));
    struct Case {
        std::string strOptions;
        std::vector<std::string> warnings;
    };
    // A warning depends on the slider being given, not on its value: --p3 0 is warned of too.
    // --quiet does not silence warnings. In the last case --p3 comes before the second --effect,
    // so the warning names overdrive and not lowpass.
    const Case aCases[] = {
        {"--effect lowpass --p1 30", {"lowpass does not read --p1"}},
        {"--effect noisecut --p2 40 --p3 0 --quiet", {"noisecut does not read --p2", "noisecut does not read --p3"}},
        {"--effect overdrive --p1 50 --p2 50", {}},
        {"--effect overdrive --p3 1 --effect lowpass", {"overdrive does not read --p3"}},
    };
    for (const Case& c : aCases) {
        const CRun run = Run("render in.wav out.wav " + c.strOptions, "LANG=C");
        EXPECT_EQ(run.nStatus, 0) << c.strOptions;
        // Stays empty for the case without warnings, which then requires an empty stderr.
        // Otherwise the warnings must come in the order listed.
        std::string strExpected;
        for (const std::string& strWarning : c.warnings)
            strExpected += "kilnmoor-cli: warning: " + strWarning + "; the render goes on without it.\n";
        EXPECT_EQ(run.strErr, strExpected) << c.strOptions;
        EXPECT_TRUE(std::filesystem::exists(Out()));
    }
}

TEST_F(CliTest, VerboseTellsTheEffectsSlidersSourceAndTime)
{
    // 44100 values in 2 channels are 22050 frames, which at 22050 Hz last the 1.000 s expected
    // below.
    WriteFile(m_dir / "in.wav", PcmWav(std::vector<int32_t>(44100, 5), 2, 16, 22050));
    const CRun run = Run("render in.wav out.wav --effect OverDrive --p1 60 -v --effect lowpass --mix 40", "LANG=C");
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    // Sliders and mixes left out of the command are reported too, at 100. --mix 40 follows the
    // second --effect and so belongs to lowpass, while overdrive keeps 100. Of the time line only
    // the label is checked, as the figure changes from run to run.
    for (const char* pszLine :
         {"in.wav -> out.wav\n", "  effect 1: overdrive (OverDrive)\n", "    --p1 60 -> 10.00 (Drive)\n",
          "    --p2 100 -> 16.00 (Tone)\n", "    --p3 100 -> 16.00 (not read)\n", "    --mix 100\n",
          "  effect 2: lowpass (Low-pass filter)\n", "    --mix 40\n",
          "  source: 16-bit 2 channels 22050 Hz, 1.000 s\n", "  time: "})
        EXPECT_NE(run.strErr.find(pszLine), std::string::npos) << pszLine << "\n" << run.strErr;
}

TEST_F(CliTest, AFileInAnotherFormatIsNamedWithTheCommandThatConvertsIt)
{
    // Builds a WAV file with 64 zero bytes of sound, then writes strForm over its first four
    // bytes. That turns it into RF64 or RIFX by name while the chunks stay as they were. strForm
    // must be four characters long, or the copy would run into the size field or leave part of the
    // old name.
    const auto wave = [](uint16_t nTag, uint16_t nBits, const std::string& strForm = "RIFF") {
        Bytes file = RiffWave({Chunk("fmt ", FormatBlock(2, 44100, nBits, nTag)), Chunk("data", Bytes(64))});
        std::copy(strForm.begin(), strForm.end(), file.begin());
        return file;
    };
    // An AIFF start, then zeros up to 60 bytes from resize.
    Bytes aiff = {'F', 'O', 'R', 'M', 0, 0, 0, 40, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M'};
    aiff.resize(60);
    struct Case {
        std::string strName;
        Bytes file;
        uint32_t nId;
        std::string strFormat;
    };
    // 1002 is expected where the container is not RIFF WAVE, and 1004 where it is but the samples
    // are of an unsupported kind. MP3 appears twice because a file can open with an ID3 tag or
    // directly with a frame header. The extensible format is refused even at 16 bits.
    const Case aCases[] = {
        {"a.flac", {'f', 'L', 'a', 'C', 0, 0, 0, 34}, 1002, "a FLAC file"},
        {"b.mp3", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}, 1002, "an MP3 file"},
        {"c.mp3", {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0}, 1002, "an MP3 file"},
        {"d.ogg", {'O', 'g', 'g', 'S', 0, 2, 0, 0}, 1002, "an Ogg file"},
        {"e.aiff", aiff, 1002, "an AIFF file"},
        {"f.wav", wave(1, 16, "RF64"), 1002, "an RF64 file"},
        {"g.wav", wave(1, 16, "RIFX"), 1002, "a big-endian RIFX file"},
        {"h.wav", wave(1, 24), 1004, "a 24-bit WAV file"},
        {"i.wav", wave(3, 32), 1004, "a WAV file of float samples"},
        {"my song.wav", wave(0xFFFE, 16), 1004, "a WAV file in the extensible format"},
    };
    for (const Case& c : aCases) {
        WriteFile(m_dir / c.strName, c.file);
        const CRun run = Run("render " + Quoted(c.strName) + " out.wav --effect fuzz", "LANG=C");
        EXPECT_EQ(run.nStatus, 1) << c.strName;
        EXPECT_EQ(run.strErr.rfind("error " + std::to_string(c.nId) + ":", 0), 0u) << run.strErr;
        // The printed command is meant to be pasted into a shell, so a name with a space comes
        // back in quotes and a plain name without them.
        const std::string strHint = "this is " + c.strFormat + ": ffmpeg -i "
            + (c.strName == "my song.wav" ? "'my song.wav'" : c.strName) + " -c:a pcm_s16le OUT.wav\n";
        // Compares the end of stderr with the hint. The min keeps the start from wrapping below
        // zero when stderr is shorter than the hint, which would make substr throw; the comparison
        // then fails normally and prints the text.
        EXPECT_EQ(run.strErr.substr(run.strErr.size() - std::min(run.strErr.size(), strHint.size())), strHint)
            << run.strErr;
    }
    // Through standard input too; a plain mistake gets no hint.
    EXPECT_NE(Run("render - out.wav --effect fuzz < a.flac", "LANG=C").strErr.find("this is a FLAC file: ffmpeg -i - "),
              std::string::npos);
    WriteFile(m_dir / "text.wav", Bytes(100, 'a'));
    EXPECT_EQ(Run("render text.wav out.wav --effect fuzz", "LANG=C").strErr.find("this is"), std::string::npos);
    EXPECT_NE(Run("render a.flac out.wav --effect fuzz").strErr.find("FLAC ファイルです。変換するには: ffmpeg -i a.flac"),
              std::string::npos);
    // None of the failed renders, from files or from standard input, may have created the
    // destination.
    EXPECT_FALSE(std::filesystem::exists(Out()));
}

TEST_F(CliTest, ASourceIsNeverItsOwnDestinationByAnyName)
{
    const Bytes source = PcmWav({1, 2, 3, 4, 5, 6}, 2);
    WriteFile(m_dir / "in.wav", source);
    std::filesystem::create_directory(m_dir / "sub");
    // link.wav points straight at the source and link2.wav reaches it through link.wav. The hard
    // link has no target to follow: it is a second name for the same file, so comparing resolved
    // paths would not find it.
    std::filesystem::create_symlink(m_dir / "in.wav", m_dir / "link.wav");
    std::filesystem::create_symlink("link.wav", m_dir / "link2.wav");
    std::filesystem::create_hard_link(m_dir / "in.wav", m_dir / "sub" / "hard.wav");
    const std::string aDests[] = {"in.wav", "./in.wav", "sub/../in.wav", In(), "link.wav", "link2.wav", "sub/hard.wav"};
    for (const std::string& strDest : aDests) {
        for (const char* pszEnv : {"LC_ALL=ja_JP.UTF-8", "LANG=C"}) {
            const CRun run = Run("render in.wav " + Quoted(strDest) + " --effect fuzz --p1 100", pszEnv);
            EXPECT_EQ(run.nStatus, 1) << strDest;
            // The message repeats the destination as it was typed, not the path it resolves to, so
            // the user can recognise the argument.
            EXPECT_EQ(run.strErr, std::string("m(__)m:入力ファイルの上書きには対応していません。\n")
                                      + (std::string(pszEnv) == "LANG=C" ? "Writing over the source file is not supported.\n" : "")
                                      + strDest + ": the same file as in.wav\n");
        }
        // The link as the source and the file as the destination too.
        EXPECT_EQ(Run("render " + Quoted(strDest) + " in.wav --effect fuzz").nStatus, 1) << strDest;
    }
    EXPECT_EQ(ReadFile(m_dir / "in.wav"), source);
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "link.wav"));
    // The iterator does not go into sub, so hard.wav is not counted. A temporary file left behind
    // by a refused render would raise the number above 4.
    size_t nEntries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        ++nEntries;
    EXPECT_EQ(nEntries, 4u); // in.wav, sub, link.wav, link2.wav

    // Standard input is never the same file: it is read whole before the
    // render takes the file's place.
    ASSERT_EQ(Run("render - in.wav --effect wavefold < in.wav").nStatus, 0);
    // The render did replace in.wav this time, yet the bytes are equal because wavefold at its
    // starting sliders changes nothing.
    EXPECT_EQ(ReadFile(m_dir / "in.wav"), source);
}

TEST_F(CliTest, DevStdoutStaysALinkAndTheRedirectedFileGetsTheRender)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "writing through /dev/stdout as root is the case that could replace the link";
    std::vector<int32_t> samples;
    for (int i = 0; i < 50000; ++i)
        samples.push_back((i * 131) % 30000 - 15000);
    WriteFile(m_dir / "in.wav", PcmWav(samples, 2));
    ASSERT_EQ(Run("render in.wav plain.wav --effect overdrive --p1 70").nStatus, 0);
    // Both spellings must fill the redirected file with the same bytes as a render to a named
    // file, header included.
    for (const char* pszDest : {"/dev/stdout", "-"}) {
        const CRun run = Run(std::string("render in.wav ") + pszDest + " --effect overdrive --p1 70 > out.wav");
        EXPECT_EQ(run.nStatus, 0) << pszDest << run.strErr;
        EXPECT_TRUE(std::filesystem::is_symlink("/dev/stdout"));
        EXPECT_EQ(ReadFile(Out()), ReadFile(m_dir / "plain.wav")) << pszDest;
    }
}

TEST_F(CliTest, AChainEqualsRenderingEachEffectIntoAFileAndMixKeepsTheEnds)
{
    // The multiplier scatters the values over -30000 to 30000, so neighbouring samples differ
    // widely. For example i = 8 gives 63352 % 60001 - 30000 = -26649.
    std::vector<int32_t> samples;
    for (int i = 0; i < 40000; ++i)
        samples.push_back((i * 7919) % 60001 - 30000);
    // Going through mid.wav rounds the samples to the file's depth between the two effects. At 8
    // bits that rounding is coarse, so a chain that handed on finer values could differ from the
    // two-step result here.
    for (const uint16_t nBits : {uint16_t{16}, uint16_t{8}}) {
        WriteFile(m_dir / "in.wav", PcmWav(samples, 2, nBits));
        ASSERT_EQ(Run("render in.wav mid.wav --effect lofi --p2 30").nStatus, 0);
        ASSERT_EQ(Run("render mid.wav two.wav --effect chorus --p1 50").nStatus, 0);
        ASSERT_EQ(Run("render mid.wav three.wav --effect fuzz --p1 100 --p2 20").nStatus, 0);
        ASSERT_EQ(Run("render in.wav chain.wav --effect lofi --p2 30 --effect chorus --p1 50").nStatus, 0);
        EXPECT_EQ(ReadFile(m_dir / "chain.wav"), ReadFile(m_dir / "two.wav")) << nBits;
        // The fuzz sliders are given in the opposite order from the render to three.wav, and the
        // result must still be equal.
        ASSERT_EQ(Run("render in.wav chain.wav --effect lofi --p2 30 --effect fuzz --p2 20 --p1 100").nStatus, 0);
        EXPECT_EQ(ReadFile(m_dir / "chain.wav"), ReadFile(m_dir / "three.wav")) << nBits;
    }

    // --mix 100 is the plain render; --mix 0 the source delayed by the
    // effect's fixed delay (overdrive: 255 frames; chorus: none).
    WriteFile(m_dir / "in.wav", PcmWav(samples, 2));
    struct Case {
        std::string strEffect;
        size_t nDelayFrames;
    };
    for (const Case& c : {Case{"overdrive", 255}, Case{"chorus", 0}, Case{"deesser", 2499}}) {
        ASSERT_EQ(Run("render in.wav plain.wav --effect " + c.strEffect).nStatus, 0);
        ASSERT_EQ(Run("render in.wav full.wav --effect " + c.strEffect + " --mix 100").nStatus, 0);
        EXPECT_EQ(ReadFile(m_dir / "full.wav"), ReadFile(m_dir / "plain.wav"));
        // --mix stands before --effect here, and still belongs to the first effect.
        ASSERT_EQ(Run("render in.wav dry.wav --mix 0 --effect " + c.strEffect).nStatus, 0);
        // Delays are in frames, so they are doubled for two channels. Overdrive's 255 frames give
        // 510 zeros followed by the first 39490 source values. The last 510 are dropped, because
        // the output keeps the source's length of 40000 values.
        std::vector<int32_t> delayed(c.nDelayFrames * 2, 0);
        delayed.insert(delayed.end(), samples.begin(), samples.end() - static_cast<std::ptrdiff_t>(c.nDelayFrames * 2));
        EXPECT_EQ(SamplesOf(ReadFile(m_dir / "dry.wav")), delayed) << c.strEffect;
    }
}

TEST_F(CliTest, ABatchRendersEveryFileAsAloneAndReportsALineEach)
{
    std::filesystem::create_directories(m_dir / "src");
    std::filesystem::create_directories(m_dir / "out");
    std::vector<std::string> names;
    // The files differ in length, in content and in channels (even numbers mono, odd ones stereo),
    // so a result written under the wrong name, or state carried from one file to the next, would
    // show. The value counts are even, which stereo needs for whole frames.
    for (int nFile = 0; nFile < 6; ++nFile) {
        std::vector<int32_t> samples;
        for (int i = 0; i < 30000 + nFile * 1000; ++i)
            samples.push_back((i * (31 + nFile)) % 40000 - 20000);
        names.push_back("s" + std::to_string(nFile) + ".wav");
        WriteFile(m_dir / "src" / names.back(), PcmWav(samples, static_cast<uint16_t>(1 + nFile % 2)));
    }
    WriteFile(m_dir / "src" / "broken.wav", Bytes(80, 'x'));
    std::string strSources;
    for (const std::string& strName : names)
        strSources += " src/" + strName;
    const std::string strEffect = " --effect wow --p1 80 --p2 20 --effect compressor --p1 60 --mix 70";
    // Reference results from single renders. alone.wav is written over each time, so its bytes are
    // kept in memory, in the same order as names.
    std::vector<Bytes> alone;
    for (const std::string& strName : names) {
        EXPECT_EQ(Run("render src/" + strName + " alone.wav" + strEffect).nStatus, 0);
        alone.push_back(ReadFile(m_dir / "alone.wav"));
    }

    // Covers the ways to write the job count, more jobs than the 8 sources, and the default when
    // no count is given. The results must not depend on the choice.
    for (const char* pszJobs : {"-j 1", "-j 3", "-j3", "--jobs=64", ""}) {
        // Starting from an empty folder keeps the files of the previous round from passing as
        // results of this one.
        std::filesystem::remove_all(m_dir / "out");
        std::filesystem::create_directories(m_dir / "out");
        const CRun run = Run(std::string("render ") + pszJobs + " --out-dir out" + strSources
                                 + " src/broken.wav src/missing.wav" + strEffect + " --quiet",
                             "LANG=C");
        // Two bad sources make the status 1, but the good files beside them must still be
        // rendered.
        EXPECT_EQ(run.nStatus, 1) << pszJobs;
        for (const std::string& strName : names)
            EXPECT_NE(run.strOut.find("ok      src/" + strName + " -> out/" + strName + "\n"), std::string::npos)
                << pszJobs << "\n" << run.strOut;
        EXPECT_NE(run.strOut.find("failed  src/broken.wav -> out/broken.wav (error 1002)\n"), std::string::npos);
        EXPECT_NE(run.strOut.find("failed  src/missing.wav -> out/missing.wav (error 1000)\n"), std::string::npos);
        // Six good files and two bad ones make 8 lines. --quiet does not remove this report.
        EXPECT_EQ(std::count(run.strOut.begin(), run.strOut.end(), '\n'), 8);
        EXPECT_NE(run.strErr.find("error 1002: このﾌｧｲﾙに波形ﾃﾞｰﾀはありません。\nThis file holds no waveform data.\n"
                                  "src/broken.wav: not a RIFF file of form WAVE\n"),
                  std::string::npos)
            << run.strErr;
        for (size_t nFile = 0; nFile < names.size(); ++nFile)
            EXPECT_EQ(ReadFile(m_dir / "out" / names[nFile]), alone[nFile]) << names[nFile] << " " << pszJobs;
        EXPECT_FALSE(std::filesystem::exists(m_dir / "out" / "broken.wav"));
    }
    // A batch of good files succeeds; one whose folder is the source's own
    // refuses that file alone.
    EXPECT_EQ(Run("render --out-dir out" + strSources + " --effect fuzz").nStatus, 0);
    // out/s1.wav is there from the batch just above. It may replace src/s1.wav, since the two are
    // different files, while src/s0.wav would be written onto itself and is refused. That failure
    // is reported without an error number.
    const CRun own = Run("render --out-dir src src/s0.wav out/s1.wav --effect fuzz", "LANG=C");
    EXPECT_EQ(own.nStatus, 1);
    EXPECT_NE(own.strOut.find("failed  src/s0.wav -> src/s0.wav\n"), std::string::npos) << own.strOut;
    EXPECT_NE(own.strOut.find("ok      out/s1.wav -> src/s1.wav\n"), std::string::npos) << own.strOut;
}
