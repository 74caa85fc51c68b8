// libFuzzer entry: every input is a source file for the render check.

#include "tests/fuzz/RenderCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string strFault = kilnmoor::fuzz::CheckRender(pData, nSize);
    if (!strFault.empty()) {
        std::fprintf(stderr, "render check failed: %s\n", strFault.c_str());
        std::abort(); // so that the fuzzer keeps the input as a crash
    }
    return 0;
}
