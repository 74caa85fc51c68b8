#include "app/RenderTask.h"

#include "engine/FileRender.h"
#include "engine/Render.h"

#include <QEventLoop>
#include <QMetaObject>

#include <utility>

CRenderTask::CRenderTask(CEffect& effect, std::string strSource, std::string strDest)
    : m_effect(effect), m_strSource(std::move(strSource)), m_strDest(std::move(strDest))
{
}

CRenderTask::~CRenderTask()
{
    Cancel();
    Wait();
}

int32_t CRenderTask::Run()
{
    QEventLoop loop;
    m_thread = std::thread([this, &loop] {
        // Cancel also ends a wait for a pipe or a device that gives or takes
        // nothing, which no progress report would come out of.
        CFileRenderOptions options;
        options.pStop = &m_bCancel;
        m_nResult = RenderFile(m_effect, m_strSource, m_strDest, *this, options);
        // Posted: the loop quits from its own thread. Should the loop be gone
        // by then, Qt drops the call with it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop also ends when the application quits; the render's results
    // are read only after its thread has ended.
    Wait();
    return m_nResult;
}

void CRenderTask::Cancel()
{
    m_bCancel = true;
}

void CRenderTask::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

double CRenderTask::Progress() const
{
    const uint64_t nTotal = m_nTotal;
    return nTotal == 0 ? 0.0 : static_cast<double>(m_nDone) / static_cast<double>(nTotal);
}

void CRenderTask::OnMessage(uint32_t nId, const std::string& strText, const std::string& strDetail)
{
    m_aMessages.push_back({nId, strText, strDetail});
}

bool CRenderTask::OnProgress(uint64_t nDone, uint64_t nTotal)
{
    m_nTotal = nTotal;
    m_nDone = nDone;
    return !m_bCancel;
}
