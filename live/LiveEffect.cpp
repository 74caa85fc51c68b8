/*
 * Runs one effect on a stream and keeps two sets of levels, the wanted ones and those the effect
 * has. MoveLevel writes only the first; TakeMoves carries the differences over just before a block
 * or a restart.
 */
#include "live/LiveEffect.h"

#include <utility>

CLiveEffect::CLiveEffect(std::unique_ptr<CEffect> pEffect) : m_pEffect(std::move(pEffect)) {}

CLiveEffect::~CLiveEffect()
{
    if (m_bStarted)
        m_pEffect->Finish();
}

uint32_t CLiveEffect::Start(const CStreamFormat& format, const CLevels& aLevels)
{
    if (m_bStarted) {
        m_pEffect->Finish();
        m_bStarted = false;
    }
    // Both sets start equal, so no move is pending at the first block.
    m_aWanted = m_aLevel = aLevels;
    SetLevels(*m_pEffect, aLevels[0], aLevels[1], aLevels[2]);
    if (const uint32_t nId = StartStream(*m_pEffect, format))
        return nId;
    m_bStarted = true;
    return 0;
}

void CLiveEffect::MoveLevel(size_t nSlider, int32_t nLevel)
{
    m_aWanted[nSlider] = nLevel;
}

bool CLiveEffect::TakeMoves()
{
    bool bMoved = false;
    for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider) {
        // Moves from 3 to 5 and back to 3 between blocks compare equal and cost no update.
        if (m_aWanted[nSlider] != m_aLevel[nSlider]) {
            m_aLevel[nSlider] = m_aWanted[nSlider];
            SetLevel(*m_pEffect, nSlider, m_aLevel[nSlider]);
            bMoved = true;
        }
    }
    return bMoved;
}

void CLiveEffect::Restart()
{
    // Starting over updates the effect anyway.
    TakeMoves();
    RestartStream(*m_pEffect);
}

void CLiveEffect::ProcessBlock(const CSampleBlock& block)
{
    if (TakeMoves())
        m_pEffect->Update();
    m_pEffect->ProcessBlock(block);
}
