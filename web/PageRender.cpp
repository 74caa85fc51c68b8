#include "web/PageRender.h"

#include "catalogue/Catalogue.h"
#include "engine/Render.h"
#include "engine/Texts.h"

#include <memory>

int32_t RenderForPage(IByteSource& source, IByteSink& sink, IRenderObserver& observer, int32_t nEffect,
                      int32_t nLevel1, int32_t nLevel2, int32_t nLevel3)
{
    const auto& catalogue = EffectCatalogue();
    const auto isLevel = [](int32_t nLevel) { return nLevel >= 0 && nLevel <= PAGE_SLIDER_RANGE; };
    if (nEffect < 0 || static_cast<size_t>(nEffect) >= catalogue.size() || !isLevel(nLevel1) || !isLevel(nLevel2)
        || !isLevel(nLevel3)) {
        ReportError(observer, ERROR_CREATE_DEST);
        return RENDER_UNEXPECTED;
    }
    const std::unique_ptr<CEffect> pEffect(catalogue[static_cast<size_t>(nEffect)].pfnCreate());
    // A slider's position counts from the top.
    pEffect->SetParam1(PAGE_SLIDER_RANGE - nLevel1, PAGE_SLIDER_RANGE);
    pEffect->SetParam2(PAGE_SLIDER_RANGE - nLevel2, PAGE_SLIDER_RANGE);
    pEffect->SetParam3(PAGE_SLIDER_RANGE - nLevel3, PAGE_SLIDER_RANGE);
    CWaveReader reader(source);
    CWaveWriter writer(sink);
    return Render(*pEffect, reader, writer, observer);
}
