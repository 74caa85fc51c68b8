#include "app/WavePlayer.h"

#include "app/AppTexts.h"
#include "app/MessageBox.h"
#include "catalogue/DialogTexts.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QAudioSink>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

// A local WAV file is read in a few hundredths of a second. Should the player
// take longer than this, playback goes ahead and the player reports later, by
// its notice, while Stop already works.
constexpr int LOAD_TIMEOUT_MS = 5000;

} // namespace

QString PlayerErrorText(uint32_t nError)
{
    switch (nError) {
    case PLAYER_NO_SOUND_OUTPUT:
        return QString::fromUtf8(TEXT_NO_SOUND_OUTPUT);
    case PLAYER_FILE_NOT_FOUND:
        return QString::fromUtf8(APP_TEXT_FILE_NOT_FOUND);
    case PLAYER_CANNOT_OPEN:
        return QString::fromUtf8(APP_TEXT_CANNOT_OPEN);
    case PLAYER_CANNOT_READ:
        return QString::fromUtf8(APP_TEXT_CANNOT_READ);
    case PLAYER_CANNOT_PLAY:
        return QString::fromUtf8(TEXT_CANNOT_PLAY);
    default:
        return QString::fromUtf8(TEXT_UNDEFINED_ERROR);
    }
}

bool SoundOutputAvailable()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    // Opened for writing, with nothing written: no sound is made. On a thread
    // of its own, because closing it runs an event loop, which here would
    // take the user's clicks while Play is still being handled.
    bool bAvailable = false;
    const std::unique_ptr<QThread> pThread(QThread::create([&device, &bAvailable] {
        QAudioSink sink(device, device.preferredFormat());
        sink.start();
        bAvailable = sink.error() == QAudio::NoError;
        sink.stop();
    }));
    pThread->start();
    pThread->wait();
    return bAvailable;
}

CMediaNotifyEvent::CMediaNotifyEvent(uint32_t nDeviceId, uint32_t nError, const QString& strError)
    : QEvent(EventType()), m_nDeviceId(nDeviceId), m_nError(nError), m_strError(strError)
{
}

QEvent::Type CMediaNotifyEvent::EventType()
{
    static const int s_nType = QEvent::registerEventType();
    return static_cast<QEvent::Type>(s_nType);
}

CWavePlayer::CWavePlayer() = default;

CWavePlayer::~CWavePlayer()
{
    if (m_nDeviceId != 0)
        Close();
}

uint32_t CWavePlayer::CheckOutput(QWidget* pNotify)
{
    m_pNotify = pNotify;
    if (SoundOutputAvailable())
        return 0;
    ShowError(PLAYER_NO_SOUND_OUTPUT, QString());
    return PLAYER_NO_SOUND_OUTPUT;
}

uint32_t CWavePlayer::Play(QWidget* pNotify, const QString& strPath)
{
    if (const uint32_t nError = CheckOutput(pNotify))
        return nError;
    // The player opens its file on the window's thread, and a pipe or a
    // device would keep it waiting there for good: only regular files.
    const QFileInfo file(strPath);
    if (file.exists() && !file.isFile()) {
        ShowError(PLAYER_CANNOT_OPEN, strPath + QStringLiteral(": not a regular file"));
        return PLAYER_CANNOT_OPEN;
    }
    m_strPath = strPath;
    auto pPlayer = std::make_unique<QMediaPlayer>();
    auto pOutput = std::make_unique<QAudioOutput>();
    pPlayer->setAudioOutput(pOutput.get());
    // An empty path would leave the player without a file, not failing.
    pPlayer->setSource(strPath.isEmpty() ? QUrl() : QUrl::fromLocalFile(QFileInfo(strPath).absoluteFilePath()));
    QString strError;
    const uint32_t nError = WaitUntilLoaded(*pPlayer, strError);
    if (nError != 0) {
        // Gone before the message, so that nothing it still has to say
        // reaches the user.
        pPlayer.reset();
        ShowError(nError, strError);
        return nError;
    }

    m_pPlayer = std::move(pPlayer);
    m_pOutput = std::move(pOutput);
    if (++m_nLastDeviceId == 0)
        ++m_nLastDeviceId;
    m_nDeviceId = m_nLastDeviceId;
    m_bNotified = false;
    WatchPlayback();
    m_pPlayer->play();
    return 0;
}

uint32_t CWavePlayer::WaitUntilLoaded(QMediaPlayer& player, QString& strError)
{
    QEventLoop loop;
    bool bDone = false;
    uint32_t nError = 0;
    const auto finish = [&](uint32_t nResult, const QString& strText) {
        if (bDone)
            return;
        bDone = true;
        nError = nResult;
        strError = strText;
        loop.quit();
    };
    const auto check = [&](QMediaPlayer::MediaStatus status) {
        switch (status) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::BufferedMedia:
        case QMediaPlayer::EndOfMedia:
            finish(0, QString());
            break;
        case QMediaPlayer::NoMedia:
        case QMediaPlayer::InvalidMedia:
            finish(Explain(player.error()), player.errorString());
            break;
        default:
            break;
        }
    };

    // The player reports from the event loop, and sometimes more than once:
    // the first report decides.
    QObject context;
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &context,
                     [&](QMediaPlayer::Error error, const QString& strText) { finish(Explain(error), strText); });
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &context, check);
    if (player.error() != QMediaPlayer::NoError)
        finish(Explain(player.error()), player.errorString());
    check(player.mediaStatus());
    if (!bDone) {
        QTimer::singleShot(LOAD_TIMEOUT_MS, &loop, &QEventLoop::quit);
        // Like a render, opening the file keeps the user's input waiting.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return nError;
}

void CWavePlayer::WatchPlayback()
{
    QMediaPlayer* pPlayer = m_pPlayer.get();
    QObject::connect(pPlayer, &QMediaPlayer::mediaStatusChanged, pPlayer,
                     [this, pPlayer](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia)
                             Notify(0, QString());
                         else if (status == QMediaPlayer::InvalidMedia)
                             Notify(Explain(pPlayer->error()), pPlayer->errorString());
                     });
    QObject::connect(pPlayer, &QMediaPlayer::errorOccurred, pPlayer,
                     [this](QMediaPlayer::Error error, const QString& strText) { Notify(Explain(error), strText); });
}

// The player calls nearly every failure a resource error, whether the file
// is missing or the sound server has gone away; the file and the output are
// asked which it was.
uint32_t CWavePlayer::Explain(QMediaPlayer::Error error) const
{
    switch (error) {
    case QMediaPlayer::FormatError:
        return PLAYER_CANNOT_PLAY;
    case QMediaPlayer::NetworkError:
        return PLAYER_CANNOT_READ;
    case QMediaPlayer::AccessDeniedError:
        return PLAYER_CANNOT_OPEN;
    default:
        break;
    }
    const QFileInfo file(m_strPath);
    if (!file.exists())
        return PLAYER_FILE_NOT_FOUND;
    if (!file.isFile() || !file.isReadable())
        return PLAYER_CANNOT_OPEN;
    if (!SoundOutputAvailable())
        return PLAYER_NO_SOUND_OUTPUT;
    return PLAYER_CANNOT_PLAY;
}

// Only posts: the window handles the notice from its own event loop, where it
// may close this player.
void CWavePlayer::Notify(uint32_t nError, const QString& strError)
{
    if (m_bNotified)
        return;
    m_bNotified = true;
    if (m_pNotify)
        QCoreApplication::postEvent(m_pNotify, new CMediaNotifyEvent(m_nDeviceId, nError, strError));
}

void CWavePlayer::Close()
{
    if (m_nDeviceId == 0)
        return;
    m_pPlayer->stop();
    m_pPlayer.reset();
    m_pOutput.reset();
    m_nDeviceId = 0;
    // A notice still on its way is about what has just been closed; the
    // window would otherwise get it while a new file is being opened.
    if (m_pNotify)
        QCoreApplication::removePostedEvents(m_pNotify, CMediaNotifyEvent::EventType());
}

void CWavePlayer::ShowError(uint32_t nError, const QString& strDetail) const
{
    if (nError == 0)
        return;
    AppMessageBox(m_pNotify, PlayerErrorText(nError), strDetail);
}
