// One version everywhere: the one Debian's tools read from debian/changelog
// is the one both programs print, and so the one the packages carry.

#include "tests/support/CliRunner.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace kilnmoor::test;

TEST(VersionTest, BothProgramsPrintTheVersionOfTheChangelog)
{
    if (std::system("command -v dpkg-parsechangelog >/dev/null") != 0)
        GTEST_SKIP() << "dpkg-parsechangelog is not installed (package dpkg-dev)";
    CTempDir dir;
    const CCliRun changelog = RunShell(
        "dpkg-parsechangelog -l " + Quoted(KILNMOOR_SOURCE_DIR "/debian/changelog") + " -S Version", dir.Path());
    ASSERT_EQ(changelog.nStatus, 0) << changelog.strErr;
    ASSERT_NE(changelog.strOut, "");
    EXPECT_EQ(RunShell("\"$CLI\" --version", dir.Path()).strOut, "kilnmoor-cli " + changelog.strOut);
#ifdef KILNMOOR_PROGRAM
    const std::string strProgram = Quoted(KILNMOOR_PROGRAM);
    EXPECT_EQ(RunShell("env -u DISPLAY -u WAYLAND_DISPLAY " + strProgram + " --version", dir.Path()).strOut,
              "kilnmoor " + changelog.strOut);
#endif
}
