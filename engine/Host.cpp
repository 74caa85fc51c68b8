/*
 * Keeps the two program-wide hooks through which messages and progress leave the engine; setting
 * one hands back the previous hook, so a caller can put it back afterwards.
 */
#include "engine/Host.h"

#include <cstdio>
#include <utility>

namespace {

MessageHook g_messageHook;
ProgressHook g_progressHook;

} // namespace

MessageHook SetMessageHook(MessageHook hook)
{
    return std::exchange(g_messageHook, std::move(hook));
}

ProgressHook SetProgressHook(ProgressHook hook)
{
    return std::exchange(g_progressHook, std::move(hook));
}

void ShowMessage(uint32_t nId, const std::string& strText)
{
    if (g_messageHook)
        g_messageHook(nId, strText);
    else
        std::fprintf(stderr, "%s\n", strText.c_str());
}

void ReportProgress(uint64_t nDone, uint64_t nTotal)
{
    // Without a hook, progress is dropped; only messages have a fallback.
    if (g_progressHook)
        g_progressHook(nDone, nTotal);
}
