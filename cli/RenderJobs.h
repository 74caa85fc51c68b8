#pragma once

// The renders of a request: one source into one destination, or a batch of
// sources into a folder, rendered in parallel threads of this process. What
// each render tells is JobReport.h's; the bar they share, Console.h's.

#include "cli/CommandLine.h"

// Prints what the request asks for on stdout and stderr and returns the exit
// status: 0 when every render is complete, 1 when any failed, 2 when the
// request cannot be carried out as given (a terminal for the sound).
int RunRenders(const CRequest& request, const CLocale& locale);
