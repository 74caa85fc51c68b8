// The file render under the effect's own name.

#include "engine/FileRender.h"
#include "engine/Render.h"

#include <cstdio>

// The detail gets a line of its own, and no blank line appears when it is empty.
void CStderrObserver::OnMessage(uint32_t /*nId*/, const std::string& strText, const std::string& strDetail)
{
    std::fprintf(stderr, "%s\n", strText.c_str());
    if (!strDetail.empty())
        std::fprintf(stderr, "%s\n", strDetail.c_str());
}

// Supplies a stderr observer for callers without one, then goes through the overload below, so
// both forms render the same way.
int32_t CEffect::ProcessFile(const std::string& strSource, const std::string& strDest)
{
    CStderrObserver observer;
    return ProcessFile(strSource, strDest, observer);
}

int32_t CEffect::ProcessFile(const std::string& strSource, const std::string& strDest, IRenderObserver& observer)
{
    return RenderFile(*this, strSource, strDest, observer);
}
