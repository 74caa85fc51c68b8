#pragma once

// What the live stream plays and the background render renders: an effect
// of the catalogue and its three sliders' levels.

#include "live/LiveEffect.h"

#include <cstddef>
#include <cstdint>

struct CLiveSettings {
    size_t nEffect = 0; // position in the catalogue
    CLevels aLevels = START_LEVELS;

    // One number for the effect and its levels together, the same for the
    // same settings on every host.
    uint32_t Key() const
    {
        return static_cast<uint32_t>(nEffect) << 24 | static_cast<uint32_t>(aLevels[0]) << 16
            | static_cast<uint32_t>(aLevels[1]) << 8 | static_cast<uint32_t>(aLevels[2]);
    }

    bool operator==(const CLiveSettings&) const = default;
};
