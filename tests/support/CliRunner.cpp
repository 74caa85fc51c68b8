/*
 * Runs a command line through the shell with its output redirected to two files in the working
 * folder, then reads both back and removes them.
 */
#include "tests/support/CliRunner.h"

#include "tests/support/WavFixture.h"

#include <cstdlib>
#include <sys/wait.h>

namespace kilnmoor::test {

std::string Quoted(const std::string& strText)
{
    std::string strWord = "'";
    // A single quote cannot be escaped inside single quotes, so it closes the word, adds \' and
    // reopens: it's becomes 'it'\''s'.
    for (char ch : strText)
        strWord += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return strWord + "'";
}

CCliRun RunShell(const std::string& strCommand, const std::filesystem::path& dir)
{
    const std::filesystem::path out = dir / ".stdout";
    const std::filesystem::path err = dir / ".stderr";
    // The newline before the brace ends strCommand even without a semicolon.
    const std::string strShell = "cd " + Quoted(dir.string()) + " && CLI=" + Quoted(KILNMOOR_CLI) + " && { "
        + strCommand + "\n} >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
    const int nRaw = std::system(strShell.c_str());
    const Bytes outBytes = ReadFile(out);
    const Bytes errBytes = ReadFile(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    // Signal 9 gives 137.
    return {WIFEXITED(nRaw) ? WEXITSTATUS(nRaw) : 128 + WTERMSIG(nRaw), std::string(outBytes.begin(), outBytes.end()),
            std::string(errBytes.begin(), errBytes.end())};
}

} // namespace kilnmoor::test
