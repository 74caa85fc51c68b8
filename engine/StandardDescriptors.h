#pragma once

// A program started with standard input, output or error closed would hand
// those numbers to the first files it opens, and then write its messages or
// its sound into them. A program calls this first thing: it opens /dev/null
// on each of the three that is closed.
void OpenClosedStandardDescriptors();
