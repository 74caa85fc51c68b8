/*
 * Creates one empty private file, records its path both here and for removal on a signal, and
 * takes both records back together. Make must succeed before Keep can: Keep rechecks the name and
 * calls Make again only when that name is lost.
 */
#include "app/PreviewFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const TEMPLATE = "~kwXXXXXX.wav";

} // namespace

CPreviewFile::~CPreviewFile()
{
    Remove();
}

bool CPreviewFile::Make()
{
    // Empty when the folder does not exist.
    const QString strDir = QDir::tempPath();
    if (strDir.isEmpty()) {
        m_strError = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")) + QStringLiteral(": ")
                     + QString::fromLocal8Bit(std::strerror(ENOENT));
        return false;
    }
    QTemporaryFile file(QDir(strDir).filePath(QString::fromUtf8(TEMPLATE)));
    // The file must outlive this local object, which would otherwise delete it on return.
    file.setAutoRemove(false);
    // No signal comes between making the file and recording it.
    const CSignalHold hold;
    if (!file.open()) {
        m_strError = strDir + QStringLiteral(": ") + file.errorString();
        return false;
    }
    m_strPath = file.fileName();
    m_onSignal.Reset(QFile::encodeName(m_strPath).toStdString());
    return true;
}

bool CPreviewFile::Keep()
{
    // Without a file from the start there is none to keep; the reason stands.
    if (m_strPath.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(m_strPath);
    struct stat status {};
    // lstat looks at a link itself, so a link fails S_ISREG even when it points to the user's own
    // file.
    if (lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid())
        return true;
    const int nFile = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (nFile >= 0) {
        ::close(nFile);
        return true;
    }
    // Unregistered first, so that a signal does not remove what now holds the old name.
    m_onSignal.Reset();
    m_strPath.clear();
    return Make();
}

void CPreviewFile::Remove()
{
    if (!m_strPath.isEmpty())
        QFile::remove(m_strPath);
    // Only after the removal, so a signal in between still finds the path registered.
    m_onSignal.Reset();
    m_strPath.clear();
}
