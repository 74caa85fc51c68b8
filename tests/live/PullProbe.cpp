// The live stream pulled for a while between two calls that mark the
// stretch for strace, close(-1) before the first block and close(-2) after
// the last: with the sliders moving, effects chosen, BYPASS pressed, seeks,
// and blocks of the background render played.

#include "live/LiveStream.h"
#include "tests/support/WavFixture.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

using namespace kilnmoor::test;

namespace {

// Takes what a render says and says nothing.
class CQuiet final : public IRenderObserver {
public:
    void OnMessage(uint32_t, const std::string&, const std::string&) override {}
};

} // namespace

int main()
{
    for (const uint16_t nChannels : {1, 2, 3}) {
        CQuiet quiet;
        CLiveSource source;
        if (source.Load(PcmWav(Music(20000, nChannels), nChannels), "probe.wav", quiet) != 0)
            return 1;
        CLiveStream stream;
        const CLiveSettings settings = {0, START_LEVELS};
        if (stream.Prepare(source, settings, 100) != 0 || RenderTrack(source, settings, stream.Track(), quiet) != 0)
            return 1;
        std::vector<uint8_t> block(1024 * source.FrameBytes());

        close(-1);
        for (size_t nRound = 0; nRound < 4 * EFFECT_COUNT; ++nRound) {
            stream.ChooseEffect(nRound % EFFECT_COUNT);
            stream.MoveLevel(nRound % SLIDER_COUNT, static_cast<int32_t>(nRound * 37 % 101));
            stream.SetBypass(nRound % 4 == 1);
            if (nRound % 5 == 2)
                stream.Seek(nRound * 300);
            if (nRound % EFFECT_COUNT == 0) {
                // The settings the track holds: the render plays.
                stream.ChooseEffect(0);
                for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider)
                    stream.MoveLevel(nSlider, START_LEVELS[nSlider]);
            }
            stream.Pull(block.data(), 1 + nRound * 61 % 1024);
        }
        close(-2);
    }
    std::printf("pulled\n");
    return 0;
}
