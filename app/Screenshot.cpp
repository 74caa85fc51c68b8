// Draws the main dialog on the display and saves what the screen shows of it
// as a PNG, for the documentation. Usage: kilnmoor-screenshot OUT.png [FILE]
// Exits 0 only when the picture is the window.

#include "app/EffectApp.h"
#include "app/EffectDlg.h"
#include "engine/SignalCleanup.h"
#include "app/WindowShot.h"

#include <cstdio>

namespace {

// Time for the window system, and a window manager, to show the window.
constexpr int SHOW_TIMEOUT_MS = 20000;

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList astrArguments = QApplication::arguments();
    if (astrArguments.size() < 2 || astrArguments.size() > 3) {
        std::fprintf(stderr, "usage: kilnmoor-screenshot OUT.png [FILE]\n");
        return 2;
    }
    RemoveTemporaryFilesOnSignals();
    SetUpApplication(app);
    CEffectDlg dlg;
    dlg.OnDropFiles(ParseCommandLine(astrArguments.mid(2)).astrFiles);
    dlg.show();
    QString strError;
    const QImage image = GrabShownWindow(dlg, SHOW_TIMEOUT_MS, strError);
    int nResult = 1;
    if (image.isNull())
        std::fprintf(stderr, "kilnmoor-screenshot: %s\n", qPrintable(strError));
    else if (!image.save(astrArguments[1], "PNG"))
        std::fprintf(stderr, "kilnmoor-screenshot: cannot write %s\n", qPrintable(astrArguments[1]));
    else
        nResult = 0;
    dlg.reject();
    return nResult;
}
