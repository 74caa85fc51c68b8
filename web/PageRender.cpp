/*
 * Checks the page's arguments, then creates the chosen effect, sets its levels and renders from
 * source to sink. The effect lives for one call, so no settings carry over through it.
 */
#include "web/PageRender.h"

#include "catalogue/Catalogue.h"
#include "engine/Render.h"
#include "engine/Texts.h"

#include <memory>

int32_t RenderForPage(IByteSource& source, IByteSink& sink, IRenderObserver& observer, int32_t nEffect,
                      int32_t nLevel1, int32_t nLevel2, int32_t nLevel3)
{
    const auto& catalogue = EffectCatalogue();
    const auto isLevel = [](int32_t nLevel) { return nLevel >= 0 && nLevel <= LEVEL_MAX; };
    if (nEffect < 0 || static_cast<size_t>(nEffect) >= catalogue.size() || !isLevel(nLevel1) || !isLevel(nLevel2)
        || !isLevel(nLevel3)) {
        // Bad arguments end here, before an effect is created or a reader or writer is set up.
        ReportError(observer, ERROR_CREATE_DEST);
        return RENDER_UNEXPECTED;
    }
    const std::unique_ptr<CEffect> pEffect = catalogue[static_cast<size_t>(nEffect)].pfnCreate();
    SetLevels(*pEffect, nLevel1, nLevel2, nLevel3);
    CWaveReader reader(source);
    CWaveWriter writer(sink);
    return Render(*pEffect, reader, writer, observer);
}
