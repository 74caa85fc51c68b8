// kilnmoor-cli as a script runs it: arguments in, files, stdout, stderr and
// the exit status out.

#include "effects/NoiseCut.h"
#include "tests/support/CliRunner.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kilnmoor::test;

namespace {

using CRun = CCliRun;

// strUtf8 in strCharset, every character of it; as it is for an empty one.
std::string Encoded(const std::string& strUtf8, const std::string& strCharset)
{
    // An empty character set stands for UTF-8, which needs no conversion.
    if (strCharset.empty())
        return strUtf8;
    // The target set comes first, the source set second; failure is reported as -1 cast to the
    // handle type, not as null.
    const iconv_t converter = iconv_open(strCharset.c_str(), "UTF-8");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << strCharset;
    // Twice the input is ample for the sets used here: a Japanese character of three UTF-8 bytes
    // takes at most two in Shift_JIS, and at most three in EUC-JP.
    std::string strOut(strUtf8.size() * 2, '\0');
    // iconv wants a pointer to non-const input, though it only reads the text.
    char* pIn = const_cast<char*>(strUtf8.data());
    size_t nIn = strUtf8.size();
    char* pOut = strOut.data();
    size_t nOut = strOut.size();
    // The call advances both pointers and counts both sizes down. A character the target set lacks
    // makes it fail, so a bad expectation is noticed here.
    EXPECT_NE(iconv(converter, &pIn, &nIn, &pOut, &nOut), static_cast<size_t>(-1)) << strUtf8;
    iconv_close(converter);
    // nOut now holds the unused bytes: 10 bytes of input give a buffer of 20, and with 13 left
    // over the result is 7 long.
    strOut.resize(strOut.size() - nOut);
    return strOut;
}

// Gives each test a fresh folder and runs the program there through a shell, so relative names in
// the arguments mean files in that folder.
class CliTest : public ::testing::Test {
protected:
    // kilnmoor-cli with these arguments, in Japanese unless strEnv says otherwise.
    CRun Run(const std::string& strArgs, const std::string& strEnv = "LC_ALL=ja_JP.UTF-8")
    {
        // The three language variables are removed first, so the locale of whoever runs the tests
        // cannot leak in. Both strings are pasted in as shell text: strEnv may hold several
        // assignments or none, and strArgs may hold redirections, but names with special
        // characters need Quoted.
        return RunShell("env -u LC_ALL -u LC_MESSAGES -u LANG " + strEnv + " \"$CLI\" " + strArgs, m_dir.Path());
    }

    std::string In() const { return (m_dir / "in.wav").string(); }
    std::string Out() const { return (m_dir / "out.wav").string(); }

    CTempDir m_dir;
};

} // namespace

TEST_F(CliTest, RenderMatchesTheEngineAtTheSameSliderPositions)
{
    // Stretches of 700 silent samples alternate with 1400 between -2000 and 1999, which gives the
    // gate something to close on and something to pass.
    std::vector<int32_t> samples;
    for (int i = 0; i < 20000; ++i)
        samples.push_back((i / 700) % 3 == 0 ? 0 : (i * 37) % 4000 - 2000);
    WriteFile(m_dir / "in.wav", PcmWav(samples, 2));
    CNoiseCut gate;
    // The commands below set only --p1; the other two sliders stand at 100 when they are not
    // given, so the engine gets 100 for them here.
    SetLevels(gate, 60, 100, 100);
    const std::vector<int32_t> expected = Render(gate, samples, 2);

    // Every name list shows, in either language, in any case.
    for (const char* pszEffect : {"noisecut", "NoiseCut", "NOISECUT", "11", "ノイズカット", "Noise cut", "noise CUT"}) {
        // The number 11 is the one that list prints beside this effect.
        const CRun run = Run("render '" + In() + "' '" + Out() + "' --effect " + Quoted(pszEffect) + " --p1 60");
        EXPECT_EQ(run.nStatus, 0) << pszEffect;
        EXPECT_EQ(run.strErr, "") << pszEffect;
        EXPECT_EQ(SamplesOf(ReadFile(Out())), expected) << pszEffect;
    }
    // The joined form with an equals sign, and options placed before the file names, must give the
    // same render.
    const CRun run = Run("render --p1=60 --effect=noisecut --quiet '" + In() + "' '" + Out() + "'");
    EXPECT_EQ(run.nStatus, 0);
    EXPECT_EQ(SamplesOf(ReadFile(Out())), expected);
}

TEST_F(CliTest, DefaultLevelsAreTheDialogsStartPositions)
{
    // Wave folding at gain 1 and smoothing 1 passes the file unchanged.
    const Bytes source = PcmWav({1, -2, 30000, -32768, 32767, 5}, 2);
    // Both 16-bit extremes are included, so any gain or rounding would show as a changed sample.
    WriteFile(m_dir / "in.wav", source);
    ASSERT_EQ(Run("render '" + In() + "' '" + Out() + "' --effect wavefold").nStatus, 0);
    // Compares whole files, so the header has to survive as well as the samples.
    EXPECT_EQ(ReadFile(Out()), source);
}

TEST_F(CliTest, FailedRendersPrintTheMessageAndKeepTheDestination)
{
    WriteFile(m_dir / "text.wav", Bytes(100, 'a'));
    // Well formed apart from its depth: the six data bytes are two mono frames of three bytes. The
    // refusal can therefore only come from the format.
    WriteFile(m_dir / "deep.wav", RiffWave({Chunk("fmt ", FormatBlock(1, 8000, 24)), Chunk("data", Bytes(6))}));
    // Stands for an earlier result, which a failed render must leave untouched.
    WriteFile(m_dir / "out.wav", {'o', 'l', 'd'});
    struct Case {
        std::string strSource;
        std::string strErr;
    };
    // The fixed text, then the file and the reason.
    const std::string strText = (m_dir / "text.wav").string();
    const std::string strDeep = (m_dir / "deep.wav").string();
    const std::string strMissing = (m_dir / "missing.wav").string();
    // The expected text is compared in full, so the order of fixed message, file with reason, and
    // conversion hint matters. Only the 24-bit file gets a hint, being a format that can be
    // converted.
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
    WriteFile(m_dir / "in.wav", PcmWav({1, 2, 3}));
    const std::string strFiles = " '" + In() + "' '" + Out() + "'";
    // Each entry must be refused before any rendering. Some are near misses: 101 is one past the
    // slider's range, -j takes 1 to 64 so that 0 and 65 fail, and a/x.wav with b/x.wav would both
    // be written to d/x.wav.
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
        // An empty folder, as an unset shell variable gives, or two folders.
        "render --out-dir '' --effect wavefold x.wav y.wav",
        "render --out-dir= --effect wavefold x.wav y.wav",
        "render --out-dir d --out-dir e --effect wavefold x.wav",
        // An empty name, as an unset shell variable gives, and a batch's
        // source with no name to write it under.
        "render '' '" + Out() + "' --effect wavefold",
        "render '" + In() + "' '' --effect wavefold",
        "render --out-dir d --effect wavefold x.wav ''",
        "render --out-dir d --effect wavefold x.wav d/",
        "render --out-dir d --effect wavefold x.wav d/..",
    };
    // The batch sources exist, so those commands fail for their arguments and not for a missing
    // file.
    WriteFile(m_dir / "x.wav", PcmWav({1, 2, 3}));
    WriteFile(m_dir / "y.wav", PcmWav({4, 5, 6}));
    for (const std::string& strArgs : aArgs) {
        const CRun run = Run(strArgs);
        EXPECT_EQ(run.nStatus, 2) << strArgs;
        // The usage text is recognised by this phrase and belongs on standard error; standard
        // output must stay empty for a script that reads it.
        EXPECT_NE(run.strErr.find("kilnmoor-cli render"), std::string::npos) << strArgs;
        EXPECT_EQ(run.strOut, "") << strArgs;
    }
    EXPECT_FALSE(std::filesystem::exists(Out()));
    // If an empty --out-dir were dropped, "x.wav y.wav" would read as source and destination, and
    // y.wav would be overwritten. Its unchanged content rules that out.
    EXPECT_EQ(ReadFile(m_dir / "y.wav"), PcmWav({4, 5, 6}));
    // Status 2 alone does not tell which mistake was found, so one message is checked from its
    // first character.
    EXPECT_EQ(Run("render '' out.wav --effect wavefold", "LANG=C").strErr.rfind("kilnmoor-cli: the source's name is empty.\n", 0),
              0u);
}

TEST_F(CliTest, ListAndHelpNameEveryEffect)
{
    const CRun list = Run("list");
    EXPECT_EQ(list.nStatus, 0);
    // The number and the identifier in this line are both accepted by --effect, as is the
    // displayed name.
    EXPECT_NE(list.strOut.find("4   wavefold    波形の折返し        ゲイン / トーン\n"), std::string::npos)
        << list.strOut;
    EXPECT_NE(list.strOut.find("11  noisecut    ノイズカット        ゲートレベル\n"), std::string::npos);
    // The output is fifteen lines in all, so an added heading or a dropped effect fails even
    // though only two lines are compared by text.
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
    // The option works after a command and even after a complete set of render arguments. in.wav
    // does not exist in this test, so status 0 also shows that nothing was opened.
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
        // rfind with position 0 can only match at the start, which makes it a test for a prefix.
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
        std::string strCharset; // of a Japanese locale; empty for UTF-8
    };
    // A variable that is set but empty counts as unset: in the fourth case LC_ALL is skipped and
    // LC_MESSAGES decides for English. In the third LC_ALL=C wins, although LANG names Japanese.
    const Case aCases[] = {
        {"LC_ALL=ja_JP.UTF-8", true, ""},
        {"LC_ALL=ja_JP.UTF-8 LANG=C", true, ""},
        {"LC_ALL=C LANG=ja_JP.UTF-8", false, ""},
        {"LC_ALL= LC_MESSAGES=en_GB.UTF-8 LANG=ja_JP.UTF-8", false, ""},
        {"LC_MESSAGES=ja_JP.eucJP LANG=C", true, "EUC-JP"},
        {"LANG=ja_JP.SJIS", true, "SHIFT_JIS"},
        {"LANG=ja_JP.utf8", true, ""},
        {"LANG=ja", true, ""},
        // A character set that holds no Japanese: English.
        {"LANG=ja_JP.ISO-8859-1", false, ""},
        {"LANG=de_DE.UTF-8", false, ""},
        {"LANG=xx_YY.not-installed", false, ""},
        {"", false, ""},
    };
    // Run defaults to a Japanese UTF-8 locale, so this is the text that the other Japanese cases
    // must reproduce in their own character sets.
    const std::string strUtf8Help = Run("--help").strOut;
    for (const Case& c : aCases) {
        // Converts an expected text to the case's character set; for the cases in English it
        // returns the text unchanged.
        const auto text = [&](const std::string& strUtf8) { return Encoded(strUtf8, c.strCharset); };
        const CRun help = Run("--help", c.strEnv);
        EXPECT_EQ(help.nStatus, 0);
        EXPECT_EQ(help.strOut.rfind(c.bJapanese ? text("Kilnmoor のコマンドライン版") : "kilnmoor-cli renders", 0), 0u)
            << c.strEnv;
        if (c.bJapanese) {
            // Comparing the entire help catches a character lost in conversion anywhere, not just
            // in its first line.
            EXPECT_EQ(help.strOut, text(strUtf8Help)) << c.strEnv;
        }
        // The fixed text stays; English adds its own line after it. The file
        // name is written as it is.
        const CRun failed = Run("render text.wav out.wav --effect wavefold", c.strEnv);
        // The Japanese sentence is expected in English locales too, as UTF-8. Only the words
        // around it depend on the language.
        const std::string strFixed = "error 1002: " + text("このﾌｧｲﾙに波形ﾃﾞｰﾀはありません。") + "\n";
        EXPECT_EQ(failed.strErr, strFixed + (c.bJapanese ? "" : "This file holds no waveform data.\n")
                                     + "text.wav: not a RIFF file of form WAVE\n")
            << c.strEnv;
        const CRun usage = Run("render", c.strEnv);
        EXPECT_EQ(usage.strErr.rfind(c.bJapanese ? "kilnmoor-cli: " + text("--effect で") : "kilnmoor-cli: choose", 0), 0u)
            << c.strEnv;
        // What list shows is a name --effect takes.
        if (c.bJapanese) {
            // The effect name is passed in the locale's own bytes. Getting the same complaint
            // about text.wav proves that the name was understood, since an unknown effect would
            // have been a usage error instead.
            EXPECT_EQ(Run("render text.wav out.wav --effect " + Quoted(text("ノイズカット")), c.strEnv).strErr, failed.strErr)
                << c.strEnv;
        }
    }
}

TEST_F(CliTest, SlidersTheEffectDoesNotReadAreWarnedOfAndTheRenderGoesOn)
{
    WriteFile(m_dir / "in.wav", PcmWav({100, -200, 300, -400}));
    struct Case {
        std::string strOptions;
        std::vector<std::string> warnings;
    };
    // Unread sliders are told for each stage of a chain, and --quiet does not silence the
    // warnings. The third case has none, as overdrive reads both sliders it is given.
    const Case aCases[] = {
        {"--effect lowpass --p1 30", {"lowpass does not read --p1"}},
        {"--effect noisecut --p2 40 --p3 0 --quiet", {"noisecut does not read --p2", "noisecut does not read --p3"}},
        {"--effect overdrive --p1 50 --p2 50", {}},
        {"--effect overdrive --p3 1 --effect lowpass", {"overdrive does not read --p3"}},
    };
    for (const Case& c : aCases) {
        const CRun run = Run("render in.wav out.wav " + c.strOptions, "LANG=C");
        EXPECT_EQ(run.nStatus, 0) << c.strOptions;
        std::string strExpected;
        for (const std::string& strWarning : c.warnings)
            strExpected += "kilnmoor-cli: warning: " + strWarning + "; the render goes on without it.\n";
        // An exact comparison, so a missing, repeated or reordered warning fails, as does any
        // other message on standard error.
        EXPECT_EQ(run.strErr, strExpected) << c.strOptions;
        EXPECT_TRUE(std::filesystem::exists(Out()));
    }
}

TEST_F(CliTest, VerboseTellsTheEffectsSlidersSourceAndTime)
{
    // 44100 samples in two channels are 22050 frames, which at 22050 Hz last the 1.000 s expected
    // below.
    WriteFile(m_dir / "in.wav", PcmWav(std::vector<int32_t>(44100, 5), 2, 16, 22050));
    // The --mix stands after the second --effect and so belongs to lowpass; the first effect must
    // still report 100. The odd spelling of the first name must be told as its identifier.
    const CRun run = Run("render in.wav out.wav --effect OverDrive --p1 60 -v --effect lowpass --mix 40", "LANG=C");
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    // The lines are searched for one by one because the time differs from run to run and cannot be
    // compared.
    for (const char* pszLine :
         {"in.wav -> out.wav\n", "  effect 1: overdrive (OverDrive)\n", "    --p1 60 -> 10.00 (Drive)\n",
          "    --p2 100 -> 16.00 (Tone)\n", "    --p3 100 -> 16.00 (not read)\n", "    --mix 100\n",
          "  effect 2: lowpass (Low-pass filter)\n", "    --mix 40\n",
          "  source: 16-bit 2 channels 22050 Hz, 1.000 s\n", "  time: "})
        EXPECT_NE(run.strErr.find(pszLine), std::string::npos) << pszLine << "\n" << run.strErr;
}

TEST_F(CliTest, AFileInAnotherFormatIsNamedWithTheCommandThatConvertsIt)
{
    // Builds a WAV file with a chosen format tag and sample size. Its data is just 64 bytes, since
    // the header alone must get it refused.
    const auto wave = [](uint16_t nTag, uint16_t nBits, const std::string& strForm = "RIFF") {
        Bytes file = RiffWave({Chunk("fmt ", FormatBlock(2, 44100, nBits, nTag)), Chunk("data", Bytes(64))});
        // Overwrites the first four bytes, so RF64 and RIFX files differ from a plain one only in
        // that word.
        std::copy(strForm.begin(), strForm.end(), file.begin());
        return file;
    };
    Bytes aiff = {'F', 'O', 'R', 'M', 0, 0, 0, 40, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M'};
    // Pads the start with zeros to 60 bytes; recognising the kind of file must not need valid
    // chunks after it.
    aiff.resize(60);
    struct Case {
        std::string strName;
        Bytes file;
        uint32_t nId;
        std::string strFormat;
    };
    // Error 1002 is for files that are not RIFF WAVE at all, 1004 for WAVE files whose samples are
    // unsupported. MP3 appears with and without a leading ID3 tag, and an unlisted format tag is
    // reported by its number.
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
        {"j.wav", wave(2, 4), 1004, "a compressed WAV file (MS ADPCM)"},
        {"k.wav", wave(6, 8), 1004, "a compressed WAV file (A-law)"},
        {"l.wav", wave(7, 8), 1004, "a compressed WAV file (mu-law)"},
        {"m.wav", wave(0x11, 4), 1004, "a compressed WAV file (IMA ADPCM)"},
        {"n.wav", wave(0x55, 0), 1004, "a compressed WAV file (MP3)"},
        {"o.wav", wave(0x1234, 16), 1004, "a compressed WAV file (format tag 0x1234)"},
        {"p.wav", wave(1, 12), 1004, "a 12-bit WAV file"},
    };
    for (const Case& c : aCases) {
        WriteFile(m_dir / c.strName, c.file);
        const CRun run = Run("render " + Quoted(c.strName) + " out.wav --effect fuzz", "LANG=C");
        EXPECT_EQ(run.nStatus, 1) << c.strName;
        EXPECT_EQ(run.strErr.rfind("error " + std::to_string(c.nId) + ":", 0), 0u) << run.strErr;
        // The suggested command is meant to be pasted into a shell, so the name with a space has
        // to come quoted and the plain names bare.
        const std::string strHint = "this is " + c.strFormat + ": ffmpeg -i "
            + (c.strName == "my song.wav" ? "'my song.wav'" : c.strName) + " -c:a pcm_s16le OUT.wav\n";
        // Compares the end of the output with the hint. The min keeps the start position from
        // wrapping below zero: for output shorter than the hint it becomes 0, and the comparison
        // fails instead of substr throwing.
        EXPECT_EQ(run.strErr.substr(run.strErr.size() - std::min(run.strErr.size(), strHint.size())), strHint)
            << run.strErr;
    }
    // Through standard input too; a plain mistake gets no hint.
    EXPECT_NE(Run("render - out.wav --effect fuzz < a.flac", "LANG=C").strErr.find("this is a FLAC file: ffmpeg -i - "),
              std::string::npos);
    WriteFile(m_dir / "text.wav", Bytes(100, 'a'));
    // A file of no known format has nothing to convert from, so it must not be given a command.
    EXPECT_EQ(Run("render text.wav out.wav --effect fuzz", "LANG=C").strErr.find("this is"), std::string::npos);
    EXPECT_NE(Run("render a.flac out.wav --effect fuzz").strErr.find("FLAC ファイルです。変換するには: ffmpeg -i a.flac"),
              std::string::npos);
    // None of the failed renders above may have left a destination behind.
    EXPECT_FALSE(std::filesystem::exists(Out()));
}

TEST_F(CliTest, AnInconsistentHeaderIsKeptAndWarnedOf)
{
    // The output's format block is the source's, as it stands: a block align
    // or byte rate that does not match is warned of, naming the field.
    std::vector<int32_t> samples(200, 1000);
    struct Case {
        size_t nOffset; // in the format block
        uint32_t nValue;
        std::string strWarning;
    };
    // With two channels of 16 bits a frame is 2 * 2 = 4 bytes, and 44100 frames a second make
    // 176400. Each case breaks one field and leaves the other right.
    const Case aCases[] = {
        {12, 3, "the header's block align is 3 where its channels, bits and rate make 4"},
        {8, 1000, "the header's byte rate is 1000 where its channels, bits and rate make 176400"},
    };
    for (const Case& c : aCases) {
        Bytes format = FormatBlock(2, 44100, 16);
        // Writes the value with the lowest byte first, as WAV stores numbers: two bytes for the
        // block align at offset 12, four for the byte rate at offset 8. 1000 becomes E8 03 00 00.
        for (size_t i = 0; i < (c.nOffset == 12 ? 2u : 4u); ++i)
            format[c.nOffset + i] = static_cast<uint8_t>(c.nValue >> (8 * i));
        WriteFile(m_dir / "in.wav", RiffWave({Chunk("fmt ", format), Chunk("data", SampleBytes(samples, 16))}));
        const CRun run = Run("render in.wav out.wav --effect wavefold", "LANG=C");
        EXPECT_EQ(run.nStatus, 0);
        EXPECT_EQ(run.strErr, "kilnmoor-cli: warning: in.wav: " + c.strWarning
                                  + "; the output's header is the same, and other programs may refuse it.\n");
        // wavefold at its starting levels changes no sample, so equal files mean that the odd
        // header field was copied and not corrected.
        EXPECT_EQ(ReadFile(Out()), ReadFile(m_dir / "in.wav"));
        EXPECT_NE(Run("render in.wav out.wav --effect wavefold").strErr.find("警告: in.wav: ヘッダーの"), std::string::npos);
    }
    WriteFile(m_dir / "in.wav", PcmWav(samples, 2));
    // The same samples under a consistent header must give no warning at all.
    EXPECT_EQ(Run("render in.wav out.wav --effect wavefold", "LANG=C").strErr, "");

    // The path rule's own text is kept; the English line says what it means.
    const CRun tooLong = Run("render in.wav " + std::string(128, 'a') + " --effect wavefold", "LANG=C");
    EXPECT_EQ(tooLong.nStatus, 1);
    EXPECT_NE(tooLong.strErr.find("（半角127文字以上のﾌｧｲﾙ名には対応していません。通常はパス名を省略する事で解決します。）\n"
                                  "The file name is too long (names longer than 127 bytes are not supported; "
                                  "leaving out the folder usually solves it).\n"),
              std::string::npos)
        << tooLong.strErr;
}

TEST_F(CliTest, ASourceIsNeverItsOwnDestinationByAnyName)
{
    const Bytes source = PcmWav({1, 2, 3, 4, 5, 6}, 2);
    WriteFile(m_dir / "in.wav", source);
    std::filesystem::create_directory(m_dir / "sub");
    // One link points at the source directly, link2.wav reaches it through another link, and the
    // hard link is a second name for the same file with no link to follow. Comparing path strings
    // would miss all three.
    std::filesystem::create_symlink(m_dir / "in.wav", m_dir / "link.wav");
    std::filesystem::create_symlink("link.wav", m_dir / "link2.wav");
    std::filesystem::create_hard_link(m_dir / "in.wav", m_dir / "sub" / "hard.wav");
    // The first four are the same path spelled differently, the last three the links.
    const std::string aDests[] = {"in.wav", "./in.wav", "sub/../in.wav", In(), "link.wav", "link2.wav", "sub/hard.wav"};
    for (const std::string& strDest : aDests) {
        for (const char* pszEnv : {"LC_ALL=ja_JP.UTF-8", "LANG=C"}) {
            // fuzz at 100 would change the samples, so a write that slipped through would show in
            // the comparison with the source at the end.
            const CRun run = Run("render in.wav " + Quoted(strDest) + " --effect fuzz --p1 100", pszEnv);
            EXPECT_EQ(run.nStatus, 1) << strDest;
            EXPECT_EQ(run.strErr, std::string("error 1008: m(__)m:入力ファイルの上書きには対応していません。\n")
                                      + (std::string(pszEnv) == "LANG=C" ? "Writing over the source file is not supported.\n" : "")
                                      + strDest + ": the same file as in.wav\n");
        }
        // The link as the source and the file as the destination too.
        EXPECT_EQ(Run("render " + Quoted(strDest) + " in.wav --effect fuzz").nStatus, 1) << strDest;
    }
    // Standard input and output are the files they are: read from the
    // source, or written into it in place or at its end.
    struct Case {
        const char* pszArgs;
        const char* pszDetail;
    };
    // In these cases the shell opens the file before the program starts. The form 1<>in.wav opens
    // it without emptying it, where a plain > would have destroyed the source before the program
    // could refuse.
    const Case aStandard[] = {
        {"render - in.wav --effect wavefold < in.wav", "in.wav: the same file as stdin"},
        {"render - sub/hard.wav --effect fuzz < in.wav", "sub/hard.wav: the same file as stdin"},
        {"render in.wav - --effect fuzz 1<>in.wav", "stdout: the same file as in.wav"},
        {"render in.wav - --effect fuzz >> in.wav", "stdout: the same file as in.wav"},
        {"render - - --effect fuzz < in.wav >> link.wav", "stdout: the same file as stdin"},
    };
    for (const Case& c : aStandard) {
        const CRun run = Run(c.pszArgs, "LANG=C");
        EXPECT_EQ(run.nStatus, 1) << c.pszArgs;
        EXPECT_EQ(run.strErr, std::string("error 1008: m(__)m:入力ファイルの上書きには対応していません。\n"
                                          "Writing over the source file is not supported.\n")
                                  + c.pszDetail + "\n")
            << c.pszArgs;
        // Checked after every case, since an append or a write in place would leave the name as it
        // was and change only the content.
        EXPECT_EQ(ReadFile(m_dir / "in.wav"), source) << c.pszArgs;
    }
    EXPECT_EQ(ReadFile(m_dir / "in.wav"), source);
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "link.wav"));
    // Counts the entries to show that no temporary file stayed in the folder. The hard link lies
    // inside sub and is not counted on its own.
    size_t nEntries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        ++nEntries;
    EXPECT_EQ(nEntries, 4u); // in.wav, sub, link.wav, link2.wav
}

TEST_F(CliTest, ABatchNeverWritesOverAnotherOfItsSources)
{
    // An output name that is a link, or a hard link, to another source of
    // the batch: that job is refused before any job starts, whatever order
    // the jobs run in.
    std::filesystem::create_directories(m_dir / "src");
    const Bytes a = PcmWav({1, 2, 3, 4}, 2);
    const Bytes b = PcmWav({5, 6, 7, 8}, 2);
    // Both kinds of link are tried with one job and with two. The symbolic link's target is
    // relative to the folder the link is in, hence the leading "..".
    for (const bool bHardLink : {false, true}) {
        for (const char* pszJobs : {"-j 1", "-j 2"}) {
            // The previous round left its link and a finished b.wav here. Removing a link does not
            // touch the file it names, and the sources are written anew in any case.
            std::filesystem::remove_all(m_dir / "out");
            std::filesystem::create_directories(m_dir / "out");
            WriteFile(m_dir / "src" / "a.wav", a);
            WriteFile(m_dir / "src" / "b.wav", b);
            if (bHardLink)
                std::filesystem::create_hard_link(m_dir / "src" / "b.wav", m_dir / "out" / "a.wav");
            else
                std::filesystem::create_symlink("../src/b.wav", m_dir / "out" / "a.wav");
            const CRun run = Run(std::string("render --out-dir out ") + pszJobs + " --effect lofi src/a.wav src/b.wav",
                                 "LANG=C");
            // One refused job makes the whole batch exit with 1, although the other is rendered.
            EXPECT_EQ(run.nStatus, 1) << pszJobs;
            EXPECT_NE(run.strOut.find("failed  src/a.wav -> out/a.wav (error 1008)\n"), std::string::npos) << run.strOut;
            EXPECT_NE(run.strOut.find("ok      src/b.wav -> out/b.wav\n"), std::string::npos) << run.strOut;
            EXPECT_NE(run.strErr.find("error 1008: m(__)m:入力ファイルの上書きには対応していません。\n"
                                      "Writing over the source file is not supported.\n"
                                      "out/a.wav: the same file as src/b.wav\n"),
                      std::string::npos)
                << run.strErr;
            EXPECT_EQ(ReadFile(m_dir / "src" / "a.wav"), a);
            // If a.wav had been written through its output name, this source would now hold the
            // wrong sound.
            EXPECT_EQ(ReadFile(m_dir / "src" / "b.wav"), b) << bHardLink << " " << pszJobs;
        }
    }
}

TEST_F(CliTest, ClosedStandardStreamsTakeNoFileOfTheRenders)
{
    // Started with standard output and error closed, a batch of two: one
    // render has its files open, waiting for the rest of its source from a
    // pipe, when the other fails and tells why.
    const Bytes wave = PcmWav(Noise(100000, 3), 2);
    // The split lets the shell script hold the first render halfway: it has a header and part of
    // the samples, but no end of input.
    WriteFile(m_dir / "head.bin", Bytes(wave.begin(), wave.begin() + 50000));
    WriteFile(m_dir / "rest.bin", Bytes(wave.begin() + 50000, wave.end()));
    WriteFile(m_dir / "broken.bin", Bytes(80, 'x'));
    WriteFile(m_dir / "in.wav", wave);
    std::filesystem::create_directories(m_dir / "src");
    std::filesystem::create_directories(m_dir / "out");
    // Without a writer these pipes block whoever opens them, which gives the script control over
    // when each job goes on.
    for (const char* pszName : {"src/a.wav", "src/b.wav"})
        ASSERT_EQ(mkfifo((m_dir / pszName).c_str(), 0600), 0);
    // A closed descriptor 1 or 2 is the lowest free number, so a file opened next could get it and
    // messages would land in the sound. The script opens a.wav's pipe, waits for an entry in out,
    // feeds b.wav the broken bytes, and only then sends the rest. ls -A is needed because a
    // temporary file may be hidden; wait returns the batch's own status.
    const CRun run = RunShell("\"$CLI\" render --out-dir out -j 2 --effect lofi --p1 60 src/a.wav src/b.wav >&- 2>&- &"
                              " exec 3> src/a.wav && cat head.bin >&3 &&"
                              " while [ -z \"$(ls -A out)\" ]; do sleep 0.01; done &&"
                              " cat broken.bin > src/b.wav && sleep 0.2 && cat rest.bin >&3 && exec 3>&- && wait $!",
                              m_dir.Path());
    // The broken source fails, which is what makes the program write its message while the other
    // output is open.
    EXPECT_EQ(run.nStatus, 1);
    ASSERT_EQ(Run("render in.wav alone.wav --effect lofi --p1 60").nStatus, 0);
    // Any text written into the output would break this comparison with a render made on its own.
    EXPECT_EQ(ReadFile(m_dir / "out" / "a.wav"), ReadFile(m_dir / "alone.wav"));
    // Standard input closed: a render from a file reads that file.
    ASSERT_EQ(Run("render in.wav again.wav --effect lofi --p1 60 <&-").nStatus, 0);
    // With standard input closed, the source itself may be opened as descriptor 0 and must still
    // be read as an ordinary file.
    EXPECT_EQ(ReadFile(m_dir / "again.wav"), ReadFile(m_dir / "alone.wav"));
}

TEST_F(CliTest, ATerminalIsNoPlaceForTheSound)
{
    // As gzip does: the keyboard is no source, the screen no destination.
    const int nMaster = posix_openpt(O_RDWR | O_NOCTTY);
    // The terminal side cannot be opened until both calls have succeeded on the master. A system
    // without pseudo-terminals skips the test.
    if (nMaster < 0 || grantpt(nMaster) != 0 || unlockpt(nMaster) != 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    // Copied into a string at once, as ptsname returns a buffer that its next call may overwrite.
    const std::string strTerminal = ptsname(nMaster);
    WriteFile(m_dir / "in.wav", PcmWav({1, 2, 3, 4}, 2));
    struct Case {
        std::string strArgs;
        std::string strMessage;
    };
    const Case aCases[] = {
        {"render - out.wav --effect fuzz < " + strTerminal, "kilnmoor-cli: standard input is a terminal"},
        {"render in.wav - --effect fuzz > " + strTerminal, "kilnmoor-cli: standard output is a terminal"},
    };
    for (const Case& c : aCases) {
        // The time limit ends a render that waits for the keyboard.
        const CRun run = RunShell("LANG=C timeout 20 \"$CLI\" " + c.strArgs, m_dir.Path());
        // A refusal is a usage error with status 2. timeout would return 124 for a program that
        // sat waiting for input, so a hang fails here as well.
        EXPECT_EQ(run.nStatus, 2) << c.strArgs;
        EXPECT_EQ(run.strErr.rfind(c.strMessage, 0), 0u) << run.strErr;
        EXPECT_NE(run.strErr.find("usage: kilnmoor-cli render"), std::string::npos) << run.strErr;
    }
    EXPECT_FALSE(std::filesystem::exists(Out()));
    // Nothing reached the terminal.
    fcntl(nMaster, F_SETFL, O_NONBLOCK);
    // The master no longer blocks, so with nothing to read the call returns -1 at once; a positive
    // count would be sound data sent to the screen.
    char aByte[1];
    EXPECT_LE(read(nMaster, aByte, 1), 0);
    // A terminal for the messages is where they belong.
    EXPECT_EQ(Run("render in.wav out.wav --effect fuzz 2> " + strTerminal).nStatus, 0);
    // Kept open until after the last render, which writes its messages to this terminal.
    close(nMaster);
}

TEST_F(CliTest, NamesWithControlCharactersAreQuotedAsLsQuotesThem)
{
    // A line feed would split a result line, an escape sequence would reach
    // the terminal.
    std::filesystem::create_directories(m_dir / "out");
    const std::string strFeed = "new\nline.wav";
    const std::string strEscape = "red\033[31m.wav";
    WriteFile(m_dir / strFeed, PcmWav({1, 2, 3, 4}, 2));
    // Not a RIFF file, hence error 1002 for this one, while the name with a tab is never created
    // and gives 1000. Quoting is thus tried on a good, a broken and a missing file.
    WriteFile(m_dir / strEscape, Bytes(80, 'x'));
    // With one job the results come in the order of the arguments, so the whole output can be
    // compared.
    const CRun run = Run("render --out-dir out -j 1 --effect fuzz " + Quoted(strFeed) + " " + Quoted(strEscape)
                             + " " + Quoted("gone\t.wav"),
                         "LANG=C");
    EXPECT_EQ(run.nStatus, 1);
    // Ordinary stretches are put in single quotes and each control character in a $'...' piece,
    // which a shell can read back as the original name. The escape character is written in octal
    // as \033.
    EXPECT_EQ(run.strOut, "ok      'new'$'\\n''line.wav' -> 'out/new'$'\\n''line.wav'\n"
                          "failed  'red'$'\\033''[31m.wav' -> 'out/red'$'\\033''[31m.wav' (error 1002)\n"
                          "failed  'gone'$'\\t''.wav' -> 'out/gone'$'\\t''.wav' (error 1000)\n");
    EXPECT_NE(run.strErr.find("'red'$'\\033''[31m.wav': not a RIFF file of form WAVE\n"), std::string::npos)
        << run.strErr;
    EXPECT_NE(run.strErr.find("'gone'$'\\t''.wav': No such file or directory\n"), std::string::npos) << run.strErr;
    // The raw escape byte must not appear anywhere in the messages, whatever form the quoting
    // takes.
    EXPECT_EQ(run.strErr.find('\033'), std::string::npos) << run.strErr;
    // Quoting is for display only: the file on disk keeps the line feed in its name.
    EXPECT_TRUE(std::filesystem::exists(m_dir / "out" / strFeed));
}

TEST_F(CliTest, DevStdoutStaysALinkAndTheRedirectedFileGetsTheRender)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "writing through /dev/stdout as root is the case that could replace the link";
    std::vector<int32_t> samples;
    for (int i = 0; i < 50000; ++i)
        samples.push_back((i * 131) % 30000 - 15000);
    WriteFile(m_dir / "in.wav", PcmWav(samples, 2));
    // The reference is a render to an ordinary file name with the same settings.
    ASSERT_EQ(Run("render in.wav plain.wav --effect overdrive --p1 70").nStatus, 0);
    for (const char* pszDest : {"/dev/stdout", "-"}) {
        const CRun run = Run(std::string("render in.wav ") + pszDest + " --effect overdrive --p1 70 > out.wav");
        EXPECT_EQ(run.nStatus, 0) << pszDest << run.strErr;
        // /dev/stdout is a link that root could replace. A render that renamed a finished file
        // over its destination would do so and leave out.wav empty.
        EXPECT_TRUE(std::filesystem::is_symlink("/dev/stdout"));
        EXPECT_EQ(ReadFile(Out()), ReadFile(m_dir / "plain.wav")) << pszDest;
    }
}

TEST_F(CliTest, AChainEqualsRenderingEachEffectIntoAFileAndMixKeepsTheEnds)
{
    std::vector<int32_t> samples;
    // The factor scatters the values over -30000 to 30000; the largest product, about 317 million,
    // still fits an int.
    for (int i = 0; i < 40000; ++i)
        samples.push_back((i * 7919) % 60001 - 30000);
    // Going through a file rounds the samples to its depth between the effects. At 8 bits that
    // rounding is coarse, so a chain that skipped it would differ from the two separate renders.
    for (const uint16_t nBits : {uint16_t{16}, uint16_t{8}}) {
        WriteFile(m_dir / "in.wav", PcmWav(samples, 2, nBits));
        ASSERT_EQ(Run("render in.wav mid.wav --effect lofi --p2 30").nStatus, 0);
        ASSERT_EQ(Run("render mid.wav two.wav --effect chorus --p1 50").nStatus, 0);
        ASSERT_EQ(Run("render mid.wav three.wav --effect fuzz --p1 100 --p2 20").nStatus, 0);
        ASSERT_EQ(Run("render in.wav chain.wav --effect lofi --p2 30 --effect chorus --p1 50").nStatus, 0);
        EXPECT_EQ(ReadFile(m_dir / "chain.wav"), ReadFile(m_dir / "two.wav")) << nBits;
        // The sliders are given in the other order than in the separate render; their order within
        // one effect must not matter.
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
    // The delays are in frames and differ by effect.
    for (const Case& c : {Case{"overdrive", 255}, Case{"chorus", 0}, Case{"deesser", 2499}}) {
        ASSERT_EQ(Run("render in.wav plain.wav --effect " + c.strEffect).nStatus, 0);
        ASSERT_EQ(Run("render in.wav full.wav --effect " + c.strEffect + " --mix 100").nStatus, 0);
        EXPECT_EQ(ReadFile(m_dir / "full.wav"), ReadFile(m_dir / "plain.wav"));
        // A --mix standing before the first --effect belongs to that effect.
        ASSERT_EQ(Run("render in.wav dry.wav --mix 0 --effect " + c.strEffect).nStatus, 0);
        // Two channels make each frame two samples: 255 frames become 510 zeros in front.
        std::vector<int32_t> delayed(c.nDelayFrames * 2, 0);
        // As many samples are dropped from the end as zeros were added, because the output keeps
        // the length of the source.
        delayed.insert(delayed.end(), samples.begin(), samples.end() - static_cast<std::ptrdiff_t>(c.nDelayFrames * 2));
        EXPECT_EQ(SamplesOf(ReadFile(m_dir / "dry.wav")), delayed) << c.strEffect;
    }
}

TEST_F(CliTest, ABatchRendersEveryFileAsAloneAndReportsALineEach)
{
    std::filesystem::create_directories(m_dir / "src");
    std::filesystem::create_directories(m_dir / "out");
    std::vector<std::string> names;
    for (int nFile = 0; nFile < 6; ++nFile) {
        std::vector<int32_t> samples;
        // Each file has its own length and its own pattern, and mono and stereo alternate, so
        // results swapped between jobs cannot compare equal.
        for (int i = 0; i < 30000 + nFile * 1000; ++i)
            samples.push_back((i * (31 + nFile)) % 40000 - 20000);
        names.push_back("s" + std::to_string(nFile) + ".wav");
        WriteFile(m_dir / "src" / names.back(), PcmWav(samples, static_cast<uint16_t>(1 + nFile % 2)));
    }
    WriteFile(m_dir / "src" / "broken.wav", Bytes(80, 'x'));
    std::string strSources;
    for (const std::string& strName : names)
        strSources += " src/" + strName;
    // Two stages with a mix, and placed after the sources on the batch's command line.
    const std::string strEffect = " --effect wow --p1 80 --p2 20 --effect compressor --p1 60 --mix 70";
    std::vector<Bytes> alone;
    // Renders each source by itself first; these bytes are what every batch below must reproduce.
    for (const std::string& strName : names) {
        EXPECT_EQ(Run("render src/" + strName + " alone.wav" + strEffect).nStatus, 0);
        alone.push_back(ReadFile(m_dir / "alone.wav"));
    }

    // Covers the spellings of the option, one job, more jobs than files at the upper limit of 64,
    // and the default when it is left out.
    for (const char* pszJobs : {"-j 1", "-j 3", "-j3", "--jobs=64", ""}) {
        // Emptied for each round, or files from the previous one could pass for this round's
        // results.
        std::filesystem::remove_all(m_dir / "out");
        std::filesystem::create_directories(m_dir / "out");
        const CRun run = Run(std::string("render ") + pszJobs + " --out-dir out" + strSources
                                 + " src/broken.wav src/missing.wav" + strEffect + " --quiet",
                             "LANG=C");
        EXPECT_EQ(run.nStatus, 1) << pszJobs;
        // Searched for line by line, since jobs that run side by side may finish in any order.
        for (const std::string& strName : names)
            EXPECT_NE(run.strOut.find("ok      src/" + strName + " -> out/" + strName + "\n"), std::string::npos)
                << pszJobs << "\n" << run.strOut;
        EXPECT_NE(run.strOut.find("failed  src/broken.wav -> out/broken.wav (error 1002)\n"), std::string::npos);
        EXPECT_NE(run.strOut.find("failed  src/missing.wav -> out/missing.wav (error 1000)\n"), std::string::npos);
        // Six successes and two failures make eight lines. They are printed even with --quiet.
        EXPECT_EQ(std::count(run.strOut.begin(), run.strOut.end(), '\n'), 8);
        EXPECT_NE(run.strErr.find("error 1002: このﾌｧｲﾙに波形ﾃﾞｰﾀはありません。\nThis file holds no waveform data.\n"
                                  "src/broken.wav: not a RIFF file of form WAVE\n"),
                  std::string::npos)
            << run.strErr;
        for (size_t nFile = 0; nFile < names.size(); ++nFile)
            EXPECT_EQ(ReadFile(m_dir / "out" / names[nFile]), alone[nFile]) << names[nFile] << " " << pszJobs;
        // A failed job must not leave an empty or partial file under its output name.
        EXPECT_FALSE(std::filesystem::exists(m_dir / "out" / "broken.wav"));
    }
    // A batch of good files succeeds; one whose folder is the source's own
    // refuses that file alone.
    EXPECT_EQ(Run("render --out-dir out" + strSources + " --effect fuzz").nStatus, 0);
    // src/s0.wav would be written onto itself and is refused. out/s1.wav, left by the batch just
    // before, goes to src/s1.wav, which already exists but is no source of this batch, so it may
    // be replaced.
    const CRun own = Run("render --out-dir src src/s0.wav out/s1.wav --effect fuzz", "LANG=C");
    EXPECT_EQ(own.nStatus, 1);
    EXPECT_NE(own.strOut.find("failed  src/s0.wav -> src/s0.wav (error 1008)\n"), std::string::npos) << own.strOut;
    EXPECT_NE(own.strOut.find("ok      out/s1.wav -> src/s1.wav\n"), std::string::npos) << own.strOut;
}
