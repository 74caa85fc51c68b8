/*
 * Plays a held file through one effect of the catalogue, a block per Pull. The setters only store
 * what is wanted in lock-free atomics; Pull takes them over at its start through TakeControls, so
 * a block has one effect, one set of levels and one bypass state throughout. Each run of a block
 * then comes from the effect, from the finished render in m_track or, bypassed, from the source
 * delayed to match the effect. Pull gives no frames until Prepare has succeeded.
 */
#include "live/LiveStream.h"

#include <algorithm>
#include <cstring>

namespace {

// Marks that no seek is waiting; Seek never stores it as a position.
constexpr uint64_t NO_SEEK = UINT64_MAX;

// Every control is a single word that is never held up by a lock.
static_assert(std::atomic<int32_t>::is_always_lock_free && std::atomic<size_t>::is_always_lock_free
              && std::atomic<bool>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free);

} // namespace

CLiveStream::CLiveStream() : m_nSeekTo(NO_SEEK)
{
    const auto& catalogue = EffectCatalogue();
    for (size_t nEffect = 0; nEffect < EFFECT_COUNT; ++nEffect)
        m_apEffects[nEffect] = std::make_unique<CLiveEffect>(catalogue[nEffect].pfnCreate());
    for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider)
        m_anLevel[nSlider].store(START_LEVELS[nSlider], std::memory_order_relaxed);
}

uint32_t CLiveStream::Prepare(const CLiveSource& source, const CLiveSettings& settings, size_t nColumns)
{
    // Stays null until everything below has succeeded, so after a failed Prepare Pull returns 0
    // frames.
    m_pSource = nullptr;
    const auto& catalogue = EffectCatalogue();
    // Every effect is started here, not just the chosen one, so that a later change of effect
    // needs only a Restart while playing.
    for (size_t nEffect = 0; nEffect < EFFECT_COUNT; ++nEffect) {
        if (const uint32_t nId = m_apEffects[nEffect]->Start(source.Stream(), settings.aLevels))
            return nId;
        // The channel index alternates 1, 0 whatever the channels: in a
        // stream of more than one the delay in samples is twice the stereo
        // one in frames.
        const CFixedDelay& delay = catalogue[nEffect].delay;
        m_anDelay[nEffect] = source.Channels() == 1 ? static_cast<uint64_t>(delay.nMono)
                                                    : 2 * static_cast<uint64_t>(delay.nStereo);
    }
    m_track.Prepare(source, nColumns);
    m_nEffect = settings.nEffect;
    m_bBypass = false;
    m_nPosition = 0;
    for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider)
        m_anLevel[nSlider].store(settings.aLevels[nSlider], std::memory_order_relaxed);
    m_nChosenEffect.store(settings.nEffect, std::memory_order_relaxed);
    m_bChosenBypass.store(false, std::memory_order_relaxed);
    m_nSeekTo.store(NO_SEEK, std::memory_order_relaxed);
    m_nPlayed.store(0, std::memory_order_relaxed);
    m_nPlayingKey.store(settings.Key(), std::memory_order_relaxed);
    m_bPlaysRender.store(false, std::memory_order_relaxed);
    m_pSource = &source;
    return 0;
}

void CLiveStream::MoveLevel(size_t nSlider, int32_t nLevel)
{
    m_anLevel[nSlider].store(nLevel, std::memory_order_relaxed);
}

void CLiveStream::ChooseEffect(size_t nEffect)
{
    m_nChosenEffect.store(nEffect, std::memory_order_relaxed);
}

void CLiveStream::SetBypass(bool bBypass)
{
    m_bChosenBypass.store(bBypass, std::memory_order_relaxed);
}

void CLiveStream::Seek(uint64_t nFrame)
{
    // Seen at once as the play position, also while nothing is pulled.
    if (m_pSource != nullptr)
        m_nPlayed.store(std::min(nFrame, m_pSource->Frames()), std::memory_order_relaxed);
    // A request for the marker's own value is stored as one less; TakeControls limits it to the
    // end of the file anyway.
    m_nSeekTo.store(nFrame == NO_SEEK ? NO_SEEK - 1 : nFrame, std::memory_order_relaxed);
}

void CLiveStream::TakeControls()
{
    bool bRestart = false;
    const size_t nChosen = m_nChosenEffect.load(std::memory_order_relaxed);
    // An index outside the catalogue is ignored and the current effect plays on.
    if (nChosen != m_nEffect && nChosen < EFFECT_COUNT) {
        m_nEffect = nChosen;
        bRestart = true;
    }
    // Taking the request and clearing it are one step, so a seek that arrives just after is kept
    // for the next Pull.
    const uint64_t nSeekTo = m_nSeekTo.exchange(NO_SEEK, std::memory_order_relaxed);
    if (nSeekTo != NO_SEEK) {
        m_nPosition = std::min(nSeekTo, m_pSource->Frames());
        bRestart = true;
    }
    CLiveEffect& effect = *m_apEffects[m_nEffect];
    // The levels go to the playing effect alone. Another one gets them when it is chosen, before
    // its Restart, so it starts over with the current levels.
    for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider)
        effect.MoveLevel(nSlider, std::clamp(m_anLevel[nSlider].load(std::memory_order_relaxed), 0, LEVEL_MAX));
    if (bRestart)
        effect.Restart();
    m_bBypass = m_bChosenBypass.load(std::memory_order_relaxed);
}

void CLiveStream::WriteDelayedSource(uint64_t nFirst, size_t nSamples, uint8_t* pOut) const
{
    // Before the first sample of the file comes out, the delay holds silence.
    const uint64_t nDelay = m_anDelay[m_nEffect];
    const uint32_t nBytes = m_pSource->BytesPerSample();
    // With a delay of 100, a run of 64 samples from sample 60 begins with 40 silent ones; the
    // other 24 are the file's samples from 0 on.
    const size_t nSilent = nFirst >= nDelay ? 0 : static_cast<size_t>(std::min<uint64_t>(nSamples, nDelay - nFirst));
    std::memset(pOut, m_pSource->SampleFormat() == ESampleFormat::Unsigned8 ? 0x80 : 0, nSilent * nBytes);
    if (nSilent == nSamples)
        return;
    const uint64_t nFrom = nFirst + nSilent - nDelay;
    std::memcpy(pOut + nSilent * nBytes, m_pSource->Data() + nFrom * nBytes, (nSamples - nSilent) * nBytes);
}

size_t CLiveStream::Pull(uint8_t* pOut, size_t nFrames)
{
    if (m_pSource == nullptr)
        return 0;
    TakeControls();
    // The position never passes Frames(), so the subtraction cannot wrap. At the end of the file
    // nFrames becomes 0 and the loop does not run.
    nFrames = static_cast<size_t>(std::min<uint64_t>(nFrames, m_pSource->Frames() - m_nPosition));
    CLiveEffect& effect = *m_apEffects[m_nEffect];
    const uint32_t nKey = CLiveSettings{m_nEffect, effect.Levels()}.Key();
    const uint32_t nBytes = m_pSource->BytesPerSample();
    const ESampleFormat format = m_pSource->SampleFormat();
    const uint64_t nFirst = m_nPosition * m_pSource->Channels();
    const size_t nSamples = nFrames * m_pSource->Channels();
    // The block is the render's only where the render has all of it.
    bool bRender = !m_bBypass && m_track.ReadyFrames(nKey) >= m_nPosition + nFrames;
    for (size_t nDone = 0; nDone < nSamples;) {
        const size_t nRun = std::min(SCRATCH_SAMPLES, nSamples - nDone);
        const uint8_t* pIn = m_pSource->Data() + (nFirst + nDone) * nBytes;
        uint8_t* pRun = pOut + nDone * nBytes;
        if (!m_bBypass && !bRender) {
            effect.ProcessBlock({pIn, pRun, nRun, format});
        } else {
            // The effect hears the source even when its output is not used, so its state stays in
            // step and it can take over at any run without a jump back in time. The scratch buffer
            // is why runs are held to SCRATCH_SAMPLES.
            effect.ProcessBlock({pIn, m_aScratch.data(), nRun, format});
            if (m_bBypass) {
                WriteDelayedSource(nFirst + nDone, nRun, pRun);
            } else if (!m_track.Read(nKey, nFirst + nDone, nRun, pRun)) {
                // The track was started over under this block: the rest of
                // it is the effect's.
                std::memcpy(pRun, m_aScratch.data(), nRun * nBytes);
                bRender = false;
            }
        }
        nDone += nRun;
    }
    m_nPosition += nFrames;
    m_nPlayed.store(m_nPosition, std::memory_order_relaxed);
    // An empty pull leaves the key and the flag describing the last block that had frames. The
    // flag is true only if the render supplied that whole block.
    if (nFrames > 0) {
        m_nPlayingKey.store(nKey, std::memory_order_relaxed);
        m_bPlaysRender.store(bRender, std::memory_order_relaxed);
    }
    return nFrames;
}
