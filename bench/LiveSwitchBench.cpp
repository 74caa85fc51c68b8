// How the switch from the effect running live to the background render
// sounds, for every effect: a slider moves while the file plays, the effect
// runs on with its new levels, and 50 ms later, when the render of the new
// levels would have reached the play position, playback goes over to it.
// The switch is seamless where the two give the same samples from there on;
// otherwise the sound steps once, and the table says how long the live
// effect would have gone on differing from the render (a smoother or a
// filter settling), or that it would not have met it again in the file (a
// counter or a delay line that started at another point).
//
// Each file is played with every move of one slider to 25 and to 75 and of
// all of them to 50, from where the programs start the sliders, at three
// points of the file: the sliders the effect reads, and the one it shows
// but does not read (the low-pass filter's). Usage: bench_live_switch [FILE...] (default: the
// bundled demo and 20 seconds of the song).

#include "bench/SongWav.h"
#include "live/LiveStream.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class CQuiet final : public IRenderObserver {
public:
    void OnMessage(uint32_t, const std::string& strText, const std::string& strDetail) override
    {
        std::fprintf(stderr, "%s %s\n", strText.c_str(), strDetail.c_str());
    }
};

struct CTally {
    size_t nCases = 0;
    size_t nSeamless = 0;
    size_t nNeverMeet = 0;
    std::vector<double> adMeetAfterMs; // for the steps after which they meet again
};

// The moves of one case: from the starting levels to these.
std::vector<CLevels> Moves(const CEffectInfo& info)
{
    std::vector<CLevels> moves;
    CLevels all = START_LEVELS;
    for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider) {
        if (!info.aSliders[nSlider].bRead && info.aSliders[nSlider].strLabel.empty())
            continue;
        for (const int32_t nLevel : {25, 75}) {
            CLevels levels = START_LEVELS;
            levels[nSlider] = nLevel;
            moves.push_back(levels);
        }
        all[nSlider] = 50;
    }
    if (all != START_LEVELS)
        moves.push_back(all);
    return moves;
}

// One case: the frame where the live effect and the render stop differing
// for good, counted from the switch; 0 where they never differ there, and
// the frames left to the end where they differ to the last frame.
uint64_t FramesDiffering(const CLiveSource& source, size_t nEffect, const CLevels& moved, uint64_t nMoveAt,
                         uint64_t nSwitchAt, CLiveStream& live, CRenderTrack& track)
{
    const CLiveSettings settings = {nEffect, moved};
    live.Prepare(source, {nEffect, START_LEVELS}, 0);
    const size_t nFrameBytes = source.FrameBytes();
    std::vector<uint8_t> played(static_cast<size_t>(source.Frames()) * nFrameBytes);
    live.Pull(played.data(), static_cast<size_t>(nMoveAt));
    for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider)
        live.MoveLevel(nSlider, moved[nSlider]);
    live.Pull(played.data() + nMoveAt * nFrameBytes, static_cast<size_t>(source.Frames() - nMoveAt));

    CQuiet quiet;
    RenderTrack(source, settings, track, quiet);
    std::vector<uint8_t> rendered(played.size());
    track.Read(settings.Key(), 0, static_cast<size_t>(source.Frames() * source.Channels()), rendered.data());
    uint64_t nLast = nSwitchAt; // one past the last frame that differs
    for (uint64_t nFrame = nSwitchAt; nFrame < source.Frames(); ++nFrame) {
        if (!std::equal(played.begin() + static_cast<std::ptrdiff_t>(nFrame * nFrameBytes),
                        played.begin() + static_cast<std::ptrdiff_t>((nFrame + 1) * nFrameBytes),
                        rendered.begin() + static_cast<std::ptrdiff_t>(nFrame * nFrameBytes)))
            nLast = nFrame + 1;
    }
    return nLast - nSwitchAt;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (int nArg = 1; nArg < argc; ++nArg) {
        std::ifstream in(argv[nArg], std::ios::binary);
        files.emplace_back(argv[nArg], std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    if (files.empty()) {
        std::ifstream in(KILNMOOR_SOURCE_DIR "/examples/demo.wav", std::ios::binary);
        files.emplace_back("examples/demo.wav", std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
        files.emplace_back("20 s of the song", SongWav(20 * kilnmoor::test::CSong::SAMPLE_RATE, 2));
    }

    std::vector<CTally> tallies(EFFECT_COUNT);
    CLiveStream live;
    CRenderTrack track;
    for (const auto& [strName, bytes] : files) {
        CQuiet quiet;
        CLiveSource source;
        if (source.Load(bytes, strName, quiet) != 0)
            return 1;
        track.Prepare(source, 0);
        const double dRate = source.Stream().nSampleRate;
        const uint64_t nFrames = source.Frames();
        std::printf("%s: %.2f s\n", strName.c_str(), static_cast<double>(nFrames) / dRate);
        for (size_t nEffect = 0; nEffect < EFFECT_COUNT; ++nEffect) {
            for (const CLevels& moved : Moves(EffectCatalogue()[nEffect])) {
                for (const double dShare : {0.1, 0.3, 0.6}) {
                    const auto nMoveAt = static_cast<uint64_t>(static_cast<double>(nFrames) * dShare);
                    const uint64_t nSwitchAt = nMoveAt + static_cast<uint64_t>(dRate / 20);
                    const uint64_t nDiffer =
                        FramesDiffering(source, nEffect, moved, nMoveAt, nSwitchAt, live, track);
                    CTally& tally = tallies[nEffect];
                    ++tally.nCases;
                    if (nDiffer == 0)
                        ++tally.nSeamless;
                    else if (nSwitchAt + nDiffer >= nFrames)
                        ++tally.nNeverMeet;
                    else
                        tally.adMeetAfterMs.push_back(1000.0 * static_cast<double>(nDiffer) / dRate);
                }
            }
        }
    }

    std::printf("\n%-12s %6s %9s %6s %22s %11s\n", "effect", "cases", "seamless", "steps", "met again after (ms)",
                "never met");
    std::printf("%-12s %6s %9s %6s %11s %10s %11s\n", "", "", "", "", "median", "longest", "");
    CTally total;
    for (size_t nEffect = 0; nEffect < EFFECT_COUNT; ++nEffect) {
        CTally& tally = tallies[nEffect];
        std::sort(tally.adMeetAfterMs.begin(), tally.adMeetAfterMs.end());
        const size_t nMet = tally.adMeetAfterMs.size();
        char szMet[32] = "-";
        char szLongest[32] = "-";
        if (nMet > 0) {
            std::snprintf(szMet, sizeof szMet, "%.1f", tally.adMeetAfterMs[nMet / 2]);
            std::snprintf(szLongest, sizeof szLongest, "%.1f", tally.adMeetAfterMs.back());
        }
        std::printf("%-12s %6zu %9zu %6zu %11s %10s %11zu\n", EffectCatalogue()[nEffect].pszId, tally.nCases,
                    tally.nSeamless, tally.nCases - tally.nSeamless, szMet, szLongest, tally.nNeverMeet);
        total.nCases += tally.nCases;
        total.nSeamless += tally.nSeamless;
        total.nNeverMeet += tally.nNeverMeet;
    }
    std::printf("%-12s %6zu %9zu %6zu %22s %11zu\n", "all", total.nCases, total.nSeamless,
                total.nCases - total.nSeamless, "", total.nNeverMeet);
    return 0;
}
