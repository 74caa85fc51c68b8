#pragma once

// The render the page asks for, over whatever streams carry the file: the
// page's own, which live on the JavaScript side (Bindings.cpp), or memory in
// a native build.

#include "engine/ByteStream.h"
#include "engine/RenderObserver.h"

#include <cstdint>

// Renders source through the effect at position nEffect of the catalogue with
// the sliders at the given levels, into sink. Returns what Render returns;
// every failure has been told to observer. The page checks the arguments
// before it calls; a position outside the catalogue or a level outside the
// range is an unexpected failure all the same.
int32_t RenderForPage(IByteSource& source, IByteSink& sink, IRenderObserver& observer, int32_t nEffect,
                      int32_t nLevel1, int32_t nLevel2, int32_t nLevel3);
