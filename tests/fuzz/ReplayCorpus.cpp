// Runs the render check over the files of the given folders, so the corpus
// is replayed by every build, with or without the fuzzer.

#include "tests/fuzz/RenderCheck.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

int main(int nArgs, char** apszArgs)
{
    std::vector<fs::path> files;
    for (int i = 1; i < nArgs; ++i) {
        // Subfolders are not entered, and an argument that is not a folder throws, which ends the
        // run.
        for (const fs::directory_entry& entry : fs::directory_iterator(apszArgs[i])) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
    }
    // Directory iteration has no specified order; sorting keeps the failure report the same
    // between runs.
    std::sort(files.begin(), files.end());

    int nPassed = 0;
    int nFailed = 0;
    for (const fs::path& path : files) {
        std::ifstream file(path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // CheckRender returns an empty string for an oversized input without rendering it, which
        // would count as a pass here, so the size is tested first.
        std::string strFault = bytes.size() > kilnmoor::fuzz::MAX_SOURCE_BYTES
            ? "too large for the check"
            : kilnmoor::fuzz::CheckRender(bytes.data(), bytes.size());
        if (strFault.empty()) {
            ++nPassed;
        } else {
            ++nFailed;
            std::printf("FAILED %s: %s\n", path.filename().c_str(), strFault.c_str());
        }
    }
    std::printf("corpus: %d passed, %d failed\n", nPassed, nFailed);
    // With no files at all nPassed stays 0 and the exit code is 1, so an empty corpus fails.
    return nFailed == 0 && nPassed > 0 ? 0 : 1;
}
