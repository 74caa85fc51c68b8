// The file Play renders into, without a window: where it is made, that it
// stays the user's own private file from one preview to the next, and that
// it goes with its owner.

#include "app/PreviewFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

int FileMode(const QString& strPath)
{
    struct stat status {};
    if (lstat(QFile::encodeName(strPath).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

// Points TMPDIR at a folder while it lives.
class CTmpDir {
public:
    explicit CTmpDir(const QString& strDir) : m_bWasSet(qEnvironmentVariableIsSet("TMPDIR")), m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(strDir));
    }
    ~CTmpDir()
    {
        if (m_bWasSet)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }

private:
    bool m_bWasSet;
    QByteArray m_old;
};

} // namespace

class PreviewFileTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    // A private, empty "~kw" file in the temporary folder, gone with its
    // owner or on Remove.
    void MadeInTheTemporaryFolder()
    {
        const CTmpDir tmp(m_dir.path());
        QString strPath;
        {
            CPreviewFile file;
            QVERIFY(file.Make());
            strPath = file.Path();
            const QFileInfo info(strPath);
            QCOMPARE(info.absolutePath(), QDir(m_dir.path()).absolutePath());
            QVERIFY2(QRegularExpression(QStringLiteral("^~kw.{6}\\.wav$")).match(info.fileName()).hasMatch(),
                     qPrintable(info.fileName()));
            QCOMPARE(info.size(), 0);
            QCOMPARE(FileMode(strPath), 0600);

            CPreviewFile other;
            QVERIFY(other.Make());
            QVERIFY(other.Path() != strPath);
            const QString strOther = other.Path();
            other.Remove();
            QVERIFY(!QFile::exists(strOther));
            QCOMPARE(other.Path(), QString());
            QVERIFY(QFile::exists(strPath));
        }
        QVERIFY(!QFile::exists(strPath));
    }

    // No folder, no file: the reason names the folder.
    void NoTemporaryFolder()
    {
        const QString strMissing = m_dir.filePath(QStringLiteral("no such folder"));
        const CTmpDir tmp(strMissing);
        CPreviewFile file;
        QVERIFY(!file.Make());
        QCOMPARE(file.Path(), QString());
        QVERIFY2(file.Error().startsWith(strMissing + QStringLiteral(": ")), qPrintable(file.Error()));
        // There is nothing to keep either, and the reason stands.
        QVERIFY(!file.Keep());
        QVERIFY(file.Error().startsWith(strMissing));
    }

    // Before each render: the file as it was stays; one that has gone comes
    // back private under its name; anything else in its place is left alone
    // and the preview moves to a new private file.
    void KeptForEachRender_data()
    {
        QTest::addColumn<QString>("strChange");
        QTest::addColumn<bool>("bSamePath");
        QTest::newRow("as it was") << QStringLiteral("none") << true;
        QTest::newRow("rendered into") << QStringLiteral("written") << true;
        QTest::newRow("removed") << QStringLiteral("removed") << true;
        QTest::newRow("a link in its place") << QStringLiteral("link") << false;
        QTest::newRow("a folder in its place") << QStringLiteral("folder") << false;
    }

    void KeptForEachRender()
    {
        QFETCH(QString, strChange);
        QFETCH(bool, bSamePath);
        const CTmpDir tmp(m_dir.path());
        CPreviewFile file;
        QVERIFY(file.Make());
        const QString strPath = file.Path();
        const QString strVictim = m_dir.filePath(QStringLiteral("victim.wav"));
        QFile::remove(strVictim);
        if (strChange == QStringLiteral("written")) {
            QFile written(strPath);
            QVERIFY(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
            written.write("RIFF");
        } else if (strChange != QStringLiteral("none")) {
            QVERIFY(QFile::remove(strPath));
            if (strChange == QStringLiteral("link"))
                QVERIFY(QFile::link(strVictim, strPath));
            else if (strChange == QStringLiteral("folder"))
                QVERIFY(QDir().mkdir(strPath));
        }

        QVERIFY2(file.Keep(), qPrintable(file.Error()));
        QCOMPARE(file.Path() == strPath, bSamePath);
        QCOMPARE(FileMode(file.Path()), 0600);
        QVERIFY(QFileInfo(file.Path()).isFile() && !QFileInfo(file.Path()).isSymLink());
        if (strChange == QStringLiteral("written"))
            QCOMPARE(QFileInfo(strPath).size(), 4);
        // What took the name is not the preview's to remove or write to.
        QVERIFY(!QFile::exists(strVictim));
        if (!bSamePath) {
            file.Remove();
            QVERIFY(QFileInfo(strPath).isSymLink() || QFileInfo(strPath).isDir());
            QFile::remove(strPath);
            QDir().rmdir(strPath);
        }
    }
};

QTEST_GUILESS_MAIN(PreviewFileTest)
#include "PreviewFileTest.moc"
