#pragma once

// Plays one WAV file at a time for the preview, through Qt Multimedia.
// Opening a file waits until the player has read it, so that a file it cannot
// play is refused at once. Playback then runs by itself; when it ends or
// fails, the player posts one CMediaNotifyEvent to the window it was given.
//
// Without a sound output the player would go through the file in silence, as
// if it played: so a sound output is looked for first, and a playback that
// loses it fails.

#include <QEvent>
#include <QMediaPlayer>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class QAudioOutput;
class QWidget;

// Why a file does not play. The player's own kinds of error are made precise
// by what the file system and the sound output say; the player's text goes
// along as the detail. Any other code is an error without an explanation.
constexpr uint32_t PLAYER_NO_SOUND_OUTPUT = 1;
constexpr uint32_t PLAYER_FILE_NOT_FOUND = 2;
constexpr uint32_t PLAYER_CANNOT_OPEN = 3;
constexpr uint32_t PLAYER_CANNOT_READ = 4;
constexpr uint32_t PLAYER_CANNOT_PLAY = 5;

// The message shown for a code: one of the above, or a general text.
QString PlayerErrorText(uint32_t nError);

// Whether a sound output exists and can be opened now. The list of outputs
// still names a sound server that has gone away, so one is opened to see.
bool SoundOutputAvailable();

class CMediaNotifyEvent : public QEvent {
public:
    CMediaNotifyEvent(uint32_t nDeviceId, uint32_t nError, const QString& strError);

    static QEvent::Type EventType();

    // The playback the notice is about.
    uint32_t m_nDeviceId;
    // 0 when playback ran to its end, else the error and the player's text.
    uint32_t m_nError;
    QString m_strError;
};

class CWavePlayer {
public:
    CWavePlayer();
    virtual ~CWavePlayer();

    CWavePlayer(const CWavePlayer&) = delete;
    CWavePlayer& operator=(const CWavePlayer&) = delete;

    // Returns 0 when there is a sound output to play to; else tells the user,
    // over pNotify, and returns PLAYER_NO_SOUND_OUTPUT.
    uint32_t CheckOutput(QWidget* pNotify);

    // Opens strPath and starts playing it; pNotify hears how playback ends.
    // Returns 0, or the error that has already been shown to the user.
    uint32_t Play(QWidget* pNotify, const QString& strPath);

    // Stops and closes the open file, if any; a notice of it not yet
    // delivered is withdrawn.
    void Close();

    // Shows the text of nError with strDetail under it, in the application's
    // message box over the notified window. Nothing for 0.
    void ShowError(uint32_t nError, const QString& strDetail) const;

    bool IsOpen() const { return m_nDeviceId != 0; }

    // Which playback is open: 0 when none, else a number that no earlier
    // playback of this player had.
    uint32_t m_nDeviceId = 0;

private:
    // Waits until the player has read its file. Returns 0, or the error
    // with its text in strError.
    uint32_t WaitUntilLoaded(QMediaPlayer& player, QString& strError);
    // The code for a failure the player reported as error.
    uint32_t Explain(QMediaPlayer::Error error) const;
    void WatchPlayback();
    void Notify(uint32_t nError, const QString& strError);

    std::unique_ptr<QMediaPlayer> m_pPlayer;
    std::unique_ptr<QAudioOutput> m_pOutput;
    QPointer<QWidget> m_pNotify;
    QString m_strPath;
    uint32_t m_nLastDeviceId = 0;
    // Set once the open playback has posted its notice: whatever the player
    // reports after that changes nothing.
    bool m_bNotified = false;
};
