#include "tests/support/SystemCalls.h"

#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kilnmoor::test {

namespace {

// The calls of an strace log without those of UndefinedBehaviorSanitizer's
// memory probe: a sanitizer build checks an object's dynamic type the first
// time a call meets it, writing 16 bytes of it into a pipe that it opens and
// closes at once. Which call meets a type first depends on the build, and
// those four calls are the sanitizer's, not the program's.
std::vector<std::string> WithoutSanitizerProbes(const std::vector<std::string>& calls)
{
    // A line without its process id, its runs of spaces made one.
    const auto call = [](const std::string& strLine) {
        std::string strCall;
        for (const char ch : strLine.substr(std::min(strLine.find(' '), strLine.size())))
            if (ch != ' ' || (!strCall.empty() && strCall.back() != ' '))
                strCall += ch;
        return strCall;
    };
    std::vector<std::string> kept;
    for (size_t i = 0; i < calls.size(); ++i) {
        int nRead = -1, nWrite = -1;
        const bool bPipe = std::sscanf(call(calls[i]).c_str(), "pipe2([%d, %d], 0) = 0", &nRead, &nWrite) == 2;
        if (bPipe && i + 3 < calls.size()) {
            const std::string strWrite = call(calls[i + 1]);
            const std::string strEnd = ", 16) = 16";
            if (strWrite.starts_with("write(" + std::to_string(nWrite) + ", ") && strWrite.ends_with(strEnd)
                && call(calls[i + 2]) == "close(" + std::to_string(nRead) + ") = 0"
                && call(calls[i + 3]) == "close(" + std::to_string(nWrite) + ") = 0") {
                i += 3;
                continue;
            }
        }
        kept.push_back(calls[i]);
    }
    return kept;
}

} // namespace

std::optional<std::vector<std::string>> CallsBetweenMarks(const std::string& strCommandLine)
{
    if (std::system("command -v strace >/dev/null") != 0)
        return std::nullopt;
    const CTempDir dir;
    const std::string strLog = (dir / "calls.log").string();
    // LeakSanitizer cannot work under strace: in a sanitizer build the
    // program leaves the leak checks to the other tests.
    const std::string strCommand = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -o '" + strLog
        + "' " + strCommandLine + " >/dev/null";
    EXPECT_EQ(std::system(strCommand.c_str()), 0) << strCommandLine;
    std::ifstream log(strLog);
    std::string strLine;
    std::vector<std::string> between;
    bool bInside = false;
    bool bEnded = false;
    while (std::getline(log, strLine)) {
        if (strLine.find("close(-1)") != std::string::npos)
            bInside = true;
        else if (strLine.find("close(-2)") != std::string::npos)
            bInside = false, bEnded = true;
        else if (bInside)
            between.push_back(strLine);
    }
    EXPECT_TRUE(bEnded) << strCommandLine;
    return WithoutSanitizerProbes(between);
}

} // namespace kilnmoor::test
