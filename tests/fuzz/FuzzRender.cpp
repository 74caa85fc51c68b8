// The file render over arbitrary source files: every input is a source file
// for the render check.

#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/RenderCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string strFault = kilnmoor::fuzz::CheckRender(pData, nSize);
    if (!strFault.empty())
        kilnmoor::fuzz::Fail("render check: " + strFault);
    return 0;
}
