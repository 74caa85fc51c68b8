#pragma once

// One render on a thread of its own, so that the window keeps drawing and
// answering while a long file renders. The caller's event loop runs until
// the render ends; meanwhile the caller may read its progress or cancel it.
// The effect is used by the render's thread alone until the task has ended.

#include "engine/Effect.h"
#include "engine/RenderObserver.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class CRenderTask final : private IRenderObserver {
public:
    // A message of the render, kept to be shown when it has ended.
    struct CMessage {
        uint32_t nId = 0;
        std::string strText;
        std::string strDetail;
    };

    CRenderTask(CEffect& effect, std::string strSource, std::string strDest);
    // Cancels a render still running and waits for its thread.
    ~CRenderTask() override;

    CRenderTask(const CRenderTask&) = delete;
    CRenderTask& operator=(const CRenderTask&) = delete;

    // Renders, running the calling thread's event loop until the render has
    // ended. Returns the render's result: 0, an error id, or RENDER_CANCELLED.
    int32_t Run();

    // Makes the render stop at its next progress report, or in its wait for
    // a pipe that gives or takes nothing, writing nothing.
    void Cancel();
    // Blocks until the render's thread has ended; Cancel first to be quick.
    void Wait();

    // The share of the source rendered so far, from 0 to 1.
    double Progress() const;

    // The render's messages, in order; complete once Run has returned.
    const std::vector<CMessage>& Messages() const { return m_aMessages; }

private:
    void OnMessage(uint32_t nId, const std::string& strText, const std::string& strDetail) override;
    bool OnProgress(uint64_t nDone, uint64_t nTotal) override;

    CEffect& m_effect;
    const std::string m_strSource;
    const std::string m_strDest;
    std::thread m_thread;
    std::atomic<bool> m_bCancel{false};
    std::atomic<uint64_t> m_nDone{0};
    std::atomic<uint64_t> m_nTotal{0};
    // Written by the render's thread, read after it has been joined.
    int32_t m_nResult = 0;
    std::vector<CMessage> m_aMessages;
};
