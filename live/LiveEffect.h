#pragma once

// One effect as it runs live: started once on a stream, then handed block
// after block while its sliders move. A move waits for the next block: each
// slider that moved takes its new level, and then the effect updates once,
// keeping its state, so the sound changes from that block on without
// starting over. This is the one place that rule lives: every plug-in
// instance and the live stream of the desktop program and the page run their
// effects through it.
//
// Once started, nothing here allocates, takes a lock or calls the system:
// the audio thread may call everything but Start.

#include "catalogue/Catalogue.h"
#include "engine/SampleLoop.h"

#include <array>
#include <cstdint>
#include <memory>

using CLevels = std::array<int32_t, SLIDER_COUNT>;

class CLiveEffect {
public:
    explicit CLiveEffect(std::unique_ptr<CEffect> pEffect);
    // Finishes the effect if it was started.
    ~CLiveEffect();

    CLiveEffect(const CLiveEffect&) = delete;
    CLiveEffect& operator=(const CLiveEffect&) = delete;

    // Sets the sliders to aLevels and starts the effect on a stream, where
    // Prepare obtains what it needs (an effect started before is finished
    // first). Returns 0, or the error id with which Prepare failed; then the
    // effect is not started.
    uint32_t Start(const CStreamFormat& format, const CLevels& aLevels);

    bool IsStarted() const { return m_bStarted; }

    // Moves slider nSlider (0 left, 1 middle, 2 right) to nLevel, from the
    // next block on. A slider moved and moved back before then has not moved.
    void MoveLevel(size_t nSlider, int32_t nLevel);

    // The levels the next block hears.
    const CLevels& Levels() const { return m_aWanted; }

    // Starts the sound over, from silence, with the levels as they stand.
    void Restart();

    // Takes the moves, then runs the block through the effect.
    void ProcessBlock(const CSampleBlock& block);

    CEffect& Effect() { return *m_pEffect; }

private:
    // Sets every slider that moved on the effect; true when any did.
    bool TakeMoves();

    std::unique_ptr<CEffect> m_pEffect;
    CLevels m_aLevel = START_LEVELS;  // as the effect has them
    CLevels m_aWanted = START_LEVELS; // as they were last moved
    bool m_bStarted = false;          // Finish is owed
};
