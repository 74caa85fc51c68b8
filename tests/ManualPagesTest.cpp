// The manual pages as man shows them: no warning from troff, and every label
// of the window readable in any locale: in Japanese with its English name
// beside it where the terminal shows Japanese, in English in the C locale.

#include "tests/support/CliRunner.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>

using namespace kilnmoor::test;

namespace {

// The page as man formats it for a terminal in strLocale, its lines joined
// and hyphenated words made whole, with what troff said on the side.
CCliRun ShowPage(const std::string& strPage, const std::string& strLocale, const CTempDir& dir)
{
    CCliRun run = RunShell("LC_ALL=" + strLocale + " MANWIDTH=80 man --warnings -l " + Quoted(strPage), dir.Path());
    run.strOut = std::regex_replace(run.strOut, std::regex("-\n *"), "");
    run.strOut = std::regex_replace(run.strOut, std::regex("\\s+"), " ");
    return run;
}

} // namespace

TEST(ManualPages, ReadWithoutWarningsAndNameEveryLabelInEnglish)
{
    if (std::system("command -v man >/dev/null") != 0)
        GTEST_SKIP() << "man is not installed (package man-db)";
    CTempDir dir;
    const std::string strProgram = KILNMOOR_SOURCE_DIR "/app/kilnmoor.1";
    const std::string strCli = KILNMOOR_SOURCE_DIR "/cli/kilnmoor-cli.1";
    std::string strPlain;    // the desktop program's page in the C locale
    std::string strJapanese; // and in UTF-8
    for (const std::string& strPage : {strProgram, strCli}) {
        for (const char* pszLocale : {"C", "C.UTF-8"}) {
            const CCliRun run = ShowPage(strPage, pszLocale, dir);
            EXPECT_EQ(run.nStatus, 0) << strPage << " in " << pszLocale;
            EXPECT_EQ(run.strErr, "") << strPage << " in " << pszLocale;
            // Nothing in the C locale needs more than ASCII.
            if (std::string(pszLocale) == "C") {
                EXPECT_TRUE(std::all_of(run.strOut.begin(), run.strOut.end(), [](char ch) { return (ch & 0x80) == 0; }))
                    << strPage;
            }
            if (strPage == strProgram)
                (std::string(pszLocale) == "C" ? strPlain : strJapanese) = run.strOut;
        }
    }

    struct Label {
        const char* pszJapanese;
        const char* pszEnglish;
    };
    const Label aLabels[] = {
        {"「ファイル...」", "File..."}, {"「効果の種類」", "Effect type"}, {"▶", "Play"},
        {"■", "Stop"},                 {"「保存...」", "Save..."},      {"「終了」", "Exit"},
    };
    for (const Label& label : aLabels) {
        EXPECT_NE(strPlain.find(std::string(" ") + label.pszEnglish), std::string::npos) << label.pszEnglish;
        EXPECT_NE(strJapanese.find(std::string(label.pszJapanese) + " (" + label.pszEnglish + ")"), std::string::npos)
            << label.pszJapanese;
    }
}
