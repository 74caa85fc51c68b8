// What `cmake --install` puts beside kilnmoor-cli for its users: the manual
// page and the bash completion, both working where they are installed.

#include "tests/support/CliRunner.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

using namespace kilnmoor::test;

// Installs the build tree under a temporary prefix and tries out the installed copies: man formats
// the page, and a new bash sources the completion for each case. A failed install or an absent
// file ends the test at once, since the later steps need them; after that, one wrong option or
// case does not hide the others.
TEST(CliInstallTest, TheManualPageAndTheCompletionAreInstalledUnderThePrefixAndWork)
{
    CTempDir prefix;
    const CCliRun install = RunShell("cmake --install " + Quoted(KILNMOOR_BINARY_DIR) + " --prefix "
                                         + Quoted(prefix.Path().string()),
                                     prefix.Path());
    ASSERT_EQ(install.nStatus, 0) << install.strOut << install.strErr;
    const auto page = prefix / "share/man/man1/kilnmoor-cli.1";
    const auto completion = prefix / "share/bash-completion/completions/kilnmoor-cli";
    ASSERT_TRUE(std::filesystem::exists(prefix / "bin/kilnmoor-cli"));
    ASSERT_TRUE(std::filesystem::exists(page));
    ASSERT_TRUE(std::filesystem::exists(completion));

    // Without man on the machine only the page's text goes unchecked; the completion cases still
    // run.
    if (std::system("command -v man >/dev/null") == 0) {
        const CCliRun man = RunShell("MANWIDTH=80 man --warnings -l " + Quoted(page.string()), prefix.Path());
        EXPECT_EQ(man.nStatus, 0);
        // With --warnings, man reports formatting problems on stderr even when it exits with 0.
        EXPECT_EQ(man.strErr, "");
        for (const char* pszOption : {"--effect", "--mix", "--out-dir", "--quiet", "--version", "LC_MESSAGES"})
            EXPECT_NE(man.strOut.find(pszOption), std::string::npos) << pszOption;
    }

    // The words bash offers after what has been typed.
    WriteFile(prefix / "take1.wav", {});
    // A file that exists but must not be offered: "render no" expects nothing.
    WriteFile(prefix / "notes.txt", {});
    struct Case {
        std::string strWords; // the last one is being completed
        std::string strOffered;
    };
    const Case aCases[] = {
        {"re", "render"},
        {"render in.wav out.wav --effect over", "overdrive"},
        {"render in.wav out.wav --effect d", "distortion deesser"},
        {"render --mi", "--mix"},
        {"render --p2 10", "100"},
        {"render ta", "take1.wav"},
        {"render no", ""},
    };
    for (const Case& c : aCases) {
        // Sets by hand what bash sets on Tab. strWords stays unquoted so that bash splits it:
        // "render ta" makes three words with the program, and COMP_CWORD is 2, the index of "ta".
        const std::string strScript = "shopt -s extglob; source " + Quoted(completion.string())
            + "; COMP_WORDS=(" + Quoted((prefix / "bin/kilnmoor-cli").string()) + " " + c.strWords
            + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kilnmoor_cli; echo \"${COMPREPLY[*]}\"";
        const CCliRun run = RunShell("bash -c " + Quoted(strScript), prefix.Path());
        // The offers are joined by spaces, so their order counts too; no offer leaves just the
        // newline.
        EXPECT_EQ(run.strOut, c.strOffered + "\n") << c.strWords << run.strErr;
    }
}
