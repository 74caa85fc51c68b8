#include "app/EffectApp.h"

int main(int argc, char** argv)
{
    CEffectApp app(argc, argv);
    app.InitInstance();
    return 0;
}
