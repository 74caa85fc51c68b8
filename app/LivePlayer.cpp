#include "app/LivePlayer.h"

#include "app/MessageBox.h"
#include "app/WavePlayer.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <vector>

namespace {

// The thread that feeds the sink does nothing else, and a feed that comes
// late is a dropout, however briefly the machine was busy: it takes the
// lowest real-time priority where the system grants it (to root, or within
// the user's RLIMIT_RTPRIO), ahead of every ordinary thread, and is left as
// it is where not. Nothing it starts inherits it.
void RaiseFeedPriority()
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param);
}

// The stream as the sink reads it: each read takes as many whole frames as
// the sink has room for, straight from the stream. The sink takes 16-bit
// samples whatever the file holds: an 8-bit file's steps are widened here,
// exactly, so that the sound server, which mixes in 16 bits or more, has
// nothing to convert.
class CLiveDevice final : public QIODevice {
public:
    CLiveDevice(CLiveStream& stream, const CLiveSource& source, size_t nMostFrames, ILiveTap* pTap)
        : m_stream(stream), m_nChannels(source.Channels()), m_bWiden(source.BytesPerSample() == 1),
          m_aNarrow(m_bWiden ? nMostFrames * m_nChannels : 0), m_pTap(pTap)
    {
    }

    bool isSequential() const override { return true; }
    // What the file has left, so that the sink tells the end from running
    // dry.
    bool atEnd() const override { return m_stream.AtEnd(); }
    qint64 bytesAvailable() const override
    {
        const uint64_t nLeft = m_stream.Frames() - std::min(m_stream.Position(), m_stream.Frames());
        return static_cast<qint64>(nLeft * 2 * m_nChannels) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* pData, qint64 nMaxSize) override
    {
        auto* pOut = reinterpret_cast<uint8_t*>(pData);
        const size_t nFrameBytes = 2 * size_t{m_nChannels};
        size_t nFrames = static_cast<size_t>(nMaxSize) / nFrameBytes;
        if (!m_bWiden) {
            nFrames = m_stream.Pull(pOut, nFrames);
        } else {
            nFrames = m_stream.Pull(m_aNarrow.data(), std::min(nFrames, m_aNarrow.size() / m_nChannels));
            for (size_t i = 0; i < nFrames * m_nChannels; ++i) {
                const auto nWide = static_cast<uint16_t>((m_aNarrow[i] - 128) * 256);
                pOut[2 * i] = static_cast<uint8_t>(nWide);
                pOut[2 * i + 1] = static_cast<uint8_t>(nWide >> 8);
            }
        }
        if (m_pTap != nullptr && nFrames > 0)
            m_pTap->OnBlock(m_stream.Position() - nFrames, pOut, nFrames, m_stream.PlayingKey(),
                            m_stream.PlaysRender());
        return static_cast<qint64>(nFrames * nFrameBytes);
    }

    qint64 writeData(const char* /*pData*/, qint64 /*nSize*/) override { return -1; }

private:
    CLiveStream& m_stream;
    const uint32_t m_nChannels;
    const bool m_bWiden;
    std::vector<uint8_t> m_aNarrow; // an 8-bit block, before it is widened
    ILiveTap* const m_pTap;
};

} // namespace

// The sink and its device, on the player's thread.
class CLiveOutput final : public QObject {
public:
    CLiveOutput(CLivePlayer& player, QWidget* pNotify, CLiveStream& stream, const CLiveSource& source,
                size_t nMostFrames)
        : m_player(player), m_pNotify(pNotify), m_stream(stream), m_device(stream, source, nMostFrames, player.m_pTap)
    {
    }

    // Opens the sink on device for format; the sink's error, or NoError.
    QAudio::Error Open(const QAudioDevice& device, const QAudioFormat& format)
    {
        RaiseFeedPriority();
        m_pSink = std::make_unique<QAudioSink>(device, format);
        m_pSink->setBufferSize(format.bytesForDuration(qint64{CLivePlayer::BUFFER_MS} * 1000));
        QObject::connect(m_pSink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            OnStateChanged(state);
        });
        m_device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_pSink->start(&m_device);
        return m_pSink->error();
    }

    void Close()
    {
        m_bEnded = true;
        if (m_pSink != nullptr)
            m_pSink->stop();
        m_pSink.reset();
        m_device.close();
    }

    void Suspend()
    {
        if (m_pSink != nullptr)
            m_pSink->suspend();
    }

    void Resume()
    {
        if (m_pSink != nullptr)
            m_pSink->resume();
    }

private:
    void OnStateChanged(QAudio::State state)
    {
        if (m_bEnded)
            return;
        if (state == QAudio::IdleState) {
            // The sink has had the last block, and plays what it holds.
            if (m_stream.AtEnd()) {
                if (!m_bEnding) {
                    m_bEnding = true;
                    QTimer::singleShot(2 * CLivePlayer::BUFFER_MS, this, [this] { End(0, QString()); });
                }
            } else {
                ++m_player.m_nUnderruns;
            }
        } else if (state == QAudio::StoppedState && m_pSink != nullptr && m_pSink->error() != QAudio::NoError) {
            End(SoundOutputAvailable() ? PLAYER_CANNOT_PLAY : PLAYER_NO_SOUND_OUTPUT, QString());
        }
    }

    void End(uint32_t nError, const QString& strError)
    {
        if (m_bEnded)
            return;
        m_bEnded = true;
        if (m_pNotify != nullptr)
            QCoreApplication::postEvent(m_pNotify, new CLiveEndEvent(nError, strError));
    }

    CLivePlayer& m_player;
    QPointer<QWidget> m_pNotify;
    CLiveStream& m_stream;
    CLiveDevice m_device;
    std::unique_ptr<QAudioSink> m_pSink;
    bool m_bEnding = false; // the last block has gone, and the sink plays what it holds
    bool m_bEnded = false;
};

CLiveEndEvent::CLiveEndEvent(uint32_t nError, const QString& strError)
    : QEvent(EventType()), m_nError(nError), m_strError(strError)
{
}

QEvent::Type CLiveEndEvent::EventType()
{
    static const int s_nType = QEvent::registerEventType();
    return static_cast<QEvent::Type>(s_nType);
}

CLivePlayer::CLivePlayer() = default;

CLivePlayer::~CLivePlayer()
{
    Stop();
}

uint32_t CLivePlayer::Start(QWidget* pNotify, CLiveStream& stream, const CLiveSource& source)
{
    Stop();
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(source.Stream().nSampleRate));
    format.setChannelCount(static_cast<int>(source.Channels()));
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = m_device.isNull() ? QMediaDevices::defaultAudioOutput() : m_device;

    m_pThread = std::make_unique<QThread>();
    m_pThread->start();
    m_nBufferFrames = static_cast<uint64_t>(format.framesForDuration(qint64{BUFFER_MS} * 1000));
    // A read of an 8-bit file takes at most this, in several where the sink
    // asks for more.
    m_pOutput = new CLiveOutput(*this, pNotify, stream, source, static_cast<size_t>(m_nBufferFrames));
    m_pOutput->moveToThread(m_pThread.get());
    m_pStream = &stream;
    m_pNotify = pNotify;
    m_bPaused = false;
    m_nUnderruns = 0;
    QAudio::Error error = QAudio::OpenError;
    if (device.isFormatSupported(format)) {
        QMetaObject::invokeMethod(
            m_pOutput, [this, &device, &format, &error] { error = m_pOutput->Open(device, format); },
            Qt::BlockingQueuedConnection);
    }
    if (error == QAudio::NoError)
        return 0;
    Stop();
    const uint32_t nError = SoundOutputAvailable() ? PLAYER_CANNOT_PLAY : PLAYER_NO_SOUND_OUTPUT;
    AppMessageBox(pNotify, PlayerErrorText(nError));
    return nError;
}

void CLivePlayer::Pause()
{
    if (m_pOutput == nullptr || m_bPaused)
        return;
    QMetaObject::invokeMethod(m_pOutput, [this] { m_pOutput->Suspend(); }, Qt::BlockingQueuedConnection);
    m_bPaused = true;
}

void CLivePlayer::Resume()
{
    if (m_pOutput == nullptr || !m_bPaused)
        return;
    QMetaObject::invokeMethod(m_pOutput, [this] { m_pOutput->Resume(); }, Qt::BlockingQueuedConnection);
    m_bPaused = false;
}

void CLivePlayer::Stop()
{
    if (m_pOutput == nullptr)
        return;
    QMetaObject::invokeMethod(
        m_pOutput,
        [this] {
            m_pOutput->Close();
            delete m_pOutput;
        },
        Qt::BlockingQueuedConnection);
    m_pOutput = nullptr;
    m_pThread->quit();
    m_pThread->wait();
    m_pThread.reset();
    m_pStream = nullptr;
    m_bPaused = false;
    // A notice still on its way is about what has just been stopped.
    if (m_pNotify != nullptr)
        QCoreApplication::removePostedEvents(m_pNotify, CLiveEndEvent::EventType());
}

uint64_t CLivePlayer::HeardFrame() const
{
    if (m_pStream == nullptr)
        return 0;
    const uint64_t nPulled = m_pStream->Position();
    return nPulled > m_nBufferFrames ? nPulled - m_nBufferFrames : 0;
}
