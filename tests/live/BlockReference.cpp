// The engine's block-wise reference for the page's tests of live playback:
// a file through an effect started at its first frame, with the sliders
// moved to the levels of each stretch at the stretch's first frame, written
// as the samples the file holds them (tests/web/live.test.mjs).
// Usage: kilnmoor_live_reference IN.wav OUT EFFECT L1 L2 L3 [FRAMES L1 L2 L3]...
// where each FRAMES is the length of the stretch before the next levels.

#include "tests/live/LiveTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kilnmoor::test;

int main(int argc, char** argv)
{
    if (argc < 7 || (argc - 7) % 4 != 0) {
        std::fprintf(stderr, "usage: kilnmoor_live_reference IN.wav OUT EFFECT L1 L2 L3 [FRAMES L1 L2 L3]...\n");
        return 2;
    }
    const auto number = [&](int nArg) { return static_cast<int32_t>(std::strtol(argv[nArg], nullptr, 10)); };
    const std::unique_ptr<CLiveSource> pSource = HeldSource(ReadFile(argv[1]));
    if (!pSource->IsLoaded())
        return 1;
    // Each stretch runs until the next one's first frame; the last to the end.
    std::vector<CStretch> stretches = {{0, {number(4), number(5), number(6)}}};
    size_t nUsed = 0;
    for (int nArg = 7; nArg < argc; nArg += 4) {
        stretches.back().nFrames = static_cast<size_t>(number(nArg));
        nUsed += stretches.back().nFrames;
        stretches.push_back({0, {number(nArg + 1), number(nArg + 2), number(nArg + 3)}});
    }
    if (nUsed > pSource->Frames())
        return 1;
    stretches.back().nFrames = static_cast<size_t>(pSource->Frames()) - nUsed;
    WriteFile(argv[2], EngineSamples(*pSource, static_cast<size_t>(number(3)), 0, stretches));
    return 0;
}
