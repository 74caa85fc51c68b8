// Renders SOURCE into DEST through an effect that leaves every sample as it
// is, so the time is the engine's own: file I/O and sample conversion.

#include "engine/SampleLoop.h"

#include <cstdio>

namespace {

class CPassThrough : public CEffect {
public:
    void ProcessSample() override {}
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_passthrough SOURCE DEST\n");
        return 2;
    }
    CInlineLoop<CPassThrough> effect;
    return effect.ProcessFile(argv[1], argv[2]) == 0 ? 0 : 1;
}
