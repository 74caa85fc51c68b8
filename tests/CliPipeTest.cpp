// kilnmoor-cli between the real sox and ffmpeg in pipes, both ways: streams
// with a known length, and streams whose length no header tells.

#include "tests/support/CliRunner.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kilnmoor::test;

namespace {

// The samples of any 16-bit PCM WAV file, wherever its "data" chunk is.
std::vector<int32_t> DataSamples(const Bytes& wav)
{
    for (size_t nOffset = 12; nOffset + 8 <= wav.size();) {
        const uint32_t nSize = LoadU32(wav, nOffset + 4);
        if (std::memcmp(wav.data() + nOffset, "data", 4) == 0) {
            std::vector<int32_t> samples;
            for (size_t i = nOffset + 8; i + 1 < wav.size() && i < nOffset + 8 + nSize; i += 2)
                samples.push_back(static_cast<int16_t>(LoadU16(wav, i)));
            return samples;
        }
        nOffset += 8 + nSize + (nSize & 1);
    }
    return {};
}

} // namespace

TEST(CliPipeTest, SoxAndFfmpegFeedAndReadTheCommandLineThroughPipes)
{
    if (std::system("command -v sox >/dev/null && command -v ffmpeg >/dev/null") != 0)
        GTEST_SKIP() << "sox and ffmpeg are not installed (./test.sh installs them)";
    CTempDir dir;
    std::vector<int32_t> samples;
    for (int i = 0; i < 2 * 70000; ++i)
        samples.push_back((i * 7919) % 50001 - 25000);
    WriteFile(dir / "in.wav", PcmWav(samples, 2));
    const std::string strRaw = "-t raw -r 44100 -e signed -b 16 -c 2";
    const std::string strEffect = " --effect monster --p1 40 --effect lofi --p2 60 --mix 80";
    ASSERT_EQ(RunShell("\"$CLI\" render in.wav plain.wav" + strEffect, dir.Path()).nStatus, 0);
    const Bytes plain = ReadFile(dir / "plain.wav");
    const std::vector<int32_t> expected = SamplesOf(plain);
    const std::string strFf = "ffmpeg -nostdin -loglevel error -y ";

    struct Case {
        const char* pszName;
        std::string strPipeline; // leaves out.wav
        bool bBytesEqual;        // out.wav is kilnmoor-cli's own file, byte for byte
    };
    const Case aCases[] = {
        // Known lengths: the header is right from the first byte.
        {"sox | cli | sox", "sox in.wav -t wav - | \"$CLI\" render - -" + strEffect + " | sox -t wav - out.wav", false},
        {"cat | cli | cat", "cat in.wav | \"$CLI\" render - -" + strEffect + " | cat > out.wav", true},
        // ffmpeg writes 0xFFFFFFFF sizes and a LIST chunk into a pipe.
        {"ffmpeg | cli > file", strFf + "-i in.wav -f wav - | \"$CLI\" render - out.wav" + strEffect, true},
        {"ffmpeg | cli | ffmpeg",
         strFf + "-i in.wav -f wav - | \"$CLI\" render - -" + strEffect + " | " + strFf + "-f wav -i - -c:a pcm_s16le out.wav",
         false},
        // sox writes its own mark when its source has no length: raw samples.
        {"sox raw | cli | ffmpeg",
         "sox in.wav " + strRaw + " - | sox -V1 " + strRaw + " - -t wav - | \"$CLI\" render - -" + strEffect + " | " + strFf
             + "-f wav -i - -c:a pcm_s16le out.wav",
         false},
        {"ffmpeg | cli | sox", strFf + "-i in.wav -f wav - | \"$CLI\" render - -" + strEffect + " | sox -t wav - out.wav",
         false},
        // An open-ended stream into a file that can seek: the sizes are patched.
        {"ffmpeg | cli - - > file", strFf + "-i in.wav -f wav - | \"$CLI\" render - -" + strEffect + " > out.wav", true},
        {"ffmpeg | cli /dev/stdout > file",
         strFf + "-i in.wav -f wav - | \"$CLI\" render - /dev/stdout" + strEffect + " > out.wav", true},
    };
    for (const Case& c : aCases) {
        std::filesystem::remove(dir / "out.wav");
        const CCliRun run = RunShell(c.strPipeline, dir.Path());
        EXPECT_EQ(run.nStatus, 0) << c.pszName << "\n" << run.strErr;
        EXPECT_EQ(run.strErr.find("sox WARN"), std::string::npos) << c.pszName << "\n" << run.strErr;
        const Bytes out = ReadFile(dir / "out.wav");
        if (c.bBytesEqual) {
            EXPECT_EQ(out, plain) << c.pszName;
        }
        EXPECT_EQ(DataSamples(out), expected) << c.pszName;
    }

    // What kilnmoor-cli writes into a pipe for a stream of unknown length:
    // sox's mark for "to the end", which both tools read without a warning.
    const CCliRun marked = RunShell(strFf + "-i in.wav -f wav - | \"$CLI\" render - -" + strEffect + " | cat > piped.wav",
                                    dir.Path());
    ASSERT_EQ(marked.nStatus, 0);
    const Bytes piped = ReadFile(dir / "piped.wav");
    EXPECT_EQ(LoadU32(piped, 40), 0x7FFFF000u);
    EXPECT_EQ(Bytes(piped.begin() + 44, piped.end()), Bytes(plain.begin() + 44, plain.end()));
    const CCliRun stat = RunShell("sox -V2 -t wav - -n stat < piped.wav", dir.Path());
    const size_t nRead = stat.strErr.find("Samples read:");
    ASSERT_NE(nRead, std::string::npos) << stat.strErr;
    EXPECT_EQ(std::stoul(stat.strErr.substr(nRead + 13)), 140000u) << stat.strErr;
    EXPECT_EQ(stat.strErr.find("WARN"), std::string::npos) << stat.strErr;

    // Saved to files, such streams keep their placeholders, and are read to
    // their ends as sox and ffmpeg read them: kilnmoor-cli's own, sox's mark,
    // and ffmpeg's 0xFFFFFFFF with a LIST chunk before the samples. Wave
    // folding at its starting sliders passes the sound through.
    ASSERT_EQ(RunShell(strFf + "-i in.wav -f wav - | cat > ffmpeg.wav", dir.Path()).nStatus, 0);
    ASSERT_EQ(LoadU32(ReadFile(dir / "ffmpeg.wav"), 4), 0xFFFFFFFFu);
    for (const char* pszSaved : {"piped.wav", "ffmpeg.wav"}) {
        const CCliRun saved = RunShell(std::string("\"$CLI\" render ") + pszSaved + " again.wav --effect wavefold", dir.Path());
        EXPECT_EQ(saved.nStatus, 0) << pszSaved << "\n" << saved.strErr;
        EXPECT_EQ(DataSamples(ReadFile(dir / "again.wav")), DataSamples(ReadFile(dir / pszSaved))) << pszSaved;
    }
}

TEST(CliPipeTest, AFailureInAPipeEndsTheStreamWithItsMessage)
{
    CTempDir dir;
    std::vector<int32_t> samples(20000, 1000);
    Bytes file = PcmWav(samples, 2);
    file.resize(file.size() - 1000); // a real data size the stream falls short of
    WriteFile(dir / "short.wav", file);
    const CCliRun run = RunShell("cat short.wav | LANG=C \"$CLI\" render - - --effect fuzz | wc -c", dir.Path());
    EXPECT_NE(run.strErr.find("error 1000: "), std::string::npos) << run.strErr;
    EXPECT_NE(run.strErr.find("stdin: the file ends after"), std::string::npos) << run.strErr;
    const CCliRun status = RunShell("cat short.wav | \"$CLI\" render - - --effect fuzz > /dev/null", dir.Path());
    EXPECT_EQ(status.nStatus, 1);
}
