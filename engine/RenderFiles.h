#pragma once

// The source and destination of the render in progress are held once for the
// whole program, where the error report can reach them.

// Closes whichever of the two files is open. A destination that has not been
// completed is discarded, so the file at its path stays as it was.
void CloseRenderFiles();
