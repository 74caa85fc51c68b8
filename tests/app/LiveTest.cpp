// Live mode as the user meets it: the switch in the window's menu, on F2 and
// on the command line; the controls that stay free while it plays; and the
// samples it plays, taken where the audio output reads them and where the
// sound server receives them, held against the command line's render and the
// engine's block-wise render with the move where it was made.
//
// Plays in real time to the sound server ./test.sh starts, on a null sink of
// the test's own at the file's rate, so that the server passes the samples on
// as they are.

#include "app/CommandLine.h"
#include "app/FileStrip.h"
#include "app/SliderCtrl.h"
#include "tests/app/AppTestSupport.h"

#include <QAudioDevice>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <mutex>

using namespace kilnmoor::apptest;

namespace {

constexpr int PLAY_TIMEOUT_MS = 30000;
// The silence a file starts with, as a take has it.
constexpr double LEAD_IN_SECONDS = 0.05;

// A file's channels, bits per sample and rate.
struct CShape {
    int nChannels, nBits, nRate;
};

// Music-like frames after the lead-in: two tones and noise, as 16-bit values.
std::vector<int32_t> Music(const CShape& shape, double dSeconds)
{
    std::vector<int32_t> samples;
    const int nLeadIn = static_cast<int>(shape.nRate * LEAD_IN_SECONDS);
    const int nFrames = nLeadIn + static_cast<int>(shape.nRate * dSeconds);
    uint32_t nNoise = 7;
    for (int nFrame = 0; nFrame < nFrames; ++nFrame) {
        nNoise = nNoise * 1664525u + 1013904223u;
        for (int nChannel = 0; nChannel < shape.nChannels; ++nChannel) {
            const double dTone = std::sin(nFrame * (nChannel == 0 ? 0.031 : 0.013)) * 14000;
            const double dNoise = (static_cast<double>(nNoise >> 16) / 65536.0 - 0.5) * 9000;
            samples.push_back(nFrame < nLeadIn ? 0 : static_cast<int32_t>(dTone + dNoise));
        }
    }
    return samples;
}

QByteArray Le(uint32_t n, int nBytes)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(n, bytes.data());
    return bytes.left(nBytes);
}

QByteArray SampleBytes(const std::vector<int32_t>& samples, int nBits)
{
    QByteArray data;
    for (const int32_t nSample : samples) {
        if (nBits == 8)
            data.append(static_cast<char>(128 + nSample / 256));
        else
            data.append(Le(static_cast<uint16_t>(nSample), 2));
    }
    return data;
}

QByteArray Wave(const CShape& shape, const std::vector<int32_t>& samples)
{
    const QByteArray data = SampleBytes(samples, shape.nBits);
    const int nBlock = shape.nChannels * shape.nBits / 8;
    return "RIFF" + Le(36 + static_cast<uint32_t>(data.size()), 4) + "WAVE" + "fmt " + Le(16, 4) + Le(1, 2)
        + Le(static_cast<uint32_t>(shape.nChannels), 2) + Le(static_cast<uint32_t>(shape.nRate), 4)
        + Le(static_cast<uint32_t>(shape.nRate * nBlock), 4) + Le(static_cast<uint32_t>(nBlock), 2)
        + Le(static_cast<uint32_t>(shape.nBits), 2) + "data" + Le(static_cast<uint32_t>(data.size()), 4) + data;
}

// The sample bytes kilnmoor-cli writes for the file with the effect at nEffect and these levels.
QByteArray CliSamples(const QString& strSource, size_t nEffect, const CLevels& aLevels, const QString& strDir)
{
    const QString strOut = strDir + QStringLiteral("/cli.wav");
    QProcess cli;
    cli.start(QStringLiteral(KILNMOOR_CLI),
              {QStringLiteral("render"), strSource, strOut, QStringLiteral("--quiet"), QStringLiteral("--effect"),
               QString::number(nEffect), QStringLiteral("--p1"), QString::number(aLevels[0]),
               QStringLiteral("--p2"), QString::number(aLevels[1]), QStringLiteral("--p3"),
               QString::number(aLevels[2])});
    if (!cli.waitForFinished(PLAY_TIMEOUT_MS) || cli.exitCode() != 0)
        return QByteArray();
    const QByteArray file = ReadBytes(strOut);
    return file.size() < 44 ? QByteArray() : file.mid(44, qFromLittleEndian<uint32_t>(file.constData() + 40));
}

// The engine's block-wise render of the file's samples: the effect started
// at the first frame, its sliders moved to aMoved at frame nMoveAt.
QByteArray EngineSamples(const CShape& shape, const QByteArray& samples, size_t nEffect, const CLevels& aLevels,
                         size_t nMoveAt, const CLevels& aMoved)
{
    const std::unique_ptr<CEffect> pEffect = EffectCatalogue()[nEffect].pfnCreate();
    SetLevels(*pEffect, aLevels[0], aLevels[1], aLevels[2]);
    const int nFrameBytes = shape.nChannels * shape.nBits / 8;
    StartStream(*pEffect, {shape.nRate, shape.nBits, shape.nChannels, static_cast<int32_t>(samples.size() / nFrameBytes)});
    QByteArray out(samples.size(), '\0');
    const ESampleFormat format = shape.nBits == 8 ? ESampleFormat::Unsigned8 : ESampleFormat::Signed16;
    const size_t nSplit = nMoveAt * static_cast<size_t>(nFrameBytes);
    const size_t nBytes = static_cast<size_t>(shape.nBits / 8);
    pEffect->ProcessBlock({samples.constData(), out.data(), nSplit / nBytes, format});
    SetLevels(*pEffect, aMoved[0], aMoved[1], aMoved[2]);
    pEffect->Update();
    pEffect->ProcessBlock({samples.constData() + nSplit, out.data() + nSplit,
                           (static_cast<size_t>(samples.size()) - nSplit) / nBytes, format});
    pEffect->Finish();
    return out;
}

// Every block the output read, as it read it.
class CTap final : public ILiveTap {
public:
    struct CBlock {
        uint64_t nFirst = 0;
        size_t nFrames = 0;
        uint32_t nKey = 0;
        bool bRender = false;
    };

    void OnBlock(uint64_t nFirst, const uint8_t* pData, size_t nFrames, uint32_t nKey, bool bRender) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_blocks.push_back({nFirst, nFrames, nKey, bRender});
        m_bytes.append(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(nFrames * m_nFrameBytes));
    }

    // The frames read up to the end of the last block, and that block.
    uint64_t Frames()
    {
        const CBlock last = Last();
        return last.nFirst + last.nFrames;
    }
    CBlock Last()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks.empty() ? CBlock{} : m_blocks.back();
    }
    CBlock At(size_t nBlock)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks.at(nBlock);
    }
    size_t Blocks()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks.size();
    }

    size_t m_nFrameBytes = 4;
    std::mutex m_mutex;
    std::vector<CBlock> m_blocks;
    QByteArray m_bytes;
};

// A null sink of the test's own at a file's rate and channels, and what its
// monitor hears, recorded by parec as 16-bit samples, as the output plays
// every file.
class CTestSink {
public:
    // Named for this process and sink, so that no sink left by another run
    // stands in for it.
    explicit CTestSink(const CShape& shape)
        : m_shape(shape), m_name(QStringLiteral("kilnmoor_live_test_%1_%2")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(++s_nSinks)
                                     .toUtf8())
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                     QStringLiteral("sink_name=") + m_name, QStringLiteral("rate=%1").arg(shape.nRate),
                     QStringLiteral("channels=%1").arg(shape.nChannels), QStringLiteral("format=") + Format()});
        if (pactl.waitForFinished() && pactl.exitCode() == 0)
            m_strModule = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    }
    ~CTestSink()
    {
        StopRecording();
        if (!m_strModule.isEmpty())
            QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), m_strModule});
    }
    CTestSink(const CTestSink&) = delete;
    CTestSink& operator=(const CTestSink&) = delete;

    // The sink as Qt lists it, once Qt has heard of it.
    QAudioDevice Device() const
    {
        for (const QAudioDevice& device : QMediaDevices::audioOutputs()) {
            if (device.id() == m_name)
                return device;
        }
        return QAudioDevice();
    }

    bool StartRecording()
    {
        m_recorder.start(QStringLiteral("parec"),
                         {QStringLiteral("--device=") + m_name + QStringLiteral(".monitor"), QStringLiteral("--raw"),
                          QStringLiteral("--format=") + Format(), QStringLiteral("--rate=%1").arg(m_shape.nRate),
                          QStringLiteral("--channels=%1").arg(m_shape.nChannels), QStringLiteral("--latency-msec=20")});
        return m_recorder.waitForStarted();
    }

    QByteArray StopRecording()
    {
        if (m_recorder.state() == QProcess::NotRunning)
            return QByteArray();
        m_recorder.terminate();
        m_recorder.waitForFinished();
        return m_recorder.readAllStandardOutput();
    }

    bool IsLoaded() const { return !m_strModule.isEmpty(); }

    // The output's own, so that the server converts nothing.
    static QString Format() { return QStringLiteral("s16le"); }

private:
    static inline int s_nSinks = 0;
    CShape m_shape;
    QByteArray m_name;
    QString m_strModule;
    QProcess m_recorder;
};

// The 16-bit samples the output takes for a file's samples: an 8-bit
// file's steps times 256.
QByteArray Widened(const QByteArray& samples, int nBits)
{
    if (nBits == 16)
        return samples;
    QByteArray wide;
    for (const char ch : samples)
        wide.append(Le(static_cast<uint16_t>((static_cast<uint8_t>(ch) - 128) * 256), 2));
    return wide;
}

} // namespace

class LiveTest : public QObject {
    Q_OBJECT

private:
    QString WriteWave(const QString& strName, const CShape& shape, double dSeconds)
    {
        const QString strPath = m_dir.filePath(strName);
        WriteBytes(strPath, Wave(shape, Music(shape, dSeconds)));
        return strPath;
    }

    // The dialog in live mode with a new file of music of shape, called
    // strName, and the effect at nEffect chosen.
    std::unique_ptr<CTestDlg> LiveDialog(const QString& strName, const CShape& shape, double dSeconds, int nEffect)
    {
        auto pDlg = MakeDialog(EffectCatalogue(), WriteWave(strName, shape, dSeconds));
        if (pDlg == nullptr)
            return nullptr;
        pDlg->m_comboEffect->setCurrentIndex(nEffect);
        pDlg->SetLiveMode(true);
        return pDlg;
    }

    // Plays the file in live mode on a sink at its rate, through tap,
    // recording the sink's monitor, until the end or until go, run on the
    // test's thread with the taps so far, returns false; returns what the
    // monitor heard.
    QByteArray Play(CTestDlg& dlg, const CShape& shape, CTap& tap, const std::function<bool(CTap&)>& go)
    {
        CTestSink sink(shape);
        if (!sink.IsLoaded())
            return QByteArray();
        // Qt hears of a new sink from the server a moment later.
        QElapsedTimer clock;
        clock.start();
        QAudioDevice device = sink.Device();
        while (device.isNull() && clock.elapsed() < PLAY_TIMEOUT_MS) {
            QTest::qWait(20);
            device = sink.Device();
        }
        if (device.isNull())
            return QByteArray();
        dlg.m_livePlayer.UseOutput(device);
        tap.m_nFrameBytes = static_cast<size_t>(shape.nChannels * 2);
        dlg.m_livePlayer.SetTap(&tap);
        if (!sink.StartRecording())
            return QByteArray();
        dlg.m_buttonPlay->click();
        clock.start();
        while (dlg.m_livePlayer.IsOpen() && clock.elapsed() < PLAY_TIMEOUT_MS && (!go || go(tap)))
            QTest::qWait(5);
        // What the output held is played out before the recording ends.
        QTest::qWait(3 * CLivePlayer::BUFFER_MS);
        dlg.m_livePlayer.Stop();
        const QByteArray recording = sink.StopRecording();
        dlg.m_livePlayer.SetTap(nullptr);
        return recording;
    }

    // What the sink's monitor recorded is what the output read, sample for
    // sample, lined up where a stretch of the output is found in the
    // recording: all of it but the first frames, which a sound server leaves
    // out of a new stream at its monitor, for a file played to the end; else
    // also but what the output still held when it was stopped.
    static void CompareMonitor(const QByteArray& recording, const QByteArray& tapped, const CShape& shape,
                               bool bToTheEnd = true)
    {
        const qsizetype nFrameBytes = shape.nChannels * 2;
        const qsizetype nFrom = 4096 * nFrameBytes;
        const qsizetype nAt = recording.indexOf(tapped.mid(nFrom, 4096 * nFrameBytes));
        QVERIFY2(nAt >= 0, "the output's sound is not in the recording");
        const qsizetype nHeld = bToTheEnd ? 0 : 2 * qsizetype{CLivePlayer::BUFFER_MS} * shape.nRate / 1000 * nFrameBytes;
        const QByteArray played = tapped.mid(nFrom, tapped.size() - nFrom - nHeld);
        QVERIFY(played.size() > 0);
        QCOMPARE(recording.mid(nAt, played.size()), played);
    }

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (qEnvironmentVariableIsEmpty("KILNMOOR_TEST_SINK") && !SoundOutputAvailable())
            QSKIP("No sound output on this machine; ./test.sh runs these tests with a sound server of its own.");
    }

    // Off as the dialog starts and exactly as it always was; F2, the menu item
    // that a chosen file brings, and the command line turn it on, and the
    // strip comes under the controls.
    void TurnsOnAndOff()
    {
        const QString strSource = WriteWave(QStringLiteral("switch.wav"), {2, 16, 44100}, 0.2);
        auto pDlg = MakeDialog(EffectCatalogue(), strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        const QSize plain = dlg.size();
        QVERIFY(!dlg.IsLiveMode());
        QVERIFY(!dlg.m_stripFile->isVisible());

        QTest::keyClick(&dlg, Qt::Key_F2);
        QVERIFY(dlg.IsLiveMode());
        QVERIFY(dlg.m_actionLive->isChecked());
        QVERIFY(dlg.m_stripFile->isVisible());
        QVERIFY(dlg.size().height() > plain.height());
        QCOMPARE(dlg.size().width(), plain.width());
        QCOMPARE(dlg.m_stripFile->FormatText(), QStringLiteral("44100 Hz・16 ビット・ステレオ"));
        QCOMPARE(dlg.m_stripFile->TimeText(), QStringLiteral("0:00.00 / 0:00.25"));

        // The menu: the switch, checked, with what changes the sound above the
        // version box; 'L' turns it off.
        CModalWatcher watcher;
        QStringList astrMenu;
        watcher.m_handlers.push_back([&astrMenu](QWidget* pWidget) {
            auto* pMenu = qobject_cast<QMenu*>(pWidget);
            QVERIFY(pMenu != nullptr);
            for (const QAction* pAction : pMenu->actions())
                astrMenu.append(pAction->text() + (pAction->isChecked() ? QStringLiteral(" on") : QString()));
            QTimer::singleShot(0, pMenu, [pMenu] { QTest::keyClick(pMenu, Qt::Key_L); });
        });
        const QPoint point(dlg.width() - 5, dlg.height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, dlg.mapToGlobal(point));
        QApplication::sendEvent(&dlg, &event);
        QCOMPARE(astrMenu, (QStringList{QStringLiteral("プリセット"), QStringLiteral("この音の行をコピー"),
                                        QStringLiteral("ライブ再生(&L) on"), QString(),
                                        QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(Quillmere) (&A)...")}));
        QVERIFY(!dlg.IsLiveMode());
        QCOMPARE(dlg.size(), plain);
        QVERIFY(!dlg.m_stripFile->isVisible());
        QVERIFY(IsIdle(dlg));

        const CCommandLine commandLine = ParseCommandLine({QStringLiteral("--live"), QStringLiteral("/tmp/a.wav")});
        QCOMPARE(commandLine.action, CCommandLine::EAction::Run);
        QVERIFY(commandLine.bLive);
        QCOMPARE(commandLine.astrFiles, QStringList{QStringLiteral("/tmp/a.wav")});
        QVERIFY(!ParseCommandLine({QStringLiteral("/tmp/a.wav")}).bLive);
    }

    // While it plays, the sliders, the list and BYPASS stay free and reach
    // the sound; ■ holds it and ▶ goes on from there; at the end the dialog
    // is idle, and ▶ starts again from the beginning.
    void ControlsStayFreeWhilePlaying()
    {
        auto pDlg = LiveDialog(QStringLiteral("free.wav"), {2, 16, 44100}, 1.0, 0);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        CTap tap;
        tap.m_nFrameBytes = 4;
        dlg.m_livePlayer.SetTap(&tap);
        dlg.m_buttonPlay->click();
        QCOMPARE(dlg.m_livePlayer.IsOpen(), true);
        QVERIFY(AllEnabled({dlg.m_sliderParam1, dlg.m_sliderParam2, dlg.m_sliderParam3, dlg.m_checkBypass,
                            dlg.m_comboEffect, dlg.m_buttonStop, dlg.m_buttonSave}));
        QVERIFY(!dlg.m_buttonPlay->isEnabled());
        QCOMPARE(dlg.focusWidget(), dlg.m_buttonStop);

        // The effect chosen and a slider moved reach what plays.
        QTRY_VERIFY_WITH_TIMEOUT(tap.Frames() > 4410, PLAY_TIMEOUT_MS);
        dlg.m_comboEffect->setCurrentIndex(4);
        Q_EMIT dlg.m_comboEffect->activated(4);
        dlg.m_sliderParam1->SetPos(20);
        const uint32_t nKey = CLiveSettings{4, {80, 100, 100}}.Key();
        QTRY_VERIFY_WITH_TIMEOUT(tap.Last().nKey == nKey, PLAY_TIMEOUT_MS);

        dlg.m_buttonStop->click();
        QVERIFY(IsIdle(dlg));
        QVERIFY(dlg.m_livePlayer.IsPaused());
        QTest::qWait(200);
        const uint64_t nHeld = tap.Frames();
        dlg.m_buttonPlay->click();
        QTRY_VERIFY_WITH_TIMEOUT(tap.Frames() > nHeld, PLAY_TIMEOUT_MS);
        {
            const std::lock_guard<std::mutex> lock(tap.m_mutex);
            for (size_t n = 1; n < tap.m_blocks.size(); ++n)
                QCOMPARE(tap.m_blocks[n].nFirst, tap.m_blocks[n - 1].nFirst + tap.m_blocks[n - 1].nFrames);
        }
        QTRY_VERIFY_WITH_TIMEOUT(IsIdle(dlg), PLAY_TIMEOUT_MS);
        QVERIFY(!dlg.m_livePlayer.IsOpen());
        QCOMPARE(dlg.focusWidget(), dlg.m_buttonPlay);
        const size_t nBlocks = tap.Blocks();
        dlg.m_buttonPlay->click();
        QTRY_VERIFY_WITH_TIMEOUT(tap.Blocks() > nBlocks, PLAY_TIMEOUT_MS);
        QCOMPARE(tap.At(nBlocks).nFirst, uint64_t{0});
        dlg.m_buttonStop->click();
        dlg.m_livePlayer.SetTap(nullptr);
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }

    // With the sliders left alone, the output reads exactly the samples the
    // command line writes, and the sound server receives exactly those.
    void PlaysWhatTheCommandLineWrites_data()
    {
        QTest::addColumn<int>("nChannels");
        QTest::addColumn<int>("nBits");
        QTest::addColumn<int>("nRate");
        QTest::newRow("16-bit stereo") << 2 << 16 << 44100;
        QTest::newRow("8-bit mono") << 1 << 8 << 22050;
    }

    void PlaysWhatTheCommandLineWrites()
    {
        QFETCH(int, nChannels);
        QFETCH(int, nBits);
        QFETCH(int, nRate);
        const CShape shape = {nChannels, nBits, nRate};
        auto pDlg = LiveDialog(QStringLiteral("still.wav"), shape, 1.5, 7);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        dlg.m_sliderParam1->SetPos(30);
        CTap tap;
        const QByteArray recording = Play(dlg, shape, tap, {});
        const QByteArray expected = Widened(CliSamples(dlg.m_strPath, 7, {70, 100, 100}, m_dir.path()), nBits);
        QCOMPARE(tap.m_bytes.size(), expected.size());
        QVERIFY(tap.m_bytes == expected);
        CompareMonitor(recording, tap.m_bytes, shape);
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }

    // A slider moved while it plays is heard from the next block on as the
    // engine renders it with the move there; once the render of the new
    // levels has reached the play position, what plays is the command
    // line's render of them. Every block the output reads is one or the
    // other, as it says, and the server receives them all. Played near the
    // end of a long file, so that the render takes a while to get there.
    void ConvergesToTheRenderOfTheNewLevels()
    {
        const CShape shape = {2, 16, 44100};
        // Monster voice: the live effect and the render differ after a move.
        const size_t nEffect = 9;
        auto pDlg = LiveDialog(QStringLiteral("moved.wav"), shape, 120, static_cast<int>(nEffect));
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strSource = dlg.m_strPath;
        constexpr uint64_t START_AT = 100 * 44100;
        Q_EMIT dlg.m_stripFile->SeekRequested(START_AT);
        const CLevels aMoved = {75, 100, 100};
        const uint32_t nKey = CLiveSettings{nEffect, aMoved}.Key();
        CTap tap;
        bool bMoved = false;
        const QByteArray recording = Play(dlg, shape, tap, [&](CTap& heard) {
            // Moved once half a second has played, on until the render of
            // the move has played for half a second.
            const uint64_t nFrames = heard.Frames();
            if (!bMoved && nFrames >= START_AT + 22050) {
                dlg.m_sliderParam1->SetPos(25);
                bMoved = true;
            }
            const std::lock_guard<std::mutex> lock(heard.m_mutex);
            const auto first = std::find_if(heard.m_blocks.begin(), heard.m_blocks.end(),
                                            [nKey](const CTap::CBlock& block) { return block.nKey == nKey && block.bRender; });
            return first == heard.m_blocks.end() || nFrames < first->nFirst + 22050;
        });
        const auto moved = std::find_if(tap.m_blocks.begin(), tap.m_blocks.end(),
                                        [nKey](const CTap::CBlock& block) { return block.nKey == nKey; });
        QVERIFY(moved != tap.m_blocks.end());
        QCOMPARE(tap.m_blocks.front().nFirst, START_AT);
        const uint64_t nMoveAt = moved->nFirst;

        const QByteArray source = ReadBytes(strSource).mid(44);
        const qsizetype nStart = static_cast<qsizetype>(START_AT) * 4;
        const QByteArray live =
            EngineSamples(shape, source.mid(nStart), nEffect, START_LEVELS, nMoveAt - START_AT, aMoved);
        const QByteArray first = CliSamples(strSource, nEffect, START_LEVELS, m_dir.path());
        const QByteArray rendered = CliSamples(strSource, nEffect, aMoved, m_dir.path());
        size_t nLiveAfterMove = 0;
        qsizetype nAt = 0;
        for (const CTap::CBlock& block : tap.m_blocks) {
            const qsizetype nBytes = static_cast<qsizetype>(block.nFrames) * 4;
            const qsizetype nFrom = static_cast<qsizetype>(block.nFirst) * 4;
            const QByteArray& expected = !block.bRender ? live : block.nKey == nKey ? rendered : first;
            const QByteArray read = tap.m_bytes.mid(nAt, nBytes);
            QVERIFY2(read == expected.mid(block.bRender ? nFrom : nFrom - nStart, nBytes),
                     qPrintable(QStringLiteral("the block at frame %1").arg(block.nFirst)));
            // Once the render of the move plays, it plays to the end.
            QVERIFY(block.nFirst < nMoveAt || block.nKey == nKey);
            nLiveAfterMove += block.nFirst >= nMoveAt && !block.bRender ? 1 : 0;
            nAt += nBytes;
        }
        qInfo("moved at %.3f s; %zu blocks played live after it", static_cast<double>(nMoveAt) / 44100, nLiveAfterMove);
        QVERIFY(nLiveAfterMove > 0);
        QVERIFY(tap.m_blocks.back().bRender && tap.m_blocks.back().nKey == nKey);
        CompareMonitor(recording, tap.m_bytes, shape, false);
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }

    // BYPASS while it plays gives the file itself from the next block on, at
    // the same point; the strip seeks.
    void BypassAndSeekWhilePlaying()
    {
        // Fuzz: no delay, and far from the file.
        auto pDlg = LiveDialog(QStringLiteral("bypass.wav"), {2, 16, 44100}, 2.0, 5);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strSource = dlg.m_strPath;
        CTap tap;
        tap.m_nFrameBytes = 4;
        dlg.m_livePlayer.SetTap(&tap);
        dlg.m_buttonPlay->click();
        QTRY_VERIFY_WITH_TIMEOUT(tap.Frames() > 8820, PLAY_TIMEOUT_MS);
        dlg.m_checkBypass->click();
        QVERIFY(dlg.m_checkBypass->isChecked());
        const uint64_t nAsked = tap.Frames();
        QTRY_VERIFY_WITH_TIMEOUT(tap.Frames() > nAsked + 8820, PLAY_TIMEOUT_MS);

        // From the block after the press, the source itself.
        const QByteArray source = ReadBytes(strSource).mid(44);
        {
            const std::lock_guard<std::mutex> lock(tap.m_mutex);
            const CTap::CBlock& last = tap.m_blocks.back();
            const qsizetype nAt = static_cast<qsizetype>(last.nFirst) * 4;
            QVERIFY(tap.m_bytes.right(static_cast<qsizetype>(last.nFrames) * 4) == source.mid(nAt, last.nFrames * 4));
        }

        // A click in the middle of the waveform plays on from the middle.
        const QRect strip = dlg.m_stripFile->rect();
        QTest::mouseClick(dlg.m_stripFile, Qt::LeftButton, {}, QPoint(strip.width() / 2, strip.height() - 4));
        const uint64_t nFrames = static_cast<uint64_t>(source.size() / 4);
        QTRY_VERIFY_WITH_TIMEOUT(tap.Last().nFirst > nFrames * 2 / 5 && tap.Last().nFirst < nFrames * 3 / 5,
                                 PLAY_TIMEOUT_MS);
        dlg.m_buttonStop->click();
        dlg.m_livePlayer.SetTap(nullptr);
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }
};

KILNMOOR_APP_TEST_MAIN(LiveTest)
#include "LiveTest.moc"
