/*
 * One worker thread waits for settings and renders them into the stream's track, newest first.
 * Request fills a single slot that the worker empties, and the observer looks at that slot during
 * a render to see whether to give up. The mutex guards the slot and the stop flag.
 */
#include "app/LiveRenderer.h"

#include "engine/Render.h"

#include <QFile>

#include <utility>

// Cancels the render once a newer request waits, and passes a failure on.
class CLiveRenderer::CObserver final : public IRenderObserver {
public:
    explicit CObserver(CLiveRenderer& renderer) : m_renderer(renderer) {}

    void OnMessage(uint32_t /*nId*/, const std::string& strText, const std::string& strDetail) override
    {
        if (m_renderer.m_onFailure)
            m_renderer.m_onFailure(QString::fromStdString(strText), QFile::decodeName(strDetail.c_str()));
    }

    // False asks the render to end early.
    bool OnProgress(uint64_t /*nDone*/, uint64_t /*nTotal*/) override
    {
        const std::lock_guard<std::mutex> lock(m_renderer.m_mutex);
        return !m_renderer.m_next && !m_renderer.m_bStopping;
    }

private:
    CLiveRenderer& m_renderer;
};

CLiveRenderer::~CLiveRenderer()
{
    Stop();
}

void CLiveRenderer::Start(const CLiveSource& source, CLiveStream& stream,
                          std::function<void(const QString&, const QString&)> onFailure)
{
    // The old thread must be joined before the members it reads change, and assigning over a
    // running std::thread would end the program.
    Stop();
    m_pSource = &source;
    m_pStream = &stream;
    m_onFailure = std::move(onFailure);
    m_bStopping = false;
    m_next.reset();
    m_thread = std::thread([this] { Run(); });
}

void CLiveRenderer::Request(const CLiveSettings& settings)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_next = settings;
    }
    m_wake.notify_one();
}

void CLiveRenderer::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        // Set under the lock, so the worker cannot miss the wake-up between testing the flag and
        // going to sleep.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void CLiveRenderer::Run()
{
    CObserver observer(*this);
    for (;;) {
        CLiveSettings settings;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The condition is tested before sleeping, so a request made before the worker got
            // here is still found.
            m_wake.wait(lock, [this] { return m_bStopping || m_next.has_value(); });
            if (m_bStopping)
                return;
            settings = *m_next;
            // Emptied before rendering, or OnProgress would take this same request for a newer one
            // and cancel it. The lock ends with this block because OnProgress takes it again on
            // this thread.
            m_next.reset();
        }
        // A track that holds these settings whole already needs no render.
        if (!m_pStream->Track().IsComplete(settings.Key()))
            RenderTrack(*m_pSource, settings, m_pStream->Track(), observer);
    }
}
