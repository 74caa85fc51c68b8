// Runs a fuzz target over files and folders of inputs without libFuzzer, so
// every test build replays each target's corpus, whichever compiler built it.
// A broken promise aborts with the file's name (FuzzSupport.h).

#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize);
extern "C" [[gnu::weak]] int LLVMFuzzerInitialize(int* pnArgs, char*** papszArgs);

namespace fs = std::filesystem;

int main(int nArgs, char** apszArgs)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&nArgs, &apszArgs);
    std::vector<fs::path> files;
    for (int i = 1; i < nArgs; ++i) {
        if (!fs::is_directory(apszArgs[i])) {
            files.emplace_back(apszArgs[i]);
            continue;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(apszArgs[i])) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        std::ifstream file(path, std::ios::binary);
        const kilnmoor::fuzz::Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        kilnmoor::fuzz::SetReplayedFile(path.string());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%zu inputs replayed\n", files.size());
    return files.empty() ? 1 : 0;
}
