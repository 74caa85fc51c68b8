// kilnmoor-cli's presets: chosen by name or line, overridden slider by
// slider, listed, checked by digest, and the user's own from a file.

#include "catalogue/Presets.h"
#include "tests/support/CliRunner.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kilnmoor::test;

namespace {

class CliPresetsTest : public ::testing::Test {
protected:
    CliPresetsTest()
    {
        std::vector<int32_t> samples;
        for (int i = 0; i < 6000; ++i)
            samples.push_back((i / 300) % 4 == 0 ? (i % 7) * 3 : (i * 53) % 9000 - 4500);
        WriteFile(m_dir / "in.wav", PcmWav(samples, 2, 16, 22050));
    }

    // kilnmoor-cli in English, with a home and configuration folder of the
    // test's own unless strEnv says otherwise.
    CCliRun Run(const std::string& strArgs, const std::string& strEnv = "")
    {
        return RunShell("unset LC_ALL LC_MESSAGES; export LANG=C.UTF-8 HOME=" + Quoted(m_dir.Path().string())
                            + " XDG_CONFIG_HOME=" + Quoted((m_dir / "config").string()) + "; " + strEnv
                            + " \"$CLI\" " + strArgs,
                        m_dir.Path());
    }

    void WriteText(const std::string& strName, const std::string& strText)
    {
        std::filesystem::create_directories((m_dir / strName).parent_path());
        WriteFile(m_dir / strName, Bytes(strText.begin(), strText.end()));
    }

    CTempDir m_dir;
};

std::string Levels(const std::array<int32_t, SLIDER_COUNT>& aLevels)
{
    return " --p1 " + std::to_string(aLevels[0]) + " --p2 " + std::to_string(aLevels[1]) + " --p3 "
        + std::to_string(aLevels[2]);
}

} // namespace

TEST_F(CliPresetsTest, APresetByEitherNameRendersItsLevelsAndCheckGivesItsDigest)
{
    const CCliRun check = Run("presets --check in.wav");
    ASSERT_EQ(check.nStatus, 0) << check.strErr;
    const auto& catalogue = EffectCatalogue();
    size_t nChecked = 0;
    for (size_t nEffect = 0; nEffect < EFFECT_COUNT; ++nEffect) {
        for (size_t nPreset = 0; nPreset < catalogue[nEffect].presets.size(); ++nPreset) {
            const CPresetInfo& preset = catalogue[nEffect].presets[nPreset];
            const std::string strLine = PresetLineText(nEffect, preset);
            // Every preset's digest is in the check, by its line.
            const size_t nAt = check.strOut.find("  " + strLine + "\n");
            ASSERT_NE(nAt, std::string::npos) << strLine;
            ++nChecked;
            // The first of each effect rendered by name and compared byte
            // for byte with its levels, and with the check's digest.
            if (nPreset != 0)
                continue;
            std::string strUpper(preset.strEnglishName);
            for (char& ch : strUpper)
                ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
            const CCliRun run = Run("render in.wav ja.wav --preset " + Quoted(std::string(preset.strName))
                                    + " && \"$CLI\" render in.wav en.wav --preset " + Quoted(strUpper)
                                    + " && \"$CLI\" render in.wav levels.wav --quiet --effect "
                                    + catalogue[nEffect].pszId + Levels(preset.aLevels)
                                    + " 2>/dev/null && sha256sum ja.wav");
            ASSERT_EQ(run.nStatus, 0) << strLine << ": " << run.strErr;
            EXPECT_EQ(ReadFile(m_dir / "ja.wav"), ReadFile(m_dir / "levels.wav")) << strLine;
            EXPECT_EQ(ReadFile(m_dir / "en.wav"), ReadFile(m_dir / "levels.wav")) << strLine;
            EXPECT_EQ(run.strOut.substr(0, 64), check.strOut.substr(nAt - 64, 64)) << strLine;
        }
    }
    EXPECT_EQ(std::count(check.strOut.begin(), check.strOut.end(), '\n'), static_cast<long>(nChecked));
}

TEST_F(CliPresetsTest, LevelsGivenForAPresetTakeTheirPlaceWhereverTheyStand)
{
    struct Case {
        const char* pszArgs;
        const char* pszLine; // what -v tells was rendered
    };
    const Case aCases[] = {
        {"--preset kaiju", "monster 50 0 100"},
        {"--preset kaiju --p3 60", "monster 50 0 60"},
        {"--p1 10 --preset 怪獣", "monster 10 0 100"},
        {"--preset 'wow 80 20 50' --p2 35", "wow 80 35 50"},
        {"--preset WOW", "wow 0 100 100"},
        {"--preset crunch --effect chorus --p1 5", "overdrive 25 50"}, // a chain: the second stage apart
    };
    for (const Case& c : aCases) {
        const CCliRun run = Run(std::string("render in.wav out.wav -v ") + c.pszArgs);
        ASSERT_EQ(run.nStatus, 0) << c.pszArgs << ": " << run.strErr;
        EXPECT_NE(run.strErr.find(std::string("    line: ") + c.pszLine + "\n"), std::string::npos)
            << c.pszArgs << ":\n" << run.strErr;
    }
    const CCliRun chain = Run("render in.wav out.wav -v --preset crunch --effect chorus --p1 5");
    EXPECT_NE(chain.strErr.find("    line: chorus 5 100\n"), std::string::npos) << chain.strErr;

    // An unknown name, and an empty one, are mistakes that write nothing.
    for (const char* pszName : {"'radio'", "''"}) {
        std::filesystem::remove(m_dir / "out.wav");
        const CCliRun run = Run(std::string("render in.wav out.wav --preset ") + pszName);
        EXPECT_EQ(run.nStatus, 2) << pszName;
        EXPECT_NE(run.strErr.find("unknown preset"), std::string::npos) << run.strErr;
        EXPECT_FALSE(std::filesystem::exists(m_dir / "out.wav")) << pszName;
    }
}

TEST_F(CliPresetsTest, TheUsersPresetsComeFromTheirFileBeforeTheFactoryOnes)
{
    // A name of the user's own wins over a factory one of the same name.
    WriteText("config/kilnmoor/presets", "# mine\n\n  tape wobble = wow 40 60 30  \nCrunch = fuzz 90\n");
    const CCliRun run = Run("render in.wav out.wav -v --preset 'Tape Wobble'");
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_NE(run.strErr.find("line: wow 40 60 30\n"), std::string::npos) << run.strErr;
    const CCliRun own = Run("render in.wav out.wav -v --preset crunch");
    EXPECT_NE(own.strErr.find("line: fuzz 90 100\n"), std::string::npos) << own.strErr;

    const CCliRun list = Run("presets");
    ASSERT_EQ(list.nStatus, 0) << list.strErr;
    EXPECT_NE(list.strOut.find("Your presets (" + (m_dir / "config/kilnmoor/presets").string() + "):\n"),
              std::string::npos)
        << list.strOut;
    EXPECT_NE(list.strOut.find("  wow 40 60 30        tape wobble\n"), std::string::npos) << list.strOut;
    EXPECT_NE(list.strOut.find("  bandpass 90 75      Radio voice (ラジオ声)\n"), std::string::npos) << list.strOut;

    // Without XDG_CONFIG_HOME (or with one that is no absolute path), the
    // file in ~/.config; --preset-file in place of either.
    WriteText(".config/kilnmoor/presets", "home = lofi 70 20\n");
    WriteText("other.txt", "other = chorus 10 90\n");
    const CCliRun home = Run("render in.wav out.wav -v --preset home", "XDG_CONFIG_HOME=");
    EXPECT_NE(home.strErr.find("line: lofi 70 20\n"), std::string::npos) << home.strErr;
    const CCliRun other = Run("render in.wav out.wav -v --preset other --preset-file other.txt");
    EXPECT_NE(other.strErr.find("line: chorus 10 90\n"), std::string::npos) << other.strErr;
    const CCliRun notThere = Run("render in.wav out.wav -v --preset home --preset-file other.txt");
    EXPECT_EQ(notThere.nStatus, 2) << notThere.strErr;
}

TEST_F(CliPresetsTest, AFaultyPresetFileIsNamedWithItsLineAndNothingIsRendered)
{
    struct Case {
        const char* pszText;
        const char* pszMessage;
    };
    const Case aCases[] = {
        {"a = wow 1\nwow 80 20 50\n", "p.txt:2: not a line \"NAME = LINE\"."},
        {"# fine\n = wow 80\n", "p.txt:2: no name before \"=\"."},
        {"a = wah 80\n", "p.txt:1: unknown effect: 'wah'"},
        {"a = wow 80 120\n", "p.txt:1: a level is a whole number from 0 to 100: '120'"},
        {"a = wow\n\n\nb = fuzz 1 2 3 4\n", "p.txt:4: a line takes at most three levels: '4'"},
        {"Robot = monster 1\nrobot = monster 2\n", "p.txt:2: 'robot' is the name on line 1 already."},
        {"a =\n", "p.txt:1: the preset line is empty."},
    };
    for (const Case& c : aCases) {
        WriteText("p.txt", c.pszText);
        // Read wherever it is named, and whether or not the preset is its own.
        for (const char* pszArgs : {"render in.wav out.wav --preset crunch --preset-file p.txt", "presets --preset-file p.txt"}) {
            const CCliRun run = Run(pszArgs);
            EXPECT_EQ(run.nStatus, 2) << c.pszText;
            EXPECT_EQ(run.strErr, std::string("kilnmoor-cli: ") + c.pszMessage + "\n") << c.pszText;
        }
        EXPECT_FALSE(std::filesystem::exists(m_dir / "out.wav")) << c.pszText;
    }
    // A file that is not there, given or default and broken.
    const CCliRun missing = Run("presets --preset-file nothing.txt");
    EXPECT_EQ(missing.nStatus, 2);
    EXPECT_EQ(missing.strErr, "kilnmoor-cli: nothing.txt: cannot read the preset file: No such file or directory\n");
    WriteText("config/kilnmoor/presets", "broken\n");
    EXPECT_EQ(Run("render in.wav out.wav --preset crunch").nStatus, 2);
    // A render that names no preset does not read it.
    EXPECT_EQ(Run("render in.wav out.wav --effect fuzz").nStatus, 0);
}
