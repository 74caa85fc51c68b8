#pragma once

// Live playback's sound output: the live stream pulled by Qt's audio sink,
// on a thread of its own, so that the window's work never holds the sound
// up. The sink reads a device opened unbuffered, which hands it exactly the
// frames it asks for, straight from the stream, and no more: a buffered one
// would read ahead, and a slider's move would be heard that much later.
//
// The sink is asked for 120 ms. Qt has PulseAudio adjust the latency to it,
// which gives a third of it to the device (40 ms) and keeps 80 ms queued for
// the stream, refilled 20 ms at a time: what the feed may fall behind before
// the sound drops out. With 100 ms (70 queued) a build or two busy programs
// on a two-core machine held the feed up long enough, now and then, to drop
// out.
//
// At the end of the file the sink has been handed its last block, not played
// it: the player waits out what it holds before it stops and tells the
// window, with a CLiveEndEvent.

#include "live/LiveStream.h"

#include <QAudioDevice>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QThread;
class QWidget;
class CLiveOutput;

// What the sink is handed, block by block: for the tests, which hold it
// against what the file and the settings should give. Called on the audio
// thread, after the stream has written the block.
class ILiveTap {
public:
    virtual ~ILiveTap() = default;
    // nFrames frames of pData from frame nFirst of the file, played with the
    // settings of key nKey, from the render where bRender.
    virtual void OnBlock(uint64_t nFirst, const uint8_t* pData, size_t nFrames, uint32_t nKey, bool bRender) = 0;
};

// The end of a live playback: the file has been heard to its end, or the
// output has failed (m_nError, a CWavePlayer code, with the sink's text).
class CLiveEndEvent : public QEvent {
public:
    CLiveEndEvent(uint32_t nError, const QString& strError);
    static QEvent::Type EventType();

    uint32_t m_nError;
    QString m_strError;
};

class CLivePlayer {
public:
    // The milliseconds of sound the sink is asked to hold.
    static constexpr int BUFFER_MS = 120;

    CLivePlayer();
    ~CLivePlayer();

    CLivePlayer(const CLivePlayer&) = delete;
    CLivePlayer& operator=(const CLivePlayer&) = delete;

    // Plays to this output instead of the default one.
    void UseOutput(const QAudioDevice& device) { m_device = device; }
    // Hands every block to pTap as well, from the next Start on.
    void SetTap(ILiveTap* pTap) { m_pTap = pTap; }

    // Starts pulling stream, which plays source, to the sound output; pNotify
    // hears how it ends. Returns 0, or the code of the failure (the output
    // does not take the file's format), already shown to the user.
    uint32_t Start(QWidget* pNotify, CLiveStream& stream, const CLiveSource& source);
    // Holds the sound where it is, with what the sink holds kept for Resume.
    void Pause();
    void Resume();
    // Stops and lets the stream go; a notice of its end not yet delivered is
    // withdrawn.
    void Stop();

    bool IsOpen() const { return m_pOutput != nullptr; }
    bool IsPaused() const { return m_bPaused; }

    // The frame being heard now: what the stream has handed out less what the
    // sink still holds.
    uint64_t HeardFrame() const;
    // The times the sink ran dry before the end of the file.
    int Underruns() const { return m_nUnderruns.load(); }

private:
    friend class CLiveOutput;

    std::unique_ptr<QThread> m_pThread;
    CLiveOutput* m_pOutput = nullptr; // lives in m_pThread
    QAudioDevice m_device;
    ILiveTap* m_pTap = nullptr;
    const CLiveStream* m_pStream = nullptr;
    QPointer<QWidget> m_pNotify;
    uint64_t m_nBufferFrames = 0;
    bool m_bPaused = false;
    std::atomic<int> m_nUnderruns{0};
};
