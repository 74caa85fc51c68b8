#pragma once

// Plays one WAV file at a time for the preview, through Qt Multimedia.
// Opening a file waits until the player has read it, so that a file it cannot
// play is refused at once. Playback then runs by itself; when it ends or
// fails, the player posts one CMediaNotifyEvent to the window it was given.

#include <QEvent>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QWidget;

class CMediaNotifyEvent : public QEvent {
public:
    CMediaNotifyEvent(uint32_t nDeviceId, uint32_t nError, const QString& strError);

    static QEvent::Type EventType();

    // The playback the notice is about.
    uint32_t m_nDeviceId;
    // 0 when playback ran to its end, else the player's error and its text.
    uint32_t m_nError;
    QString m_strError;
};

class CWavePlayer {
public:
    CWavePlayer();
    virtual ~CWavePlayer();

    CWavePlayer(const CWavePlayer&) = delete;
    CWavePlayer& operator=(const CWavePlayer&) = delete;

    // Opens strPath and starts playing it; pNotify hears how playback ends.
    // Returns 0, or the error that has already been shown to the user.
    uint32_t Play(QWidget* pNotify, const QString& strPath);

    // Stops and closes the open file, if any; a notice of it not yet
    // delivered is withdrawn.
    void Close();

    // Shows strError, or a general text when the player gave none, in the
    // application's message box over the notified window. Nothing for 0.
    void ShowError(uint32_t nError, const QString& strError) const;

    bool IsOpen() const { return m_nDeviceId != 0; }

    // Which playback is open: 0 when none, else a number that no earlier
    // playback of this player had.
    uint32_t m_nDeviceId = 0;

private:
    // Waits until the player has read its file. Returns 0, or the error
    // with its text in strError.
    uint32_t WaitUntilLoaded(QMediaPlayer& player, QString& strError);
    void WatchPlayback();
    void Notify(uint32_t nError, const QString& strError);

    std::unique_ptr<QMediaPlayer> m_pPlayer;
    std::unique_ptr<QAudioOutput> m_pOutput;
    QPointer<QWidget> m_pNotify;
    uint32_t m_nLastDeviceId = 0;
    // Set once the open playback has posted its notice: whatever the player
    // reports after that changes nothing.
    bool m_bNotified = false;
};
