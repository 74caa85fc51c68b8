#include "app/EffectApp.h"

int main(int argc, char** argv)
{
    CEffectApp app(argc, argv);
    return app.InitInstance() ? app.exec() : 0;
}
