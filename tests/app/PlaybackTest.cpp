// Hearing the result: Play, Stop, BYPASS and the end of playback, played for
// real through the machine's sound server, and the temporary preview file.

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

std::vector<QWidget*> WorkingGroup(const CEffectDlg& dlg)
{
    return {dlg.m_buttonPlay, dlg.m_sliderParam1, dlg.m_sliderParam2, dlg.m_sliderParam3,
            dlg.m_checkBypass, dlg.m_buttonSave,  dlg.m_comboEffect};
}

// Every control the user can work, with whether it is enabled.
QList<bool> Enabled(const CEffectDlg& dlg)
{
    QList<bool> abEnabled;
    for (const QWidget* pControl : std::initializer_list<const QWidget*>{
             dlg.m_buttonOK, dlg.m_buttonStop, dlg.m_buttonPlay, dlg.m_buttonFile, dlg.m_editPath,
             dlg.m_sliderParam1, dlg.m_sliderParam2, dlg.m_checkBypass, dlg.m_buttonSave, dlg.m_comboEffect,
             dlg.m_sliderParam3})
        abEnabled.append(pControl->isEnabled());
    return abEnabled;
}

// In the order of Enabled(): only "終了" and Stop while playing; everything
// but Stop when idle with a file chosen.
const QList<bool> PLAYING = {true, true, false, false, false, false, false, false, false, false, false};
const QList<bool> IDLE = {true, false, true, true, true, true, true, true, true, true, true};

bool IsPlaying(const CEffectDlg& dlg)
{
    return Enabled(dlg) == PLAYING && dlg.m_player.IsOpen();
}

bool IsIdle(const CEffectDlg& dlg)
{
    return Enabled(dlg) == IDLE && !dlg.m_player.IsOpen();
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

    // The dialog with the real effects, shown and active, with strSource as
    // its file.
    std::unique_ptr<CTestDlg> MakeDialog(const QString& strSource)
    {
        auto pDlg = std::make_unique<CTestDlg>();
        pDlg->show();
        pDlg->activateWindow();
        if (!QTest::qWaitForWindowActive(pDlg.get()))
            return nullptr;
        pDlg->OnDropFiles({strSource});
        return pDlg;
    }

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Under test.sh the tests play to its own sound server's null output;
    // elsewhere to whatever output the machine has.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QByteArray sink = qgetenv("KILNMOOR_TEST_SINK");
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
        auto pDlg = MakeDialog(strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        dlg.m_comboEffect->setCurrentIndex(4);
        dlg.m_sliderParam1->SetPos(30);

        const QString strTemp = dlg.m_strTempPath;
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
        QCOMPARE(dlg.m_strTempPath, strTemp);
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
        QCOMPARE(watcher.m_nUnexpected, 0);
    }

    // Each Play renders anew into the same file, with the sliders as they
    // are then.
    void PlayingTwiceRendersAgain()
    {
        const QString strSource = WriteWave(QStringLiteral("tone8.wav"), 8, SHORT_SECONDS);
        auto pDlg = MakeDialog(strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strTemp = dlg.m_strTempPath;

        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        const QByteArray first = ReadBytes(strTemp);
        QVERIFY(first.size() > 44);
        QTRY_VERIFY_WITH_TIMEOUT(IsIdle(dlg), END_TIMEOUT_MS);

        QVERIFY(QFile::remove(strTemp));
        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        QCOMPARE(dlg.m_strTempPath, strTemp);
        QCOMPARE(ReadBytes(strTemp), first);
        QTRY_VERIFY_WITH_TIMEOUT(IsIdle(dlg), END_TIMEOUT_MS);

        dlg.m_sliderParam1->SetPos(0);
        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        QVERIFY(ReadBytes(strTemp) != first);
        QTRY_VERIFY_WITH_TIMEOUT(IsIdle(dlg), END_TIMEOUT_MS);
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }

    // Stop ends playback at once. A notice that arrives afterwards, like
    // one about the playback just stopped, only keeps the dialog idle.
    void StopDuringPlayback()
    {
        const QString strSource = WriteWave(QStringLiteral("long.wav"), 16, LONG_SECONDS);
        auto pDlg = MakeDialog(strSource);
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
        auto pDlg = MakeDialog(strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        if (!bSelection)
            dlg.m_comboEffect->setCurrentIndex(-1);
        dlg.m_checkBypass->setChecked(true);

        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        QCOMPARE(QFileInfo(dlg.m_strTempPath).size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(IsIdle(dlg), END_TIMEOUT_MS);
        QVERIFY(dlg.m_checkBypass->isChecked());
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }

    // A file the player cannot play: one message with the player's reason,
    // and the dialog stays idle, also after the player has had its say.
    void BypassOnAnUnplayableFile_data()
    {
        QTest::addColumn<QString>("strName");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("text") << QStringLiteral("notes.wav") << QByteArray("just some notes, not a sound\n");
        QTest::newRow("empty") << QStringLiteral("empty.wav") << QByteArray();
        QTest::newRow("missing") << QStringLiteral("missing.wav") << QByteArray();
    }

    void BypassOnAnUnplayableFile()
    {
        QFETCH(QString, strName);
        QFETCH(QByteArray, contents);
        const QString strSource = Path(strName);
        if (strName != QStringLiteral("missing.wav"))
            WriteBytes(strSource, contents);
        auto pDlg = MakeDialog(strSource);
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
        QVERIFY(!box.strText.isEmpty());
        QCOMPARE(box.strTitle, QStringLiteral("Kilnmoor"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.pParent, static_cast<QWidget*>(&dlg));
        QCOMPARE(dlg.m_strPath, strSource);
        QCOMPARE(watcher.m_nUnexpected, 0);
    }

    // A render that fails says why, and nothing plays.
    void FailedRenderPlaysNothing()
    {
        const QString strSource = WriteWave(QStringLiteral("tone24.wav"), 24, SHORT_SECONDS);
        auto pDlg = MakeDialog(strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;

        dlg.m_buttonPlay->click();
        QVERIFY(IsIdle(dlg));
        QCOMPARE(watcher.m_boxes.size(), size_t{1});
        QCOMPARE(watcher.m_boxes[0].strText, QString::fromStdString(ErrorText(ERROR_UNSUPPORTED_FORMAT)));
        QCOMPARE(QFileInfo(dlg.m_strTempPath).size(), 0);
    }

    // A file dropped during playback becomes the source while the preview
    // goes on; Play then replaces the preview with one of the new file.
    void DropDuringPlayback()
    {
        const QString strSource = WriteWave(QStringLiteral("first.wav"), 16, LONG_SECONDS);
        auto pDlg = MakeDialog(strSource);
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

    // A failure during playback ends it like Stop, then says why, once.
    void FailureDuringPlayback()
    {
        const QString strSource = WriteWave(QStringLiteral("fails.wav"), 16, LONG_SECONDS);
        auto pDlg = MakeDialog(strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        const uint32_t nDeviceId = dlg.m_player.m_nDeviceId;

        const QString strReason = QStringLiteral("the sound server went away");
        QApplication::postEvent(&dlg, new CMediaNotifyEvent(nDeviceId, 1, strReason));
        QApplication::postEvent(&dlg, new CMediaNotifyEvent(nDeviceId, 0, QString()));
        QTRY_COMPARE(watcher.m_boxes.size(), size_t{1});
        QVERIFY(IsIdle(dlg));
        QCOMPARE(watcher.m_boxes[0].strText, strReason);
        QTest::qWait(100);
        QCOMPARE(watcher.m_boxes.size(), size_t{1});

        // A failure without a text of its own gets the general one.
        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        QApplication::postEvent(&dlg, new CMediaNotifyEvent(dlg.m_player.m_nDeviceId, 1, QString()));
        QTRY_COMPARE(watcher.m_boxes.size(), size_t{2});
        QCOMPARE(watcher.m_boxes[1].strText, QStringLiteral("未定義のエラーです"));
        QVERIFY(IsIdle(dlg));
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
        auto pDlg = MakeDialog(strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strTemp = dlg.m_strTempPath;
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

    // Without a temporary file there is no preview: the user is told why
    // at start-up, and Play stays disabled.
    void NoTemporaryFile()
    {
        const QString strSource = WriteWave(QStringLiteral("notemp.wav"), 16, SHORT_SECONDS);
        const bool bTmpDirSet = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray oldTmpDir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(Path(QStringLiteral("no such folder"))));
        std::unique_ptr<CTestDlg> pDlg;
        {
            CModalWatcher watcher;
            pDlg = std::make_unique<CTestDlg>();
            QCOMPARE(watcher.m_boxes.size(), size_t{1});
            QCOMPARE(watcher.m_boxes[0].strText,
                     QStringLiteral("一時ファイルを作成できないため、試聴はできません。\n"
                                    "一時フォルダ（TMPDIR、なければ /tmp）を確認してください。"));
        }
        if (bTmpDirSet)
            qputenv("TMPDIR", oldTmpDir);
        else
            qunsetenv("TMPDIR");
        CTestDlg& dlg = *pDlg;
        QCOMPARE(dlg.m_strTempPath, QString());
        dlg.OnDropFiles({strSource});
        QVERIFY(!dlg.m_buttonPlay->isEnabled());
        QVERIFY(dlg.m_buttonSave->isEnabled());
        QVERIFY(dlg.m_checkBypass->isEnabled());
        dlg.m_editPath->setText(QString());
        dlg.m_editPath->setText(strSource);
        QVERIFY(!dlg.m_buttonPlay->isEnabled());
    }
};

KILNMOOR_APP_TEST_MAIN(PlaybackTest)
#include "PlaybackTest.moc"
