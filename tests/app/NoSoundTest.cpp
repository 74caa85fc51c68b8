// Play without a sound output to play to: the user is told so in Japanese,
// and the dialog stays idle, rather than going through the file in silence.
// Run twice, as the process's sound connection is made once:
//   KILNMOOR_NO_SOUND=none  no sound server can be reached at all;
//   KILNMOOR_NO_SOUND=gone  a sound server of the test's own goes away, during
//                           a preview and before the next one.

#include "engine/Texts.h"
#include "tests/app/AppTestSupport.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace kilnmoor::apptest;

namespace {

const QString MSG_NO_SOUND_OUTPUT = QStringLiteral("音声の出力先がないため、再生できません。");
const std::string SOUND_SERVER = KILNMOOR_SOURCE_DIR "/scripts/sound-server.sh";

// The runtime folder of the test's own sound server, empty when none runs.
std::string g_strServerDir;

// Starts a sound server of the test's own and points this process at it.
void StartOwnServer()
{
    std::FILE* pScript = popen((SOUND_SERVER + " start").c_str(), "r");
    if (pScript == nullptr)
        return;
    char szLine[4096] = {};
    if (std::fgets(szLine, sizeof szLine, pScript) != nullptr)
        g_strServerDir = szLine;
    if (pclose(pScript) != 0)
        g_strServerDir.clear();
    while (!g_strServerDir.empty() && (g_strServerDir.back() == '\n' || g_strServerDir.back() == '\r'))
        g_strServerDir.pop_back();
    if (!g_strServerDir.empty()) {
        setenv("XDG_RUNTIME_DIR", g_strServerDir.c_str(), 1);
        unsetenv("PULSE_SERVER");
    }
}

bool StopOwnServer()
{
    if (g_strServerDir.empty())
        return true;
    const int nResult = std::system((SOUND_SERVER + " stop '" + g_strServerDir + "'").c_str());
    g_strServerDir.clear();
    return nResult == 0;
}

} // namespace

class NoSoundTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void cleanupTestCase() { StopOwnServer(); }

    // Nothing plays: one message, and the dialog is as it was. A file that
    // cannot be rendered says why, as Save would; one that can is rendered
    // and then finds no output. BYPASS looks for the output first.
    void NoSoundServer_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("bBypass");
        QTest::addColumn<QString>("strMessage");
        const QByteArray sample = ReadBytes(QStringLiteral(KILNMOOR_SOURCE_DIR "/examples/demo.wav"));
        QVERIFY(sample.size() > 44);
        const QByteArray text = QByteArrayLiteral("これは音のファイルではありません。\n");
        QByteArray deep = sample;
        deep[34] = 24;
        QByteArray silent = sample;
        silent[22] = 0;
        const auto error = [](uint32_t nId) { return QString::fromStdString(ErrorText(nId)); };
        QTest::newRow("effect") << sample << false << MSG_NO_SOUND_OUTPUT;
        QTest::newRow("BYPASS") << sample << true << MSG_NO_SOUND_OUTPUT;
        QTest::newRow("not a WAV file, BYPASS") << text << true << MSG_NO_SOUND_OUTPUT;
        QTest::newRow("not a WAV file") << text << false << error(ERROR_NOT_WAVE);
        QTest::newRow("24-bit") << deep << false << error(ERROR_UNSUPPORTED_FORMAT);
        QTest::newRow("cut short") << sample.left(sample.size() / 2) << false << error(ERROR_OPEN_SOURCE);
        QTest::newRow("no channels") << silent << false << error(ERROR_CREATE_DEST);
        QTest::newRow("gone") << QByteArray() << false << error(ERROR_OPEN_SOURCE);
    }

    void NoSoundServer()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, bBypass);
        QFETCH(QString, strMessage);
        QVERIFY(QMediaDevices::audioOutputs().isEmpty());
        const QString strSource = m_dir.filePath(QStringLiteral("take.wav"));
        QFile::remove(strSource);
        if (!file.isNull())
            WriteBytes(strSource, file);
        auto pDlg = MakeDialog(EffectCatalogue(), strSource);
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        dlg.m_checkBypass->setChecked(bBypass);
        dlg.m_buttonPlay->click();
        QCOMPARE(watcher.m_boxes.size(), size_t{1});
        QCOMPARE(watcher.m_boxes[0].strText, strMessage);
        QCOMPARE(watcher.m_boxes[0].pParent, static_cast<QWidget*>(&dlg));
        QVERIFY(IsIdle(dlg));
        QTest::qWait(300);
        QVERIFY(IsIdle(dlg));
        QCOMPARE(watcher.m_boxes.size(), size_t{1});
    }

    // The list of outputs still names a server that has gone. A preview
    // that loses it ends and says why, with the player's words under it; the
    // next Play says so at once.
    void SoundServerGoesAway()
    {
        if (g_strServerDir.empty())
            QSKIP("The test's own sound server did not start (scripts/sound-server.sh needs PulseAudio).");
        QCOMPARE(QMediaDevices::audioOutputs().size(), 1);
        auto pDlg = MakeDialogWithSample(m_dir.path());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        dlg.m_checkBypass->setChecked(true);
        dlg.m_buttonPlay->click();
        QVERIFY(IsPlaying(dlg));
        QTest::qWait(300);

        QVERIFY(StopOwnServer());
        QTRY_COMPARE_WITH_TIMEOUT(watcher.m_boxes.size(), size_t{1}, 10000);
        QCOMPARE(watcher.m_boxes[0].strText, MSG_NO_SOUND_OUTPUT);
        QVERIFY(!watcher.m_boxes[0].strDetail.isEmpty());
        QVERIFY(IsIdle(dlg));

        for (const bool bBypass : {true, false}) {
            dlg.m_checkBypass->setChecked(bBypass);
            dlg.m_buttonPlay->click();
            QCOMPARE(watcher.m_boxes.back().strText, MSG_NO_SOUND_OUTPUT);
            QVERIFY(IsIdle(dlg));
        }
        QCOMPARE(watcher.m_boxes.size(), size_t{3});
    }
};

// Runs the test that belongs to the way KILNMOOR_NO_SOUND sets up sound,
// before anything in the process has asked for it.
int main(int argc, char** argv)
{
    const QByteArray mode = qgetenv("KILNMOOR_NO_SOUND");
    const char* pszTest = "NoSoundServer";
    if (mode == "gone") {
        StartOwnServer();
        pszTest = "SoundServerGoesAway";
    } else {
        setenv("PULSE_SERVER", "unix:/nonexistent/kilnmoor-no-sound-server", 1);
    }
    QApplication app(argc, argv);
    SetUpApplication(app);
    NoSoundTest test;
    QStringList astrArguments = QApplication::arguments();
    if (astrArguments.size() == 1)
        astrArguments.append(QString::fromLatin1(pszTest));
    const int nResult = QTest::qExec(&test, astrArguments);
    StopOwnServer();
    return nResult;
}

#include "NoSoundTest.moc"
