// The live stream held against the references it promises: the command
// line's samples, the engine's block-wise render with a move where it was
// made, the source where BYPASS is pressed, and an effect started afresh.

#include "engine/EffectChain.h"
#include "tests/live/LiveTestSupport.h"
#include "tests/support/FailingAllocation.h"
#include "tests/support/SystemCalls.h"

#include <gtest/gtest.h>

using namespace kilnmoor::test;

namespace {

// The tests' fixed positions, up to frame 11000, must stay below this length. Remainders such as
// FRAMES - BACK_AT are unsigned and would wrap to a huge count if it were cut below them.
constexpr size_t FRAMES = 16000; // through a pause and a loud passage of the music
constexpr CLevels LEVELS = {30, 70, 40};
// Differs from LEVELS in all three places, so a test that moves every slider changes each of them.
constexpr CLevels MOVED = {85, 10, 35};

// Runs check(wav, source, nEffect) for every effect over a file of music of
// every shape.
template <typename TCheck>
void ForEveryEffectAndShape(TCheck check)
{
    for (const CShape& shape : LIVE_SHAPES) {
        const Bytes wav = MusicWav(shape, FRAMES);
        const auto pSource = HeldSource(wav);
        for (size_t nEffect = 0; nEffect < EFFECT_COUNT; ++nEffect) {
            // Names the effect and shape in any failure inside the check. A failed ASSERT in a
            // check leaves only that call, so the loop still goes on to the next effect.
            SCOPED_TRACE(std::string(EffectCatalogue()[nEffect].pszId) + ", " + ShapeName(shape));
            check(wav, *pSource, nEffect);
        }
    }
}

// The source delayed as BYPASS plays it: a chain's dry sound at 0 % wet,
// from the first frame.
Bytes DrySamples(const CLiveSource& source, size_t nEffect)
{
    const CEffectInfo& info = EffectCatalogue()[nEffect];
    CEffectChain chain;
    chain.Add(info.pfnCreate(), {0, info.delay});
    EXPECT_EQ(StartStream(chain, source.Stream()), 0u);
    Bytes out(source.Frames() * source.FrameBytes());
    // The whole file goes through as one block. The count is in samples, not frames: 16000 stereo
    // frames are 32000 samples, while the buffer above is sized in bytes.
    chain.ProcessBlock({source.Data(), out.data(), source.Frames() * source.Channels(), source.SampleFormat()});
    chain.Finish();
    return out;
}

} // namespace

TEST(LiveStream, PlaysWhatTheCommandLineWritesWhenNothingMoves)
{
    ForEveryEffectAndShape([&](const Bytes& wav, const CLiveSource& source, size_t nEffect) {
        const CLiveSettings settings = {nEffect, LEVELS};
        const auto pStream = PreparedStream(source, settings);
        EXPECT_EQ(Pull(*pStream, FRAMES), CliSamples(wav, settings));
        // No render has been written to the track, so the match above is the live effect's own
        // work and not a copy of a finished render.
        EXPECT_FALSE(pStream->PlaysRender());
        EXPECT_TRUE(pStream->AtEnd());
        // Room for the single frame asked for; the pull at the end must report 0 frames.
        uint8_t aAfter[16];
        EXPECT_EQ(pStream->Pull(aAfter, 1), 0u);
    });
}

TEST(LiveStream, HearsASliderFromTheNextBlockOnAsTheEngineDoes)
{
    constexpr size_t MOVE_AT = 5000;
    ForEveryEffectAndShape([&](const Bytes& /*wav*/, const CLiveSource& source, size_t nEffect) {
        const auto pStream = PreparedStream(source, {nEffect, LEVELS});
        Bytes played = Pull(*pStream, MOVE_AT);
        // All three moves fall between two pulls, so the block that starts at frame 5000 must
        // carry them together. That is why the reference changes its levels in a single step
        // there.
        for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider)
            pStream->MoveLevel(nSlider, MOVED[nSlider]);
        const Bytes after = Pull(*pStream, FRAMES - MOVE_AT);
        played.insert(played.end(), after.begin(), after.end());
        EXPECT_EQ(played, EngineSamples(source, nEffect, 0, {{MOVE_AT, LEVELS}, {FRAMES - MOVE_AT, MOVED}}));
    });
}

// Two references are needed because the histories differ: the live part played 5000 frames at
// LEVELS before the move, while the saved file has MOVED from its first frame. The sound must
// change from the one to the other exactly at frame 5300.
TEST(LiveStream, PlaysWhatSaveWritesOnceTheRenderHasComeToThePlayPosition)
{
    constexpr size_t MOVE_AT = 5000;
    constexpr size_t LIVE_FRAMES = 300; // while the render runs
    ForEveryEffectAndShape([&](const Bytes& wav, const CLiveSource& source, size_t nEffect) {
        const CLiveSettings moved = {nEffect, MOVED};
        const auto pStream = PreparedStream(source, {nEffect, LEVELS});
        Bytes played = Pull(*pStream, MOVE_AT);
        for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider)
            pStream->MoveLevel(nSlider, MOVED[nSlider]);
        const Bytes live = Pull(*pStream, LIVE_FRAMES);
        played.insert(played.end(), live.begin(), live.end());
        CMessageRecorder recorder;
        // The render runs to its end here, between two pulls, so the frame at which the stream can
        // change over is known and does not depend on timing.
        ASSERT_EQ(RenderTrack(source, moved, pStream->Track(), recorder), 0);
        EXPECT_TRUE(pStream->Track().IsComplete(moved.Key()));
        // Asks for 16000 frames when only 10700 are left after frame 5300; the comparison below
        // expects just those 10700.
        const Bytes rendered = Pull(*pStream, FRAMES);
        EXPECT_TRUE(pStream->PlaysRender());

        constexpr size_t SWITCH_AT = MOVE_AT + LIVE_FRAMES;
        EXPECT_EQ(played, EngineSamples(source, nEffect, 0, {{MOVE_AT, LEVELS}, {LIVE_FRAMES, MOVED}}));
        EXPECT_EQ(rendered, FramesOf(CliSamples(wav, moved), source, SWITCH_AT, FRAMES - SWITCH_AT));
    });
}

TEST(LiveStream, PlaysTheTrackOnlyForABlockItHoldsWholeUnderTheSettingsThatPlay)
{
    const auto pSource = HeldSource(MusicWav(LIVE_SHAPES[0], FRAMES));
    const CLiveSource& source = *pSource;
    const CLiveSettings settings = {*FindEffectById("chorus"), LEVELS};
    // One step on the third slider, 40 to 41, is enough to make it another render with another
    // key.
    const CLiveSettings other = {settings.nEffect, {LEVELS[0], LEVELS[1], LEVELS[2] + 1}};
    // Noise where the render would be, so that a block of it is told from
    // the effect's at once.
    const Bytes track = SampleBytes(Noise(FRAMES * 2, 7), 16);
    struct CCase {
        size_t nWritten; // frames handed to the track
        bool bOtherSettings;
        size_t nFrom;
        size_t nFrames;
        bool bTrack;
    };
    // With 4000 frames written, the track ends at frame 3999. A block of 3000 from 1000 just fits;
    // one of 3001 needs frame 4000 and must come from the effect as a whole. In the last case only
    // 10 of the 100 frames exist, and holding those 10 counts as holding the block.
    const CCase cases[] = {
        {4000, false, 1000, 3000, true},   // up to the last frame written
        {4000, false, 1000, 3001, false},  // one frame past it
        {4000, true, 0, 100, false},       // a render of other levels
        {0, false, 0, 1, false},           // nothing written yet
        {FRAMES, false, FRAMES - 10, 100, true}, // the end of the file
    };
    for (const CCase& test : cases) {
        const auto pStream = PreparedStream(source, settings);
        CRenderTrack& renderTrack = pStream->Track();
        renderTrack.Begin(test.bOtherSettings ? other.Key() : settings.Key());
        // In pieces that split the header and the samples, as a page's
        // messages may.
        const Bytes header(44, 0);
        Bytes written = header;
        written.insert(written.end(), track.begin(), track.begin() + static_cast<std::ptrdiff_t>(test.nWritten * 4));
        // The header's 44 bytes are six pieces of 7 and 2 bytes more, so the seventh piece carries
        // the last 2 header bytes and the first 5 sample bytes. Later pieces also break inside
        // samples and frames.
        for (size_t nAt = 0; nAt < written.size(); nAt += 7)
            renderTrack.Write(written.data() + nAt, std::min<size_t>(7, written.size() - nAt));
        // Frames written under another key count as none, however many have arrived.
        EXPECT_EQ(renderTrack.ReadyFrames(settings.Key()), test.bOtherSettings ? 0 : test.nWritten);

        pStream->Seek(test.nFrom);
        // The length is also passed as the block size, because the choice is made block by block:
        // in smaller blocks, the early part of the 3001 frames would lie inside the track.
        const Bytes played = Pull(*pStream, test.nFrames, {test.nFrames});
        const size_t nPlayed = std::min(test.nFrames, FRAMES - test.nFrom);
        // Without the track, the expected sound is the effect started afresh at nFrom, since the
        // seek drops what it had played before.
        const Bytes expected = test.bTrack ? FramesOf(track, source, test.nFrom, nPlayed)
                                           : EngineSamples(source, settings.nEffect, test.nFrom, {{nPlayed, LEVELS}});
        EXPECT_EQ(played, expected) << test.nWritten << " written, " << test.nFrames << " from " << test.nFrom;
        EXPECT_EQ(pStream->PlaysRender(), test.bTrack);
    }
}

TEST(LiveStream, BypassPlaysTheSourceAtTheSamePointWhileTheEffectRunsOn)
{
    constexpr size_t BYPASS_AT = 4000;
    constexpr size_t BACK_AT = 11000;
    ForEveryEffectAndShape([&](const Bytes& /*wav*/, const CLiveSource& source, size_t nEffect) {
        const CLiveSettings settings = {nEffect, LEVELS};
        const auto pStream = PreparedStream(source, settings);
        const Bytes before = Pull(*pStream, BYPASS_AT);
        pStream->SetBypass(true);
        const Bytes bypassed = Pull(*pStream, BACK_AT - BYPASS_AT);
        pStream->SetBypass(false);
        const Bytes after = Pull(*pStream, FRAMES - BACK_AT);

        // One run without a break serves both ends. The part from frame 11000 matches only if the
        // effect also worked through the 7000 bypassed frames; had it paused, it would return with
        // the state of frame 4000.
        const Bytes live = EngineSamples(source, nEffect, 0, {{FRAMES, LEVELS}});
        EXPECT_EQ(before, FramesOf(live, source, 0, BYPASS_AT));
        EXPECT_EQ(bypassed, FramesOf(DrySamples(source, nEffect), source, BYPASS_AT, BACK_AT - BYPASS_AT));
        EXPECT_EQ(after, FramesOf(live, source, BACK_AT, FRAMES - BACK_AT));
    });
}

// The track is complete and its settings match, so bypass alone keeps the render from being heard.
// Bypassed pulls still move the position: 2000 frames from 6000 leave it at 8000, where the render
// must take over.
TEST(LiveStream, BypassWinsOverARenderThatHasCome)
{
    const Bytes wav = MusicWav(LIVE_SHAPES[0], FRAMES);
    const auto pSource = HeldSource(wav);
    const CLiveSource& source = *pSource;
    const CLiveSettings settings = {*FindEffectById("compressor"), LEVELS};
    const auto pStream = PreparedStream(source, settings);
    CMessageRecorder recorder;
    ASSERT_EQ(RenderTrack(source, settings, pStream->Track(), recorder), 0);
    pStream->Seek(6000);
    pStream->SetBypass(true);
    EXPECT_EQ(Pull(*pStream, 2000), FramesOf(DrySamples(source, settings.nEffect), source, 6000, 2000));
    EXPECT_FALSE(pStream->PlaysRender());
    pStream->SetBypass(false);
    EXPECT_EQ(Pull(*pStream, 2000), FramesOf(CliSamples(wav, settings), source, 8000, 2000));
    EXPECT_TRUE(pStream->PlaysRender());
}

TEST(LiveStream, StartsAChosenEffectFromItsBeginningWhereItIsChosen)
{
    constexpr size_t CHOSEN_AT = 7000;
    ForEveryEffectAndShape([&](const Bytes& /*wav*/, const CLiveSource& source, size_t nEffect) {
        // Wraps round the catalogue, so effect 0 follows effect 7 and the last seven effects
        // follow the first seven. The effect playing before is thus a different one from the
        // effect chosen.
        const size_t nBefore = (nEffect + 7) % EFFECT_COUNT;
        // Every other time the sliders move in the same block: the new
        // effect starts with them.
        const bool bMove = nEffect % 2 == 0;
        const auto pStream = PreparedStream(source, {nBefore, LEVELS});
        const Bytes before = Pull(*pStream, CHOSEN_AT);
        pStream->ChooseEffect(nEffect);
        for (size_t nSlider = 0; bMove && nSlider < SLIDER_COUNT; ++nSlider)
            pStream->MoveLevel(nSlider, MOVED[nSlider]);
        const Bytes after = Pull(*pStream, FRAMES - CHOSEN_AT);
        EXPECT_EQ(before, EngineSamples(source, nBefore, 0, {{CHOSEN_AT, LEVELS}}));
        // The reference starts at the choice, not at frame 0, so anything carried over from the
        // earlier effect, or any run-up of the new one, would show as a difference.
        EXPECT_EQ(after, EngineSamples(source, nEffect, CHOSEN_AT, {{FRAMES - CHOSEN_AT, bMove ? MOVED : LEVELS}}));
    });
}

TEST(LiveStream, SeeksStartTheEffectOverOrPlayTheRenderWhereItIsThere)
{
    ForEveryEffectAndShape([&](const Bytes& wav, const CLiveSource& source, size_t nEffect) {
        const CLiveSettings settings = {nEffect, LEVELS};
        const auto pStream = PreparedStream(source, settings);
        // Gives the effect a history that the seek must discard; the samples themselves are not
        // needed.
        Pull(*pStream, 3000);
        pStream->Seek(9000);
        EXPECT_EQ(pStream->Position(), 9000u);
        EXPECT_EQ(Pull(*pStream, 2000), EngineSamples(source, nEffect, 9000, {{2000, LEVELS}}));

        CMessageRecorder recorder;
        ASSERT_EQ(RenderTrack(source, settings, pStream->Track(), recorder), 0);
        pStream->Seek(1000);
        // Here the expected samples are cut from a render that began at frame 0, so they carry the
        // effect's history up to frame 1000, unlike the fresh start expected after the first seek.
        EXPECT_EQ(Pull(*pStream, 500), FramesOf(CliSamples(wav, settings), source, 1000, 500));

        pStream->Seek(FRAMES + 5);
        uint8_t aAfter[16];
        EXPECT_EQ(pStream->Pull(aAfter, 1), 0u);
        EXPECT_TRUE(pStream->AtEnd());
    });
}

TEST(LiveStream, PullsWithoutAllocating)
{
    // Everything a listener does while the sound plays, and the render
    // coming in: nothing of it may reach the allocator.
    for (const CShape& shape : LIVE_SHAPES) {
        const auto pSource = HeldSource(MusicWav(shape, FRAMES));
        const CLiveSource& source = *pSource;
        const CLiveSettings settings = {0, LEVELS};
        const auto pStream = PreparedStream(source, settings);
        CMessageRecorder recorder;
        ASSERT_EQ(RenderTrack(source, settings, pStream->Track(), recorder), 0);
        std::vector<uint8_t> block(1024 * source.FrameBytes());
        // Counting starts here, after the stream, the finished render and the block buffer have
        // been made, as those may allocate. Anything added to the loop must not allocate either.
        const CCountedAllocations allocations;
        for (size_t nRound = 0; nRound < 3 * EFFECT_COUNT; ++nRound) {
            pStream->ChooseEffect(nRound % EFFECT_COUNT);
            // Steps through levels within 0 to 100: rounds 0 to 3 give 0, 37, 74 and 10, each to
            // the next slider in turn.
            pStream->MoveLevel(nRound % SLIDER_COUNT, static_cast<int32_t>(nRound * 37 % 101));
            pStream->SetBypass(nRound % 4 == 1);
            if (nRound % 5 == 2)
                pStream->Seek(nRound * 300);
            // Brings back the settings the finished render was made with, so the loop also covers
            // a matching track. The round number is even, so bypass, set only in rounds 1, 5, 9
            // and so on, is off.
            if (nRound == 2 * EFFECT_COUNT) {
                pStream->ChooseEffect(0);
                for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider)
                    pStream->MoveLevel(nSlider, LEVELS[nSlider]);
            }
            // The remainder is taken before 1 is added, so a pull asks for 1 to 1024 frames: never
            // none, and never more than the block holds. Round 17 gives 1037 % 1024 + 1 = 14.
            pStream->Pull(block.data(), 1 + nRound * 61 % 1024);
        }
        EXPECT_EQ(allocations.Count(), 0) << ShapeName(shape);
    }
}

TEST(LiveStream, PullsWithoutAskingAnythingOfTheSystem)
{
    // The single quotes keep the probe's path one word for the shell, even with spaces in it.
    const std::optional<std::vector<std::string>> calls = CallsBetweenMarks("'" KILNMOOR_PULL_PROBE "'");
    if (!calls)
        GTEST_SKIP() << "strace is not installed";
    // An empty list means the trace ran and saw no call between the marks; a missing trace has
    // already skipped the test above and cannot pass for one.
    EXPECT_EQ(*calls, std::vector<std::string>{});
}
