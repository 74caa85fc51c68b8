// Hearing the result: Play, Stop, BYPASS and the end of playback, played for
// real through the machine's sound server, and the temporary preview file.
// Without a sound output there is nothing to test here (NoSoundTest covers
// that case); ./test.sh provides one.

#include "app/SliderCtrl.h"
#include "engine/Texts.h"
#include "tests/app/AppTestSupport.h"

#include <QAudioDevice>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <memory>
#include <sys/stat.h>
#include <thread>

using namespace kilnmoor::apptest;

namespace {

// Long enough for the end of playback to come back within a few seconds.
constexpr double SHORT_SECONDS = 0.2;
// Long enough to be still playing while a test acts on it.
constexpr double LONG_SECONDS = 8.0;
// From Play to the end notice of a short file, whatever the machine's load.
constexpr int END_TIMEOUT_MS = 30000;

// A PCM WAV file of a 440 Hz tone.
QByteArray WaveBytes(int nBits, int nChannels, int nRate, double dSeconds)
{
    const int nBytes = nBits / 8;
    const int nFrames = static_cast<int>(nRate * dSeconds);
    QByteArray data;
    for (int nFrame = 0; nFrame < nFrames; ++nFrame) {
        const auto nValue = static_cast<int32_t>(8000 * std::sin(2 * M_PI * 440 * nFrame / nRate));
        for (int nChannel = 0; nChannel < nChannels; ++nChannel) {
            if (nBits == 8) {
                data.append(static_cast<char>(128 + nValue / 256));
                continue;
            }
            const int32_t nScaled = nBits == 24 ? nValue * 256 : nValue;
            for (int nByte = 0; nByte < nBytes; ++nByte)
                data.append(static_cast<char>((nScaled >> (8 * nByte)) & 0xFF));
        }
    }
    const auto le32 = [](uint32_t n) {
        QByteArray bytes(4, '\0');
        qToLittleEndian(n, bytes.data());
        return bytes;
    };
    const auto le16 = [](uint16_t n) {
        QByteArray bytes(2, '\0');
        qToLittleEndian(n, bytes.data());
        return bytes;
    };
    return "RIFF" + le32(36 + data.size()) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(nChannels)
           + le32(nRate) + le32(nRate * nChannels * nBytes) + le16(nChannels * nBytes) + le16(nBits)
           + "data" + le32(data.size()) + data;
}

} // namespace

class PlaybackTest : public QObject {
    Q_OBJECT

private:
    QString Path(const QString& strName) const { return m_dir.filePath(strName); }

    QString WriteWave(const QString& strName, int nBits, double dSeconds, int nChannels = 1)
    {
        const QString strPath = Path(strName);
        WriteBytes(strPath, WaveBytes(nBits, nChannels, 8000, dSeconds));
        return strPath;
    }

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Under test.sh the tests play to its own sound server's null output;
    // elsewhere to whatever output the machine has.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QByteArray sink = qgetenv("KILNMOOR_TEST_SINK");
        if (sink.isEmpty() && !SoundOutputAvailable())
            QSKIP("No sound output on this machine; ./test.sh runs these tests with a sound server of its own.");
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        qInfo("Playing to %s (%s)", output.id().constData(), qPrintable(output.description()));
        if (!sink.isEmpty())
            QCOMPARE(output.id(), sink);
    }

    // Play renders the chosen effect into the temporary file, plays it with
    // only Stop and "終了" left enabled, and the end of playback returns the
    // dialog to idle with the focus on Play.
    void PlayRendersAndEnds()
    {
        const QString strSource = WriteWave(QStringLiteral("tone16.wav"), 16, SHORT_SECONDS, 2);
        auto pDlg = MakeDialog(EffectCatalogue(), strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        dlg.m_comboEffect->setCurrentIndex(4);
        dlg.m_sliderParam1->SetPos(30);

        const QString strTemp = dlg.m_tempFile.Path();
        const QFileInfo temp(strTemp);
        QCOMPARE(temp.absolutePath(), QDir::tempPath());
        QVERIFY(temp.fileName().startsWith(QStringLiteral("~kw")));
        QVERIFY(temp.fileName().endsWith(QStringLiteral(".wav")));

        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        QCOMPARE(dlg.focusWidget(), dlg.m_buttonStop);
        const QString strExpected = Path(QStringLiteral("expected.wav"));
        QCOMPARE(dlg.Render(strExpected), std::optional<int32_t>(0));
        QCOMPARE(ReadBytes(strTemp), ReadBytes(strExpected));

        QTRY_VERIFY_WITH_TIMEOUT(IsIdle(dlg), END_TIMEOUT_MS);
        QCOMPARE(dlg.focusWidget(), dlg.m_buttonPlay);
        QCOMPARE(dlg.m_tempFile.Path(), strTemp);
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
        QCOMPARE(watcher.m_nUnexpected, 0);
    }

    // Each Play renders anew into the same file, with the sliders as they
    // are then. The file stays private to the user, also when it had gone.
    void PlayingTwiceRendersAgain()
    {
        const QString strSource = WriteWave(QStringLiteral("tone8.wav"), 8, SHORT_SECONDS);
        auto pDlg = MakeDialog(EffectCatalogue(), strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strTemp = dlg.m_tempFile.Path();

        QCOMPARE(FileMode(strTemp), 0600);

        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        const QByteArray first = ReadBytes(strTemp);
        QVERIFY(first.size() > 44);
        QCOMPARE(FileMode(strTemp), 0600);
        QTRY_VERIFY_WITH_TIMEOUT(IsIdle(dlg), END_TIMEOUT_MS);

        QVERIFY(QFile::remove(strTemp));
        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        QCOMPARE(dlg.m_tempFile.Path(), strTemp);
        QCOMPARE(ReadBytes(strTemp), first);
        QCOMPARE(FileMode(strTemp), 0600);
        QTRY_VERIFY_WITH_TIMEOUT(IsIdle(dlg), END_TIMEOUT_MS);

        dlg.m_sliderParam1->SetPos(0);
        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        QVERIFY(ReadBytes(strTemp) != first);
        QCOMPARE(FileMode(strTemp), 0600);
        QTRY_VERIFY_WITH_TIMEOUT(IsIdle(dlg), END_TIMEOUT_MS);
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }

    // Another user's link in place of a preview file that had gone does not
    // make the render write where it points: the preview moves to a new
    // private file, and the link and its target stay as they are.
    void LinkInPlaceOfThePreviewFile()
    {
        const QString strSource = WriteWave(QStringLiteral("linked.wav"), 16, SHORT_SECONDS);
        auto pDlg = MakeDialog(EffectCatalogue(), strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strTemp = dlg.m_tempFile.Path();
        const QString strVictim = Path(QStringLiteral("victim.txt"));
        WriteBytes(strVictim, QByteArrayLiteral("someone's notes"));
        QVERIFY(QFile::remove(strTemp));
        QVERIFY(QFile::link(strVictim, strTemp));

        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        QCOMPARE(ReadBytes(strVictim), QByteArrayLiteral("someone's notes"));
        QVERIFY(QFileInfo(strTemp).isSymLink());
        QVERIFY(dlg.m_tempFile.Path() != strTemp);
        QVERIFY(QFileInfo(dlg.m_tempFile.Path()).fileName().startsWith(QStringLiteral("~kw")));
        QVERIFY(ReadBytes(dlg.m_tempFile.Path()).size() > 44);
        QCOMPARE(FileMode(dlg.m_tempFile.Path()), 0600);
        dlg.m_buttonStop->click();
        const QString strNewTemp = dlg.m_tempFile.Path();
        dlg.m_buttonOK->click();
        QVERIFY(!QFile::exists(strNewTemp));
        QVERIFY(QFile::remove(strTemp));
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }

    // Stop ends playback at once. A notice that arrives afterwards, like
    // one about the playback just stopped, only keeps the dialog idle.
    void StopDuringPlayback()
    {
        const QString strSource = WriteWave(QStringLiteral("long.wav"), 16, LONG_SECONDS);
        auto pDlg = MakeDialog(EffectCatalogue(), strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;

        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        const uint32_t nDeviceId = dlg.m_player.m_nDeviceId;
        QTest::qWait(300);
        QVERIFY(IsPlaying(dlg));
        dlg.m_buttonStop->click();
        QVERIFY(IsIdle(dlg));
        QCOMPARE(dlg.focusWidget(), dlg.m_buttonPlay);

        QApplication::postEvent(&dlg, new CMediaNotifyEvent(nDeviceId, 0, QString()));
        QApplication::sendPostedEvents(&dlg);
        QVERIFY(IsIdle(dlg));
        QTest::qWait(500);
        QVERIFY(IsIdle(dlg));
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }

    // BYPASS plays the source itself: nothing is rendered, and the effect
    // list is not even looked at.
    void BypassPlaysTheSource_data()
    {
        QTest::addColumn<bool>("bSelection");
        QTest::newRow("effect selected") << true;
        QTest::newRow("no effect selected") << false;
    }

    void BypassPlaysTheSource()
    {
        QFETCH(bool, bSelection);
        const QString strSource = WriteWave(QStringLiteral("bypass.wav"), 16, SHORT_SECONDS);
        auto pDlg = MakeDialog(EffectCatalogue(), strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        if (!bSelection)
            dlg.m_comboEffect->setCurrentIndex(-1);
        dlg.m_checkBypass->setChecked(true);

        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        QCOMPARE(QFileInfo(dlg.m_tempFile.Path()).size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(IsIdle(dlg), END_TIMEOUT_MS);
        QVERIFY(dlg.m_checkBypass->isChecked());
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }

    // A file the player cannot play: one message in Japanese that says why,
    // the player's own words under it, and the dialog stays idle, also after
    // the player has had its say.
    void BypassOnAnUnplayableFile_data()
    {
        QTest::addColumn<QString>("strName");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("strText");
        const QString strCannotPlay = QStringLiteral("このファイルは再生できません。");
        QTest::newRow("text") << QStringLiteral("notes.wav") << QByteArray("just some notes, not a sound\n")
                              << strCannotPlay;
        QTest::newRow("empty") << QStringLiteral("empty.wav") << QByteArray() << strCannotPlay;
        QTest::newRow("missing") << QStringLiteral("missing.wav") << QByteArray()
                                 << QStringLiteral("ファイルが見つからないため、再生できません。");
        QTest::newRow("folder") << QStringLiteral("folder.wav") << QByteArray()
                                << QStringLiteral("ファイルを開けないため、再生できません。");
        // Which the player would wait to open, for a writer, with the window frozen.
        QTest::newRow("pipe") << QStringLiteral("pipe.wav") << QByteArray()
                              << QStringLiteral("ファイルを開けないため、再生できません。");
    }

    void BypassOnAnUnplayableFile()
    {
        QFETCH(QString, strName);
        QFETCH(QByteArray, contents);
        QFETCH(QString, strText);
        const QString strSource = Path(strName);
        if (strName == QStringLiteral("folder.wav"))
            QVERIFY(QDir(m_dir.path()).mkpath(strName));
        else if (strName == QStringLiteral("pipe.wav"))
            QCOMPARE(mkfifo(QFile::encodeName(strSource).constData(), 0600), 0);
        else if (strName != QStringLiteral("missing.wav"))
            WriteBytes(strSource, contents);
        CPipeLetGo letGo(strSource, true);
        auto pDlg = MakeDialog(EffectCatalogue(), strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        dlg.m_checkBypass->setChecked(true);

        dlg.m_buttonPlay->click();
        QVERIFY(IsIdle(dlg));
        QTest::qWait(500);
        QVERIFY(IsIdle(dlg));
        QCOMPARE(watcher.m_boxes.size(), size_t{1});
        const CShownBox& box = watcher.m_boxes[0];
        QCOMPARE(box.strText, strText);
        QVERIFY(!box.strDetail.isEmpty());
        QCOMPARE(box.strTitle, QStringLiteral("Kilnmoor"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.pParent, static_cast<QWidget*>(&dlg));
        QCOMPARE(dlg.m_strPath, strSource);
        QCOMPARE(watcher.m_nUnexpected, 0);
        QVERIFY(!letGo.Finish());
    }

    // A render that fails says why, and nothing plays.
    void FailedRenderPlaysNothing()
    {
        const QString strSource = WriteWave(QStringLiteral("tone24.wav"), 24, SHORT_SECONDS);
        auto pDlg = MakeDialog(EffectCatalogue(), strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;

        dlg.m_buttonPlay->click();
        QVERIFY(IsIdle(dlg));
        QCOMPARE(watcher.m_boxes.size(), size_t{1});
        QCOMPARE(watcher.m_boxes[0].strText, QString::fromStdString(ErrorText(ERROR_UNSUPPORTED_FORMAT)));
        QCOMPARE(QFileInfo(dlg.m_tempFile.Path()).size(), 0);
    }

    // A file dropped during playback becomes the source while the preview
    // goes on; Play then replaces the preview with one of the new file.
    void DropDuringPlayback()
    {
        const QString strSource = WriteWave(QStringLiteral("first.wav"), 16, LONG_SECONDS);
        auto pDlg = MakeDialog(EffectCatalogue(), strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        const uint32_t nFirstId = dlg.m_player.m_nDeviceId;

        const QString strSecond = WriteWave(QStringLiteral("second.wav"), 8, SHORT_SECONDS);
        dlg.OnDropFiles({strSecond});
        QCOMPARE(dlg.m_strPath, strSecond);
        QCOMPARE(dlg.m_editPath->text(), strSecond);
        for (QWidget* pControl : WorkingGroup(dlg))
            QVERIFY(pControl->isEnabled());
        QVERIFY(dlg.m_buttonStop->isEnabled());
        QVERIFY(dlg.m_player.IsOpen());
        QCOMPARE(dlg.m_player.m_nDeviceId, nFirstId);

        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        QVERIFY(dlg.m_player.m_nDeviceId != nFirstId);
        // A late notice of the replaced playback does not stop this one.
        QApplication::postEvent(&dlg, new CMediaNotifyEvent(nFirstId, 0, QString()));
        QApplication::sendPostedEvents(&dlg);
        QVERIFY(IsPlaying(dlg));
        QTRY_VERIFY_WITH_TIMEOUT(IsIdle(dlg), END_TIMEOUT_MS);
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }

    // A failure during playback ends it like Stop, then says why, once, in
    // Japanese, with the player's words under it.
    void FailureDuringPlayback()
    {
        const QString strSource = WriteWave(QStringLiteral("fails.wav"), 16, LONG_SECONDS);
        auto pDlg = MakeDialog(EffectCatalogue(), strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        const uint32_t nDeviceId = dlg.m_player.m_nDeviceId;

        const QString strReason = QStringLiteral("pa_stream_writable_size() failed: Connection terminated");
        QApplication::postEvent(&dlg, new CMediaNotifyEvent(nDeviceId, PLAYER_NO_SOUND_OUTPUT, strReason));
        QApplication::postEvent(&dlg, new CMediaNotifyEvent(nDeviceId, 0, QString()));
        QTRY_COMPARE(watcher.m_boxes.size(), size_t{1});
        QVERIFY(IsIdle(dlg));
        QCOMPARE(watcher.m_boxes[0].strText, QStringLiteral("音声の出力先がないため、再生できません。"));
        QCOMPARE(watcher.m_boxes[0].strDetail, strReason);
        QTest::qWait(100);
        QCOMPARE(watcher.m_boxes.size(), size_t{1});

        // A failure the player could not explain gets the general text.
        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        QApplication::postEvent(&dlg, new CMediaNotifyEvent(dlg.m_player.m_nDeviceId, 99, QStringLiteral("?")));
        QTRY_COMPARE(watcher.m_boxes.size(), size_t{2});
        QCOMPARE(watcher.m_boxes[1].strText, QStringLiteral("未定義のエラーです"));
        QCOMPARE(watcher.m_boxes[1].strDetail, QStringLiteral("?"));
        QVERIFY(IsIdle(dlg));
    }

    // Play renders beside the window: while it renders, the window answers
    // with only "終了" enabled and nothing plays yet; the preview starts when
    // the render has ended.
    void PlayRendersBesideTheWindow()
    {
        const QString strSource = WriteWave(QStringLiteral("gated.wav"), 16, SHORT_SECONDS * 10);
        auto pDlg = MakeDialog(GatedCatalogue(), strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        g_gate.Close(1000);
        bool bSeen = false;
        WhenHeld(&dlg, [&] {
            QVERIFY(g_gate.renderThread != std::this_thread::get_id());
            QCOMPARE(Enabled(dlg), RENDERING);
            QVERIFY(!dlg.m_player.IsOpen());
            bSeen = true;
        });
        dlg.m_buttonPlay->click();
        g_gate.Open();
        QVERIFY(bSeen);
        QVERIFY(IsPlaying(dlg));
        QCOMPARE(ReadBytes(dlg.m_tempFile.Path()).mid(44), ReadBytes(strSource).mid(44));
        QTRY_VERIFY_WITH_TIMEOUT(IsIdle(dlg), END_TIMEOUT_MS);
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }

    // However the dialog closes, and whether or not anything was played,
    // the temporary file goes with it; a playing preview stops.
    void ClosingRemovesTheTemporaryFile_data()
    {
        QTest::addColumn<int>("nPlays");
        QTest::addColumn<bool>("bStillPlaying");
        QTest::addColumn<bool>("bEndButton");
        QTest::newRow("never played") << 0 << false << true;
        QTest::newRow("played") << 1 << false << true;
        QTest::newRow("playing, end button") << 1 << true << true;
        QTest::newRow("playing, close box") << 1 << true << false;
    }

    void ClosingRemovesTheTemporaryFile()
    {
        QFETCH(int, nPlays);
        QFETCH(bool, bStillPlaying);
        QFETCH(bool, bEndButton);
        const double dSeconds = bStillPlaying ? LONG_SECONDS : SHORT_SECONDS;
        const QString strSource = WriteWave(QStringLiteral("close.wav"), 16, dSeconds);
        auto pDlg = MakeDialog(EffectCatalogue(), strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strTemp = dlg.m_tempFile.Path();
        QVERIFY(QFile::exists(strTemp));
        if (nPlays > 0) {
            dlg.m_buttonPlay->click();
            QVERIFY(IsPlaying(dlg));
            if (!bStillPlaying)
                QTRY_VERIFY_WITH_TIMEOUT(IsIdle(dlg), END_TIMEOUT_MS);
        }
        if (bEndButton)
            dlg.m_buttonOK->click();
        else
            QVERIFY(dlg.close());
        QVERIFY(!dlg.isVisible());
        QVERIFY(!QFile::exists(strTemp));
        pDlg.reset();
        QVERIFY(!QFile::exists(strTemp));
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }

    // A file dropped during a preview can be saved while the preview goes
    // on. Should the preview end during that render, the controls stay as
    // the render has them until it ends; then the dialog is idle.
    void PreviewEndsDuringASave()
    {
        const QString strSource = WriteWave(QStringLiteral("under.wav"), 16, LONG_SECONDS);
        auto pDlg = MakeDialog(GatedCatalogue(), strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        dlg.m_checkBypass->setChecked(true);
        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        const QString strSecond = WriteWave(QStringLiteral("second.wav"), 16, SHORT_SECONDS);
        dlg.OnDropFiles({strSecond});

        g_gate.Close(100);
        bool bSeen = false;
        WhenHeld(&dlg, [&] {
            QVERIFY(dlg.m_player.IsOpen());
            QApplication::postEvent(&dlg, new CMediaNotifyEvent(dlg.m_player.m_nDeviceId, 0, QString()));
            QTest::qWait(100);
            QCOMPARE(Enabled(dlg), RENDERING);
            bSeen = true;
        });
        const QString strTarget = Path(QStringLiteral("saved-under.wav"));
        dlg.m_astrSaveAnswers = {strTarget};
        dlg.m_buttonSave->click();
        g_gate.Open();
        QVERIFY(bSeen);
        QVERIFY(IsIdle(dlg));
        QCOMPARE(ReadBytes(strTarget), ReadBytes(strSecond));
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }

    // Without a temporary file only the effect's preview is lost: the user
    // is told why over the window once it is shown, BYPASS still plays, and
    // Play with an effect says why again.
    void NoTemporaryFile()
    {
        const QString strSource = WriteWave(QStringLiteral("notemp.wav"), 16, SHORT_SECONDS);
        const bool bTmpDirSet = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray oldTmpDir = qgetenv("TMPDIR");
        const QString strMissing = Path(QStringLiteral("no such folder"));
        qputenv("TMPDIR", QFile::encodeName(strMissing));
        CModalWatcher watcher;
        auto pDlg = MakeDialog(EffectCatalogue(), QString(), EShown::Hidden);
        if (bTmpDirSet)
            qputenv("TMPDIR", oldTmpDir);
        else
            qunsetenv("TMPDIR");
        CTestDlg& dlg = *pDlg;
        QCOMPARE(dlg.m_tempFile.Path(), QString());
        QTest::qWait(100);
        QCOMPARE(watcher.m_boxes.size(), size_t{0});

        dlg.show();
        QTRY_COMPARE(watcher.m_boxes.size(), size_t{1});
        const QString strMessage = QStringLiteral("一時ファイルを作成できないため、効果をかけた試聴はできません。"
                                                  "BYPASS での試聴と保存はできます。\n"
                                                  "一時フォルダ（TMPDIR、なければ /tmp）を確認してください。");
        QCOMPARE(watcher.m_boxes[0].strText, strMessage);
        QVERIFY(watcher.m_boxes[0].strDetail.startsWith(strMissing + QStringLiteral(": ")));
        QCOMPARE(watcher.m_boxes[0].pParent, static_cast<QWidget*>(&dlg));
        QVERIFY(watcher.m_boxes[0].bParentVisible);

        dlg.OnDropFiles({strSource});
        QVERIFY(AllEnabled(WorkingGroup(dlg)));
        dlg.m_buttonPlay->click();
        QCOMPARE(watcher.m_boxes.size(), size_t{2});
        QCOMPARE(watcher.m_boxes[1].strText, strMessage);
        QVERIFY(IsIdle(dlg));

        dlg.m_checkBypass->setChecked(true);
        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        QTRY_VERIFY_WITH_TIMEOUT(IsIdle(dlg), END_TIMEOUT_MS);
        QCOMPARE(watcher.m_boxes.size(), size_t{2});
        QCOMPARE(watcher.m_nUnexpected, 0);
    }
};

KILNMOOR_APP_TEST_MAIN(PlaybackTest)
#include "PlaybackTest.moc"
