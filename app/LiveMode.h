#pragma once

// Live playback as the dialog runs it: the file held in memory, the live
// stream over it, the background render and the sound output, and what the
// strip draws of them. The dialog tells it what the user does and shows
// what it says; it knows nothing of the dialog.

#include "app/LivePlayer.h"
#include "app/LiveRenderer.h"
#include "live/LiveStream.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class CFileStrip;
class QWidget;

class CLiveMode {
public:
    // Plays through player, which stays the dialog's.
    explicit CLiveMode(CLivePlayer& player);
    // Stops the sound and the render.
    ~CLiveMode();

    CLiveMode(const CLiveMode&) = delete;
    CLiveMode& operator=(const CLiveMode&) = delete;

    // A message to show: the text and the line that names the file and why.
    using CMessage = std::pair<QString, QString>;

    // Reads the file at strPath and starts the stream on it with settings
    // and BYPASS, its strip in nColumns columns, unless it plays that file
    // already. False, with what the user is to be told in messages, where it
    // cannot.
    bool Prepare(const QString& strPath, const CLiveSettings& settings, bool bBypass, size_t nColumns,
                 std::vector<CMessage>& messages);
    bool IsPrepared() const { return m_bPrepared; }
    // The path last read, whether or not it could be played.
    const QString& PathRead() const { return m_strRead; }

    // What the user does, heard from the next block on; new settings are
    // rendered again in the background.
    void ChangeSettings(const CLiveSettings& settings);
    void SetBypass(bool bBypass) { m_stream.SetBypass(bBypass); }
    // Held after Pause, the output would play what it holds of the old place
    // first: it starts afresh at Play instead.
    void Seek(uint64_t nFrame);

    // Starts the sound, from the beginning after the end of the file, or
    // goes on after Pause. Returns 0, or the output's failure, which has been
    // shown over pNotify.
    uint32_t Play(QWidget* pNotify);
    void Pause() { m_player.Pause(); }
    // Stops the sound; the stream and its render stay.
    void Stop() { m_player.Stop(); }

    // Calls onFailure, on the render's thread, with the messages of a
    // background render that fails.
    void OnRenderFailure(std::function<void(const QString&, const QString&)> onFailure)
    {
        m_onRenderFailure = std::move(onFailure);
    }

    // Draws on strip what plays now, with the render of the settings whose
    // key is nKey.
    void Show(CFileStrip& strip, uint32_t nKey) const;

private:
    CLivePlayer& m_player;
    CLiveSource m_source;
    CLiveStream m_stream;
    // Goes before the stream and the source that it reads.
    CLiveRenderer m_renderer;
    QString m_strRead;
    bool m_bPrepared = false;
    std::function<void(const QString&, const QString&)> m_onRenderFailure;
};
