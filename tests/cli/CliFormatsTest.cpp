// The files musicians bring, as ffmpeg and sox write them: 24-bit, 32-bit and
// float WAV files, the extensible format at 96 kHz and with six channels, and
// a Broadcast WAV file with its "bext" and "iXML" chunks before "fmt ". Each
// renders to the bytes of rendering what `ffmpeg -i IN -c:a pcm_s16le` makes
// of it, and says once that its output is 16-bit PCM. What kilnmoor-cli
// still does not read is named with a command that, run, gives a file it
// reads.

#include "tests/support/CliRunner.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace kilnmoor::test;
namespace fs = std::filesystem;

namespace {

const std::string FFMPEG = "ffmpeg -nostdin -loglevel error -y ";
// Half a second of two tones that move against each other, well above 16
// bits of detail, reaching past full scale where a float file can hold it.
const std::string TONES = "-f lavfi -i \"aevalsrc=0.6*sin(2*PI*440*t)*sin(2*PI*3*t)+0.3*sin(2*PI*2001*t)|"
                          "0.7*sin(2*PI*330*t)+0.25*sin(2*PI*4999*t+1):s=44100:d=0.5\" ";
const std::string LOUD_TONES = "-f lavfi -i \"aevalsrc=2.5*sin(2*PI*440*t)|1.3*sin(2*PI*97*t):s=48000:d=0.5\" ";

// A file's chunks in order, id and body.
std::vector<std::pair<std::string, Bytes>> ChunksOf(const Bytes& file)
{
    std::vector<std::pair<std::string, Bytes>> chunks;
    for (size_t nAt = 12; nAt + 8 <= file.size();) {
        const uint32_t nSize = LoadU32(file, nAt + 4);
        const auto at = file.begin() + static_cast<std::ptrdiff_t>(nAt);
        chunks.emplace_back(std::string(at, at + 4), Bytes(at + 8, at + 8 + nSize));
        nAt += 8 + uint64_t{nSize} + (nSize & 1);
    }
    return chunks;
}

Bytes Rebuilt(const std::vector<std::pair<std::string, Bytes>>& chunks)
{
    std::vector<Bytes> out;
    for (const auto& [strId, body] : chunks)
        out.push_back(Chunk(strId, body));
    return RiffWave(out);
}

// A Broadcast WAV file as field recorders write it: "bext" and a long
// "iXML" first, so that "fmt " lies past the first 4 KiB.
Bytes AsBroadcastWave(const Bytes& file)
{
    std::vector<std::pair<std::string, Bytes>> chunks = ChunksOf(file);
    std::vector<std::pair<std::string, Bytes>> ordered;
    Bytes bext(602, 0);
    for (const auto& chunk : chunks) {
        if (chunk.first == "bext")
            bext = chunk.second;
    }
    std::string strXml = "<?xml version=\"1.0\"?><BWFXML><PROJECT>take</PROJECT>";
    while (strXml.size() < 6000)
        strXml += "<TRACK><NAME>boom</NAME><CHANNEL_INDEX>1</CHANNEL_INDEX></TRACK>";
    strXml += "</BWFXML>";
    ordered.emplace_back("bext", bext);
    ordered.emplace_back("iXML", Bytes(strXml.begin(), strXml.end()));
    for (const auto& chunk : chunks) {
        if (chunk.first != "bext")
            ordered.push_back(chunk);
    }
    return Rebuilt(ordered);
}

// The same samples in a plain format block of format tag 1.
Bytes AsFormatTagOne(const Bytes& file)
{
    std::vector<std::pair<std::string, Bytes>> chunks = ChunksOf(file);
    for (auto& [strId, body] : chunks) {
        if (strId == "fmt ") {
            body.resize(16);
            body[0] = 1;
            body[1] = 0;
        }
    }
    return Rebuilt(chunks);
}

class CliFormatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v sox >/dev/null && command -v ffmpeg >/dev/null") != 0)
            GTEST_SKIP() << "sox and ffmpeg are not installed (./test.sh installs them)";
    }

    // Runs strCommand with sh in the test's folder; fails the test unless it succeeds.
    CCliRun Shell(const std::string& strCommand)
    {
        const CCliRun run = RunShell(strCommand, m_dir.Path());
        EXPECT_EQ(run.nStatus, 0) << strCommand << "\n" << run.strErr;
        return run;
    }

    // kilnmoor-cli renders strIn with strEffect; its output's bytes and what it said.
    std::pair<Bytes, std::string> Render(const std::string& strIn, const std::string& strEffect,
                                         const std::string& strOptions = {})
    {
        fs::remove(m_dir / "out.wav");
        const CCliRun run =
            Shell("LANG=C \"$CLI\" render " + Quoted(strIn) + " out.wav --effect " + strEffect + strOptions);
        return {ReadFile(m_dir / "out.wav"), run.strErr};
    }

    CTempDir m_dir;
};

} // namespace

TEST_F(CliFormatsTest, WideFilesRenderAsTheirPcmS16leConversionAndSaySo)
{
    struct CCase {
        const char* pszFile;
        std::string strMake; // from tones.wav, a 32-bit float file of the tones
        const char* pszSamples;
    };
    const CCase cases[] = {
        {"sox24.wav", "sox tones.wav -b 24 sox24.wav", "24-bit integer in the extensible format"},
        {"sox32.wav", "sox tones.wav -e signed -b 32 sox32.wav", "32-bit integer in the extensible format"},
        {"soxfloat.wav", "sox tones.wav -e float -b 32 soxfloat.wav", "32-bit float"},
        {"soxdouble.wav", "sox tones.wav -e float -b 64 soxdouble.wav", "64-bit float"},
        {"ff24.wav", FFMPEG + "-i tones.wav -c:a pcm_s24le ff24.wav", "24-bit integer in the extensible format"},
        {"ff32.wav", FFMPEG + "-i tones.wav -c:a pcm_s32le ff32.wav", "32-bit integer in the extensible format"},
        {"loud.wav", FFMPEG + LOUD_TONES + "-c:a pcm_f32le loud.wav", "32-bit float in the extensible format"},
        {"ff64.wav", FFMPEG + LOUD_TONES + "-c:a pcm_f64le ff64.wav", "64-bit float in the extensible format"},
        {"six96.wav", FFMPEG + "-i tones.wav -ar 96000 -af 'pan=5.1|c0=c0|c1=c1|c2=0.5*c0|c3=c1|c4=c0|c5=0.3*c1' -c:a pcm_s24le six96.wav",
         "24-bit integer in the extensible format"},
        {"bwf.wav", FFMPEG + "-i tones.wav -ar 48000 -c:a pcm_s24le -write_bext 1 -metadata description=take1 bwf0.wav",
         "24-bit integer in the extensible format"},
    };
    Shell(FFMPEG + TONES + "-c:a pcm_f32le tones.wav");
    for (const CCase& c : cases) {
        Shell(c.strMake);
        if (std::string(c.pszFile) == "bwf.wav") {
            const Bytes broadcast = AsBroadcastWave(ReadFile(m_dir / "bwf0.wav"));
            ASSERT_GT(std::string(broadcast.begin(), broadcast.end()).find("fmt "), 4096u);
            WriteFile(m_dir / "bwf.wav", broadcast);
        }
        Shell(FFMPEG + "-i " + c.pszFile + " -c:a pcm_s16le reference.wav");
        for (const char* pszEffect : {"wavefold", "chorus --p1 70", "lofi --p2 30 --effect fuzz --mix 40"}) {
            const auto [rendered, strErr] = Render(c.pszFile, pszEffect);
            EXPECT_EQ(rendered, Render("reference.wav", pszEffect).first) << c.pszFile << " " << pszEffect;
            // Said once, on every render of such a file.
            EXPECT_EQ(strErr, "kilnmoor-cli: note: " + std::string(c.pszFile) + ": " + c.pszSamples
                                  + "; the output is 16-bit PCM (format tag 1).\n")
                << c.pszFile;
        }
        EXPECT_EQ(LoadU16(Render(c.pszFile, "wavefold").first, 20), 1u) << c.pszFile;
        EXPECT_EQ(Render(c.pszFile, "wavefold", " -q").second, "") << c.pszFile;
    }
    // Nothing to say of a file that is written as it is.
    EXPECT_EQ(Render("reference.wav", "wavefold").second.find("note"), std::string::npos);
}

TEST_F(CliFormatsTest, FloatsBeyondFullScaleAndInfinitiesAreHeldAndNaNIsSilence)
{
    // ffmpeg writes the infinities and NaN as they are; its own conversion of
    // them is an accident of the machine (here -32768 or 0), so only there
    // the render is held to the rule rather than to ffmpeg.
    Shell(FFMPEG
          + "-f lavfi -i \"aevalsrc=if(eq(mod(n\\,50)\\,0)\\,1/0\\,if(eq(mod(n\\,50)\\,1)\\,-1/0\\,if(eq(mod(n\\,50)\\,2)"
            "\\,0/0\\,3*sin(2*PI*440*t)))):s=8000:d=0.2\" -c:a pcm_f32le odd.wav");
    Shell(FFMPEG + "-i odd.wav -c:a pcm_s16le reference.wav");
    const std::vector<int32_t> rendered = SamplesOf(Render("odd.wav", "wavefold").first);
    const std::vector<int32_t> reference = SamplesOf(Render("reference.wav", "wavefold").first);
    ASSERT_EQ(rendered.size(), 1600u);
    ASSERT_EQ(reference.size(), rendered.size());
    for (size_t i = 0; i < rendered.size(); ++i) {
        const int32_t aSpecial[] = {32767, -32768, 0};
        EXPECT_EQ(rendered[i], i % 50 < 3 ? aSpecial[i % 50] : reference[i]) << "sample " << i;
    }
}

TEST_F(CliFormatsTest, EightAndSixteenBitFilesInTheExtensibleFormatRenderAsWithFormatTagOne)
{
    Shell(FFMPEG + TONES + "-c:a pcm_f32le tones.wav");
    const char* const apMake[] = {
        "-ac 6 -c:a pcm_s16le",
        "-ar 96000 -c:a pcm_s16le",
        "-ar 96000 -c:a pcm_u8",
    };
    for (const char* pszMake : apMake) {
        Shell(FFMPEG + "-i tones.wav " + pszMake + " ext.wav");
        const Bytes extensible = ReadFile(m_dir / "ext.wav");
        ASSERT_EQ(LoadU16(extensible, 20), 0xFFFEu) << pszMake;
        WriteFile(m_dir / "plain.wav", AsFormatTagOne(extensible));
        for (const char* pszEffect : {"wavefold", "monster --p1 40"}) {
            const auto [rendered, strErr] = Render("ext.wav", pszEffect);
            EXPECT_EQ(rendered, Render("plain.wav", pszEffect).first) << pszMake << " " << pszEffect;
            EXPECT_NE(strErr.find("in the extensible format; the output is "), std::string::npos) << strErr;
        }
    }
}

TEST_F(CliFormatsTest, EveryHintGivesACommandThatMakesAFileItReads)
{
    Shell(FFMPEG + TONES + "-c:a pcm_s16le tones.wav");
    const Bytes broadcast = AsBroadcastWave(ReadFile(m_dir / "tones.wav"));
    struct CCase {
        const char* pszFile;
        std::string strMake;
        const char* pszWhat;
    };
    const CCase cases[] = {
        {"a.flac", FFMPEG + "-i tones.wav a.flac", "a FLAC file"},
        {"a.mp3", FFMPEG + "-i tones.wav a.mp3", "an MP3 file"},
        {"a.ogg", FFMPEG + "-i tones.wav -c:a libvorbis a.ogg", "an Ogg file"},
        {"a.opus", FFMPEG + "-i tones.wav a.opus", "an Ogg file"},
        {"a.aiff", FFMPEG + "-i tones.wav a.aiff", "an AIFF file"},
        {"a.m4a", FFMPEG + "-i tones.wav a.m4a", "an MP4 (M4A) file"},
        {"a.aac", FFMPEG + "-i tones.wav a.aac", "an AAC file"},
        {"rf64.wav", FFMPEG + "-i tones.wav -ar 96000 -ac 6 -c:a pcm_s24le -rf64 always rf64.wav", "an RF64 file"},
        {"rifx.wav", "sox tones.wav -B rifx.wav", "a big-endian RIFX file"},
        {"msadpcm.wav", FFMPEG + "-i tones.wav -c:a adpcm_ms msadpcm.wav", "a compressed WAV file (MS ADPCM)"},
        {"ima.wav", FFMPEG + "-i tones.wav -c:a adpcm_ima_wav ima.wav", "a compressed WAV file (IMA ADPCM)"},
        {"alaw.wav", FFMPEG + "-i tones.wav -c:a pcm_alaw alaw.wav", "a compressed WAV file (A-law)"},
        {"mulaw.wav", FFMPEG + "-i tones.wav -c:a pcm_mulaw mulaw.wav", "a compressed WAV file (mu-law)"},
        {"gsm.wav", FFMPEG + "-i tones.wav -ar 8000 -ac 1 -c:a libgsm_ms gsm.wav", "a compressed WAV file (GSM 6.10)"},
        {"mp2.wav", FFMPEG + "-i tones.wav -c:a mp2 mp2.wav", "a compressed WAV file (MPEG)"},
        {"mp3.wav", FFMPEG + "-i tones.wav -c:a libmp3lame mp3.wav", "a compressed WAV file (MP3)"},
        {"wma.wav", FFMPEG + "-i tones.wav -c:a wmav2 wma.wav", "a compressed WAV file (WMA)"},
        // "fmt " past the first 4 KiB.
        {"bwf-alaw.wav", FFMPEG + "-i bwf.wav -c:a pcm_alaw bwf0.wav", "a compressed WAV file (A-law)"},
        // The command does not write over its own source.
        {"OUT.wav", FFMPEG + "-i tones.wav -c:a adpcm_ms -f wav OUT.wav", "a compressed WAV file (MS ADPCM)"},
        {"my take.wav", "sox tones.wav -B 'my take.wav'", "a big-endian RIFX file"},
    };
    WriteFile(m_dir / "bwf.wav", broadcast);
    for (const CCase& c : cases) {
        Shell(c.strMake);
        if (std::string(c.pszFile) == "bwf-alaw.wav")
            WriteFile(m_dir / c.pszFile, AsBroadcastWave(ReadFile(m_dir / "bwf0.wav")));
        const CCliRun refused = RunShell("LANG=C \"$CLI\" render " + Quoted(c.pszFile) + " x.wav --effect fuzz", m_dir.Path());
        EXPECT_EQ(refused.nStatus, 1) << c.pszFile;
        const std::string strStart = "this is " + std::string(c.pszWhat) + ": ";
        const size_t nHint = refused.strErr.rfind(strStart);
        ASSERT_NE(nHint, std::string::npos) << c.pszFile << "\n" << refused.strErr;
        std::string strCommand = refused.strErr.substr(nHint + strStart.size());
        ASSERT_EQ(strCommand.back(), '\n');
        strCommand.pop_back();
        const std::string strOut = std::string(c.pszFile) == "OUT.wav" ? "OUT2.wav" : "OUT.wav";
        const std::string strName = c.pszFile;
        const std::string strWord = strName.find(' ') == std::string::npos ? strName : Quoted(strName);
        EXPECT_EQ(strCommand, "ffmpeg -i " + strWord + " -c:a pcm_s16le " + strOut) << c.pszFile;
        fs::remove(m_dir / strOut);
        Shell(strCommand + " </dev/null");
        Shell("\"$CLI\" render " + strOut + " x.wav --effect fuzz -q");
        fs::remove(m_dir / strOut);
    }
}

TEST_F(CliFormatsTest, AFormatNothingHereConvertsIsNamedWithTheWayOut)
{
    // ffmpeg does not read these either: no command, but the way out.
    Bytes unknownGuid = ExtensibleFormat(2, 44100, 16);
    unknownGuid[30] ^= 0xFF;
    const Bytes data = Chunk("data", Bytes(4000, 3));
    const std::pair<const char*, Bytes> cases[] = {
        {"a WAV file of 16-bit float samples", RiffWave({Chunk("fmt ", FormatBlock(1, 8000, 16, 3)), data})},
        {"a WAV file in the extensible format of an unknown sub-format", RiffWave({Chunk("fmt ", unknownGuid), data})},
        {"a compressed WAV file (format tag 0x1234)", RiffWave({Chunk("fmt ", FormatBlock(2, 8000, 16, 0x1234)), data})},
    };
    for (const auto& [pszWhat, file] : cases) {
        WriteFile(m_dir / "odd.wav", file);
        EXPECT_NE(RunShell("ffmpeg -nostdin -loglevel quiet -i odd.wav -c:a pcm_s16le OUT.wav", m_dir.Path()).nStatus, 0)
            << pszWhat;
        const CCliRun run = RunShell("LANG=C \"$CLI\" render odd.wav x.wav --effect fuzz", m_dir.Path());
        EXPECT_EQ(run.nStatus, 1);
        const std::string strHint =
            "this is " + std::string(pszWhat) + ": export it again as a PCM WAV file from the program that made it\n";
        EXPECT_EQ(run.strErr.substr(run.strErr.size() - std::min(run.strErr.size(), strHint.size())), strHint)
            << run.strErr;
    }
}
