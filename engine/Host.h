#pragma once

// How the engine reaches the user. The host program installs a message hook
// (a message box in the desktop program, a line on stderr in the command-line
// renderer, a recorder in the tests); without one, messages go to stderr.
// A progress hook, if installed, hears how far a render has got each time a
// buffer of the source has been read.

#include <cstdint>
#include <functional>
#include <string>

using MessageHook = std::function<void(uint32_t nId, const std::string& strText)>;
using ProgressHook = std::function<void(uint64_t nDone, uint64_t nTotal)>;

// Returns the hook that was installed before.
MessageHook SetMessageHook(MessageHook hook);
ProgressHook SetProgressHook(ProgressHook hook);

// Shows one message about error nId and returns when the user has seen it.
void ShowMessage(uint32_t nId, const std::string& strText);

// Tells the progress hook that nDone of nTotal bytes of sample data are read.
void ReportProgress(uint64_t nDone, uint64_t nTotal);
