#pragma once

// Rendering: a source's samples through an effect into a destination, with an
// observer that hears progress and failures. The reader and the writer may
// sit on files, pipes or memory; the file render (CEffect::ProcessFile) is one
// pair of them.

#include "engine/Effect.h"
#include "engine/RenderObserver.h"
#include "engine/WaveFile.h"

#include <cstdint>

// The result of a render the observer cancelled.
constexpr int32_t RENDER_CANCELLED = -1;
// The result of an unexpected failure: an exception, or a source with no
// channels. Error 1001 has been reported. An allocation that fails is
// ERROR_OUT_OF_MEMORY instead, reported and returned as such.
constexpr int32_t RENDER_UNEXPECTED = 1;

// Reads the source's format, writes the destination's header, runs the effect
// over every sample (StartStream, the samples, Finish) and commits the
// destination. Every failure closes the source, discards the destination and
// is reported to the observer once. Returns 0, the error id of the
// failure, RENDER_UNEXPECTED or RENDER_CANCELLED.
int32_t Render(CEffect& effect, CWaveReader& reader, CWaveWriter& writer, IRenderObserver& observer);

// Tells the observer what went wrong with error nId, with strDetail naming
// the file and the reason where known, and returns nId.
uint32_t ReportError(IRenderObserver& observer, uint32_t nId, const std::string& strDetail = {});
