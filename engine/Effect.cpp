#include "engine/Effect.h"

#include "engine/SampleLoop.h"

uint32_t CEffect::Prepare()
{
    return 0;
}

void CEffect::Update() {}

void CEffect::Reset() {}

uint32_t CEffect::Finish()
{
    return 0;
}

void CEffect::ProcessBlock(const CSampleBlock& block)
{
    ProcessBlockWith(*this, block, [this] { ProcessSample(); });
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
