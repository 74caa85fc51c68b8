#include "engine/Effect.h"

#include "engine/Host.h"
#include "engine/RenderFiles.h"
#include "engine/Texts.h"

#include <cstring>

uint32_t CEffect::Prepare()
{
    return 0;
}

uint32_t CEffect::Finish()
{
    return 0;
}

uint32_t CEffect::ReportError(uint32_t nId)
{
    CloseRenderFiles();
    // A multimedia I/O code has no text of its own: its name comes first,
    // then the fallback line that gives its number.
    if (const char* pszName = MmioErrorName(nId))
        ShowMessage(nId, pszName);
    ShowMessage(nId, ErrorText(nId));
    return nId;
}

std::string CEffect::GetText(int32_t nLine) const
{
    const char* pszText = FindText(static_cast<uint32_t>(m_nTextId));
    if (pszText == nullptr)
        return {};
    for (int32_t n = 0; n < nLine; ++n) {
        pszText = std::strchr(pszText, '\n');
        if (pszText == nullptr)
            return {};
        ++pszText;
    }
    return std::string(pszText, std::strcspn(pszText, "\n"));
}

namespace {

double ParamFromPosition(int32_t nPos, int32_t nRange)
{
    const double dScaled = static_cast<double>(nPos) * 15.0;
    const double dFraction = dScaled / static_cast<double>(nRange);
    return 16.0 - dFraction;
}

} // namespace

void CEffect::SetParam1(int32_t nPos, int32_t nRange)
{
    m_dParam1 = ParamFromPosition(nPos, nRange);
}

void CEffect::SetParam2(int32_t nPos, int32_t nRange)
{
    m_dParam2 = ParamFromPosition(nPos, nRange);
}

void CEffect::SetParam3(int32_t nPos, int32_t nRange)
{
    m_dParam3 = ParamFromPosition(nPos, nRange);
}
