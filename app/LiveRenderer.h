#pragma once

// The background render of live playback: the whole file with the settings
// of the moment, on a thread of its own, into the live stream's track. A new
// request stops the render under way at its next buffer and starts over with
// the newest settings; requests that came in between are never rendered.

#include "live/LiveStream.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class CLiveRenderer {
public:
    // Stops the render first.
    ~CLiveRenderer();

    // Renders source into stream's track from now on; failed, a render tells
    // onFailure its message (on the render's thread).
    void Start(const CLiveSource& source, CLiveStream& stream,
               std::function<void(const QString& strText, const QString& strDetail)> onFailure);
    // Renders settings next, in place of anything not yet begun or under way.
    void Request(const CLiveSettings& settings);
    // Stops any render and the thread; the track is left to the stream.
    void Stop();

private:
    class CObserver;
    void Run();

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<CLiveSettings> m_next; // under m_mutex
    bool m_bStopping = false;             // under m_mutex
    const CLiveSource* m_pSource = nullptr;
    CLiveStream* m_pStream = nullptr;
    std::function<void(const QString&, const QString&)> m_onFailure;
};
