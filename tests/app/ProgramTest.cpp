// The programs as a user starts them: kilnmoor's command line, what a signal
// leaves behind, and kilnmoor-screenshot's picture.

#include "app/WindowShot.h"
#include "tests/app/AppTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

using namespace kilnmoor::apptest;

namespace {

// From the start of a program to its window, whatever the machine's load.
constexpr int START_TIMEOUT_MS = 30000;

// The environment of a program started without any display.
QProcessEnvironment WithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* pszName : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(pszName));
    return environment;
}

// A program that starts with every signal's default action, as from a
// desktop, and writes no core file.
void StartPlainly(QProcess& process, const QString& strProgram, const QStringList& astrArguments)
{
    process.setChildProcessModifier([] {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int nSignal : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGTERM})
            signal(nSignal, SIG_DFL);
        const struct rlimit noCore {};
        setrlimit(RLIMIT_CORE, &noCore);
    });
    process.start(strProgram, astrArguments);
}

QStringList Entries(const QString& strDir, const QString& strPattern = QString())
{
    return QDir(strDir).entryList(strPattern.isEmpty() ? QStringList() : QStringList{strPattern},
                                  QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private:
    QString Path(const QString& strName) const { return m_dir.filePath(strName); }

    // kilnmoor on the offscreen display with its temporary files in a
    // folder of the test's own.
    QProcessEnvironment ProgramEnvironment(const QString& strTempDir) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), strTempDir);
        return environment;
    }

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Help and version are printed without a display, and the program ends.
    void HelpAndVersion_data()
    {
        QTest::addColumn<QStringList>("astrArguments");
        QTest::addColumn<QString>("strOutput");
        const QString strHelp = QStringLiteral("使い方: kilnmoor [--help] [--version] [--preset 行] [--] [ファイル.wav]\n");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << strHelp;
        QTest::newRow("-h after a file") << QStringList{QStringLiteral("a.wav"), QStringLiteral("-h")} << strHelp;
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")}
                                   << QStringLiteral("kilnmoor " KILNMOOR_VERSION "\n");
    }

    void HelpAndVersion()
    {
        QFETCH(QStringList, astrArguments);
        QFETCH(QString, strOutput);
        QProcess program;
        program.setProcessEnvironment(WithoutDisplay());
        program.start(QStringLiteral(KILNMOOR_PROGRAM), astrArguments);
        QVERIFY(program.waitForFinished(START_TIMEOUT_MS));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(QString::fromUtf8(program.readAllStandardOutput()).contains(strOutput));
        QCOMPARE(program.readAllStandardError(), QByteArray());
    }

    // An option it does not know is a mistake, not a file name.
    void UnknownOption()
    {
        QProcess program;
        program.setProcessEnvironment(ProgramEnvironment(m_dir.path()));
        program.start(QStringLiteral(KILNMOOR_PROGRAM), {QStringLiteral("--nonsense")});
        QVERIFY(program.waitForFinished(START_TIMEOUT_MS));
        QCOMPARE(program.exitCode(), 2);
        const QString strError = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(strError.contains(QStringLiteral("kilnmoor: 不明なオプションです: --nonsense\n使い方: kilnmoor")),
                 qPrintable(strError));
        QVERIFY(Entries(m_dir.path(), QStringLiteral("~kw*")).isEmpty());
    }

    // Every signal that ends a process removes the preview file first, and
    // then ends it as that signal does; the others change nothing. Started
    // with two files, the program opens the first and says so.
    void SignalsRemoveThePreviewFile_data()
    {
        QTest::addColumn<int>("nSignal");
        QTest::addColumn<bool>("bEnds");
        for (const int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                                  SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS})
            QTest::addRow("%s", sigabbrev_np(nSignal)) << nSignal << true;
        QTest::addRow("RTMIN") << SIGRTMIN << true;
        QTest::addRow("RTMAX") << SIGRTMAX << true;
        for (const int nSignal : {SIGWINCH, SIGCONT, SIGCHLD, SIGURG})
            QTest::addRow("%s", sigabbrev_np(nSignal)) << nSignal << false;
    }

    void SignalsRemoveThePreviewFile()
    {
        QFETCH(int, nSignal);
        QFETCH(bool, bEnds);
        QTemporaryDir tempDir;
        QProcess program;
        program.setProcessEnvironment(ProgramEnvironment(tempDir.path()));
        StartPlainly(program, QStringLiteral(KILNMOOR_PROGRAM),
                     {Path(QStringLiteral("a.wav")), Path(QStringLiteral("b.wav"))});
        QVERIFY(program.waitForStarted(START_TIMEOUT_MS));
        QTRY_COMPARE_WITH_TIMEOUT(Entries(tempDir.path(), QStringLiteral("~kw*.wav")).size(), 1, START_TIMEOUT_MS);
        QCOMPARE(kill(static_cast<pid_t>(program.processId()), nSignal), 0);

        if (bEnds) {
            QVERIFY(program.waitForFinished(START_TIMEOUT_MS));
            QCOMPARE(program.exitStatus(), QProcess::CrashExit);
            QCOMPARE(program.exitCode(), nSignal);
            QCOMPARE(Entries(tempDir.path(), QStringLiteral("~kw*")), QStringList());
        } else {
            QVERIFY(!program.waitForFinished(500));
            QCOMPARE(Entries(tempDir.path(), QStringLiteral("~kw*.wav")).size(), 1);
            program.terminate();
            QVERIFY(program.waitForFinished(START_TIMEOUT_MS));
            QCOMPARE(Entries(tempDir.path(), QStringLiteral("~kw*")), QStringList());
        }
        const QString strError = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(strError.contains(QStringLiteral("kilnmoor: ファイルは一度に一つしか開けません。最初のファイルを開きます: ")
                                   + Path(QStringLiteral("a.wav")) + QLatin1Char('\n')),
                 qPrintable(strError));
    }

    // A signal that comes the moment the preview file gets its name, before
    // the program has had a chance to note it, still removes it. Qt makes the
    // file unnamed and links it into the folder when its name is first asked
    // for; strace sends the signal as that link returns. (On a file system
    // that makes no unnamed files, Qt names the file as it makes it.)
    void ASignalAsThePreviewFileIsNamedRemovesIt()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace is not installed");
        QTemporaryDir tempDir;
        const int nUnnamed = open(QFile::encodeName(tempDir.path()).constData(), O_TMPFILE | O_WRONLY, 0600);
        if (nUnnamed < 0)
            QSKIP("the temporary folder's file system makes no unnamed files");
        close(nUnnamed);
        const QString strTrace = m_dir.filePath(QStringLiteral("named.trace"));
        QProcess program;
        program.setProcessEnvironment(ProgramEnvironment(tempDir.path()));
        StartPlainly(program, QStringLiteral("strace"),
                     {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), strTrace,
                      QStringLiteral("-e"), QStringLiteral("trace=linkat"), QStringLiteral("-e"),
                      QStringLiteral("inject=linkat:signal=ALRM"), QStringLiteral(KILNMOOR_PROGRAM),
                      Path(QStringLiteral("a.wav"))});
        QVERIFY(program.waitForStarted(START_TIMEOUT_MS));
        QVERIFY(program.waitForFinished(START_TIMEOUT_MS));
        QVERIFY2(ReadBytes(strTrace).contains("/~kw"), ReadBytes(strTrace).constData());
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(program.exitCode(), SIGALRM);
        QCOMPARE(Entries(tempDir.path(), QStringLiteral("~kw*")), QStringList());
    }

    // A signal in the middle of a render removes the render's hidden file
    // and the preview file; the target stays as it was.
    void SignalsDuringARender_data()
    {
        QTest::addColumn<int>("nSignal");
        for (const int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            QTest::addRow("%s", sigabbrev_np(nSignal)) << nSignal;
    }

    void SignalsDuringARender()
    {
        QFETCH(int, nSignal);
        QTemporaryDir tempDir;
        QTemporaryDir targetDir;
        const QString strSource = targetDir.filePath(QStringLiteral("demo.wav"));
        QVERIFY(QFile::copy(QStringLiteral(KILNMOOR_SOURCE_DIR "/examples/demo.wav"), strSource));
        const QString strTarget = targetDir.filePath(QStringLiteral("saved.wav"));
        WriteBytes(strTarget, QByteArrayLiteral("previous contents"));
        const QStringList astrBefore = Entries(targetDir.path());

        QProcess program;
        program.setProcessEnvironment(ProgramEnvironment(tempDir.path()));
        StartPlainly(program, QStringLiteral(KILNMOOR_SIGNAL_HELPER), {strSource, strTarget});
        QVERIFY(program.waitForStarted(START_TIMEOUT_MS));
        // The render's hidden file appears beside the target.
        QTRY_COMPARE_WITH_TIMEOUT(Entries(targetDir.path()).size(), astrBefore.size() + 1, START_TIMEOUT_MS);
        QCOMPARE(Entries(tempDir.path(), QStringLiteral("~kw*.wav")).size(), 1);
        QCOMPARE(kill(static_cast<pid_t>(program.processId()), nSignal), 0);

        QVERIFY(program.waitForFinished(START_TIMEOUT_MS));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(program.exitCode(), nSignal);
        QCOMPARE(Entries(targetDir.path()), astrBefore);
        QCOMPARE(ReadBytes(strTarget), QByteArrayLiteral("previous contents"));
        QCOMPARE(Entries(tempDir.path(), QStringLiteral("~kw*")), QStringList());
    }

    // Saving over a file the user may write but not replace (here, in a
    // folder of root's) copies the render over it; a signal that comes once
    // the copy has begun ends the program only when the copy is complete.
    void ACopyOverIsCompletedBeforeASignalEndsTheProgram()
    {
        if (geteuid() != 0)
            QSKIP("needs root to act as another user");
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace is not installed");
        QTemporaryDir dir;
        const QString strClosed = dir.filePath(QStringLiteral("closed"));
        const QString strTemp = dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkdir(strClosed) && QDir().mkdir(strTemp));
        for (const auto& [strPath, nMode] : {std::pair{dir.path(), 0755}, {strClosed, 0755}, {strTemp, 01777}})
            QCOMPARE(chmod(QFile::encodeName(strPath).constData(), static_cast<mode_t>(nMode)), 0);
        const QString strSource = dir.filePath(QStringLiteral("demo.wav"));
        QVERIFY(QFile::copy(QStringLiteral(KILNMOOR_SOURCE_DIR "/examples/demo.wav"), strSource));
        QCOMPARE(chmod(QFile::encodeName(strSource).constData(), 0644), 0);
        const QString strTarget = strClosed + QStringLiteral("/saved.wav");
        WriteBytes(strTarget, QByteArray(300000, 'o'));
        QCOMPARE(chown(QFile::encodeName(strTarget).constData(), 65534, 65534), 0);

        QProcess program;
        QProcessEnvironment environment = ProgramEnvironment(strTemp);
        environment.insert(QStringLiteral("HOME"), strTemp);
        program.setProcessEnvironment(environment);
        StartPlainly(program, QStringLiteral("strace"),
                     {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                      QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("-e"), QStringLiteral("trace=pwrite64"),
                      QStringLiteral("-e"), QStringLiteral("inject=pwrite64:signal=INT:when=2"),
                      QStringLiteral(KILNMOOR_SIGNAL_HELPER), strSource, strTarget, QStringLiteral("--no-hold")});
        QVERIFY(program.waitForFinished(START_TIMEOUT_MS * 2));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(program.exitCode(), SIGINT);
        // The stand-ins pass every sample through.
        QCOMPARE(ReadBytes(strTarget), ReadBytes(strSource));
        QCOMPARE(Entries(strTemp, QStringLiteral(".saved*")), QStringList());
    }

    // kilnmoor-screenshot writes a picture of the whole window.
    void Screenshot()
    {
        const QString strPicture = Path(QStringLiteral("shot.png"));
        QProcess program;
        program.setProcessEnvironment(ProgramEnvironment(m_dir.path()));
        program.start(QStringLiteral(KILNMOOR_SCREENSHOT),
                      {strPicture, QStringLiteral(KILNMOOR_SOURCE_DIR "/examples/demo.wav")});
        QVERIFY(program.waitForFinished(START_TIMEOUT_MS * 2));
        QCOMPARE(program.exitCode(), 0);
        const QImage picture(strPicture);
        const auto pDlg = MakeDialog(EffectCatalogue(), QString(), EShown::Hidden);
        const CEffectDlg& dlg = *pDlg;
        QVERIFY2(picture.width() >= dlg.width() && picture.height() >= dlg.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height())));
        QVERIFY(Entries(m_dir.path(), QStringLiteral("~kw*")).isEmpty());
    }

    // The picture is taken once the window shows, and only when the screen
    // shows the window: not when another window covers it, nor when it never
    // comes up.
    void ScreenshotIsTheWindow()
    {
        const auto pDlg = MakeDialog(EffectCatalogue(), QString(), EShown::Hidden);
        CEffectDlg& dlg = *pDlg;
        dlg.show();
        QString strError;
        const QImage shot = GrabShownWindow(dlg, START_TIMEOUT_MS, strError);
        QVERIFY2(!shot.isNull(), qPrintable(strError));
        QCOMPARE(shot.size(), dlg.frameGeometry().size());
        QVERIFY(ShowsWindow(shot, dlg.grab().toImage(), dlg.geometry().topLeft() - dlg.frameGeometry().topLeft()));

        QWidget cover;
        cover.setAutoFillBackground(true);
        QPalette palette = cover.palette();
        palette.setColor(QPalette::Window, Qt::magenta);
        cover.setPalette(palette);
        cover.setGeometry(dlg.frameGeometry());
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        QVERIFY(GrabShownWindow(dlg, START_TIMEOUT_MS, strError).isNull());
        QVERIFY2(strError.contains(QStringLiteral("does not show the window")), qPrintable(strError));
        cover.hide();

        dlg.hide();
        QVERIFY(GrabShownWindow(dlg, 300, strError).isNull());
        QVERIFY2(strError.contains(QStringLiteral("not shown")), qPrintable(strError));

        QVERIFY(!ShowsWindow(QImage(1, 1, QImage::Format_RGB32), dlg.grab().toImage(), QPoint()));
    }
};

KILNMOOR_APP_TEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
