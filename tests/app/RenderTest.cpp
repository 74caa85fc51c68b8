// A render runs beside the window: the dialog stays drawn and answers, shows
// its progress on long renders, and "終了" cancels a render with nothing
// written. Renders are held at a sample by the gated stand-in effects, so
// that the test sees the dialog while they run.

#include "engine/SignalCleanup.h"
#include "app/SliderCtrl.h"
#include "engine/Texts.h"
#include "tests/app/AppTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace kilnmoor::apptest;

namespace {

// Past the first two reads of the sample (128 KiB each), so that the render
// has reported progress when it is held.
constexpr int64_t HOLD_AT = 150000;

// Counts the paint events a widget gets.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(QWidget* pWidget) { pWidget->installEventFilter(this); }
    int m_nPaints = 0;

protected:
    bool eventFilter(QObject* /*pObject*/, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint)
            ++m_nPaints;
        return false;
    }
};

} // namespace

class RenderTest : public QObject {
    Q_OBJECT

private:
    QString Path(const QString& strName) const { return m_dir.filePath(strName); }

    // The names in the test's folder.
    QStringList Files() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_dir;

private Q_SLOTS:
    // While Save renders, on a thread of its own, the window repaints and
    // only "終了" is enabled; past half a second a progress bar shows how
    // far it has got. The file appears when the render ends, and the
    // controls and the focus come back as they were.
    void SaveRendersBesideTheWindow_data()
    {
        QTest::addColumn<bool>("bReplace");
        QTest::newRow("new file") << false;
        QTest::newRow("replacing a file") << true;
    }

    void SaveRendersBesideTheWindow()
    {
        QFETCH(bool, bReplace);
        auto pDlg = MakeDialogWithSample(m_dir.path(), GatedCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        CPaintCounter paints(&dlg);
        const QString strTarget = Path(QStringLiteral("saved.wav"));
        QFile::remove(strTarget);
        if (bReplace)
            WriteBytes(strTarget, QByteArrayLiteral("previous contents"));
        const QByteArray before = ReadBytes(strTarget);
        const QList<bool> idle = Enabled(dlg);
        dlg.m_buttonSave->setFocus();
        g_gate.Close(HOLD_AT);
        bool bSeen = false;
        QElapsedTimer clock;
        WhenHeld(&dlg, [&] {
            QVERIFY(g_gate.renderThread != std::this_thread::get_id());
            QCOMPARE(Enabled(dlg), RENDERING);
            // The bar waits half a second from the click.
            if (clock.elapsed() < 450)
                QVERIFY(!dlg.m_progressRender->isVisible());
            QTRY_VERIFY(dlg.m_progressRender->isVisible());
            QVERIFY(clock.elapsed() >= 500);
            const int nValue = dlg.m_progressRender->value();
            QVERIFY2(nValue > 0 && nValue < dlg.m_progressRender->maximum(), qPrintable(QString::number(nValue)));
            const int nPaints = paints.m_nPaints;
            dlg.update();
            QTRY_VERIFY(paints.m_nPaints > nPaints);
            QCOMPARE(ReadBytes(strTarget), before);
            // The render's hidden file beside the target is the user's alone.
            const QStringList astrHidden = Files().filter(QRegularExpression(QStringLiteral("^\\.saved\\.wav\\.")));
            QCOMPARE(astrHidden.size(), 1);
            QCOMPARE(FileMode(Path(astrHidden[0])), 0600);
            bSeen = true;
        });
        dlg.m_astrSaveAnswers = {strTarget};
        clock.start();
        dlg.m_buttonSave->click();
        g_gate.Open();

        QVERIFY(bSeen);
        // The stand-ins pass every sample through.
        QCOMPARE(ReadBytes(strTarget), ReadBytes(dlg.m_strPath));
        QVERIFY(!dlg.m_progressRender->isVisible());
        QCOMPARE(Enabled(dlg), idle);
        QCOMPARE(dlg.focusWidget(), dlg.m_buttonSave);
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
        QCOMPARE(Files(), (QStringList{QStringLiteral("demo.wav"), QStringLiteral("saved.wav")}));
    }

    // "終了", the close box or Escape during a render cancel it and close
    // the dialog: the target is left as it was, no hidden file stays, the
    // effects and the preview file go, and nothing is said.
    void ClosingCancelsTheRender_data()
    {
        QTest::addColumn<int>("nWay");
        QTest::addColumn<bool>("bReplace");
        for (const bool bReplace : {false, true}) {
            const char* pszTarget = bReplace ? "replacing a file" : "new file";
            QTest::addRow("end button, %s", pszTarget) << 0 << bReplace;
            QTest::addRow("close box, %s", pszTarget) << 1 << bReplace;
            QTest::addRow("Escape, %s", pszTarget) << 2 << bReplace;
        }
    }

    void ClosingCancelsTheRender()
    {
        QFETCH(int, nWay);
        QFETCH(bool, bReplace);
        g_anDeleted.fill(0);
        auto pDlg = MakeDialogWithSample(m_dir.path(), GatedCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strTemp = dlg.m_tempFile.Path();
        const QString strTarget = Path(QStringLiteral("saved.wav"));
        QFile::remove(strTarget);
        if (bReplace)
            WriteBytes(strTarget, QByteArrayLiteral("previous contents"));
        const QStringList astrBefore = Files();
        g_gate.Close(HOLD_AT);
        bool bClosed = false;
        WhenHeld(&dlg, [&] {
            // The render goes on a moment after the close has cancelled it,
            // and stops at its next progress report.
            std::thread releaser([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                g_gate.Open();
            });
            switch (nWay) {
            case 0:
                dlg.m_buttonOK->click();
                break;
            case 1:
                dlg.close();
                break;
            default:
                QTest::keyClick(&dlg, Qt::Key_Escape);
                break;
            }
            releaser.join();
            bClosed = !dlg.isVisible();
        });
        dlg.m_astrSaveAnswers = {strTarget};
        dlg.m_buttonSave->click();
        g_gate.Open();

        QVERIFY(bClosed);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(Files(), astrBefore);
        QCOMPARE(ReadBytes(strTarget), bReplace ? QByteArrayLiteral("previous contents") : QByteArray());
        QVERIFY(!QFile::exists(strTemp));
        for (const int nDeleted : g_anDeleted)
            QCOMPARE(nDeleted, 1);
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
        QCOMPARE(watcher.m_nUnexpected, 0);
    }

    // A pipe as the file to play, or as Save's target, may keep a render
    // waiting for as long as its other end likes; "終了" stops the render
    // all the same and closes the window, with nothing written and nothing
    // said.
    void ClosingStopsARenderWaitingOnAPipe_data()
    {
        QTest::addColumn<bool>("bSource");
        QTest::addColumn<bool>("bOtherEndOpen");
        QTest::newRow("file with no writer") << true << false;
        QTest::newRow("file whose writer never writes") << true << true;
        QTest::newRow("target with no reader") << false << false;
        QTest::newRow("target whose reader never reads") << false << true;
    }

    void ClosingStopsARenderWaitingOnAPipe()
    {
        QFETCH(bool, bSource);
        QFETCH(bool, bOtherEndOpen);
        g_anDeleted.fill(0);
        const QString strPipe = Path(QStringLiteral("pipe.wav"));
        QFile::remove(strPipe);
        QCOMPARE(mkfifo(QFile::encodeName(strPipe).constData(), 0600), 0);
        auto pDlg = bSource ? MakeDialog(GatedCatalogue(), strPipe) : MakeDialogWithSample(m_dir.path(), GatedCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strTemp = dlg.m_tempFile.Path();
        const QStringList astrBefore = Files();
        // Opening the other end waits for nobody: a writer that never writes
        // (read and write), a reader that never reads (without waiting).
        const int nOtherEnd =
            bOtherEndOpen ? open(QFile::encodeName(strPipe).constData(), bSource ? O_RDWR : O_RDONLY | O_NONBLOCK) : -1;
        CPipeLetGo letGo(strPipe, bSource, nOtherEnd);

        // "終了" a moment after the render has begun, once it waits.
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, &dlg, [&] {
            if (Enabled(dlg) != RENDERING)
                return;
            watch.stop();
            QTimer::singleShot(300, &dlg, [&] { dlg.m_buttonOK->click(); });
        });
        watch.start();
        if (bSource) {
            dlg.m_buttonPlay->click();
        } else {
            dlg.m_astrSaveAnswers = {strPipe};
            dlg.m_buttonSave->click();
        }

        QVERIFY(!letGo.Finish());
        QVERIFY(!dlg.isVisible());
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
        QVERIFY(!QFile::exists(strTemp));
        for (const int nDeleted : g_anDeleted)
            QCOMPARE(nDeleted, 1);
        QCOMPARE(Files(), astrBefore);
        QFile::remove(strPipe);
    }

    // Past a file-size limit the system would end the program with a signal;
    // instead the render fails like any write, says so, and leaves nothing.
    void FileSizeLimit()
    {
        RemoveTemporaryFilesOnSignals();
        const QString strSample = CopySample(m_dir.path());
        QVERIFY(!strSample.isEmpty());
        const auto pDlg = MakeDialog(EffectCatalogue(), strSample, EShown::Hidden);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strTarget = Path(QStringLiteral("big.wav"));
        QFile::remove(strTarget);
        const QStringList astrBefore = Files();

        struct rlimit old {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit limit = old;
        limit.rlim_cur = 100000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        dlg.m_astrSaveAnswers = {strTarget};
        dlg.m_buttonSave->click();
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);

        QCOMPARE(watcher.m_boxes.size(), size_t{1});
        QCOMPARE(watcher.m_boxes[0].strText, QString::fromStdString(ErrorText(ERROR_CREATE_DEST)));
        QVERIFY2(watcher.m_boxes[0].strDetail.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(watcher.m_boxes[0].strDetail));
        QCOMPARE(Files(), astrBefore);
    }
};

KILNMOOR_APP_TEST_MAIN(RenderTest)
#include "RenderTest.moc"
