#pragma once

// The building blocks the effects are made of come in families, a header
// each: this one, Rings.h, Smoothing.h, Peaks.h, Filters.h and Gate.h; an
// effect includes those it uses. Each block does its step exactly as the
// effects that use it always have, to the bit; where a block takes a
// shortcut, BlocksTest holds it against the plain arithmetic.
//
// This family: the rules every effect keeps about its samples. The 16-bit
// range of a sample, the two channel slots of per-channel state, the frame
// rule by which a shared position moves, and state put back to silence.

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The 16-bit range of a sample.
constexpr int32_t SAMPLE_MAX = 32767;
constexpr int32_t SAMPLE_MIN = -32768;

// A value limited to the 16-bit range: an integer, or a double, which keeps
// its fraction inside the range.
template <typename T>
constexpr T Clamp16(T value)
{
    return value > SAMPLE_MAX ? T{SAMPLE_MAX} : value < SAMPLE_MIN ? T{SAMPLE_MIN} : value;
}

// A double as a sample: truncated toward zero and limited to the 16-bit
// range, NaN as silence. Limiting before the conversion gives what the
// conversion and Clamp16 give for every value an integer holds, and keeps the
// conversion defined for every other value, the infinities too. A value
// inside the range takes two comparisons, as in Clamp16: NaN fails both tests
// against the top and costs nothing on that path.
constexpr int32_t ToSample16(double dValue)
{
    if (dValue < SAMPLE_MAX)
        return dValue > SAMPLE_MIN ? static_cast<int32_t>(dValue) : SAMPLE_MIN;
    return dValue >= SAMPLE_MAX ? SAMPLE_MAX : 0;
}

// Per-channel state has two slots, indexed by the sample's channel index
// (CEffect::m_nChannel). In mono every sample is channel 0; with more channels
// the index alternates 1, 0, 1, 0 from the first sample on, so the left
// sample of a stereo frame is channel 1 and the right one channel 0. A stream
// of three or more channels goes on alternating across its frames, so its
// channels fold into the two slots by the place of each sample in the stream:
// with three channels the first frame's samples take slots 1, 0, 1 and the
// second frame's 0, 1, 0.
constexpr int32_t CHANNEL_SLOTS = 2;

// The frame rule: a position the channels share moves on with the samples of
// channel 0 alone, the last sample of a stereo frame and every sample in mono,
// so that it counts frames and a delay on it is the same in frames whatever
// the channel count. With three or more channels it moves on every second
// sample.
constexpr bool EndsFrame(int32_t nChannel)
{
    return nChannel == 0;
}

// Every value of an array, or of an array of arrays, set to zero.
template <typename T, size_t N>
void SetToZero(T (&aValues)[N])
{
    for (T& value : aValues) {
        if constexpr (std::is_array_v<T>)
            SetToZero(value);
        else
            value = T{};
    }
}
