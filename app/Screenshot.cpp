// Draws the main dialog on the display and saves what the screen shows of it
// as a PNG, for the documentation. Usage: kilnmoor-screenshot OUT.png [FILE]

#include "app/EffectApp.h"
#include "app/EffectDlg.h"

#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList astrArguments = QApplication::arguments();
    if (astrArguments.size() < 2 || astrArguments.size() > 3) {
        std::fprintf(stderr, "usage: kilnmoor-screenshot OUT.png [FILE]\n");
        return 2;
    }
    SetUpApplication(app);
    CEffectDlg dlg;
    dlg.OnDropFiles(CommandLineFiles(astrArguments.mid(2)));
    dlg.show();
    int nResult = 1;
    // Time for the window system to map and paint the window.
    QTimer::singleShot(1500, &dlg, [&] {
        const QRect rect = dlg.frameGeometry();
        const QPixmap pixmap = dlg.screen()->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height());
        nResult = pixmap.save(astrArguments[1], "PNG") ? 0 : 1;
        if (nResult != 0)
            std::fprintf(stderr, "kilnmoor-screenshot: cannot write %s\n", qPrintable(astrArguments[1]));
        dlg.reject();
    });
    dlg.exec();
    return nResult;
}
