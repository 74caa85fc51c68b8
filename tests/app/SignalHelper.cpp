// For ProgramTest: the desktop program set up as kilnmoor sets itself up,
// saving FILE into TARGET through effects that stop at their first sample and
// wait there, so that the test can signal the program in the middle of a
// render. Usage: SignalHelper FILE TARGET

#include "app/SignalCleanup.h"
#include "tests/app/AppTestSupport.h"

#include <QPushButton>

#include <cstdio>

using namespace kilnmoor::apptest;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList astrArguments = QApplication::arguments();
    if (astrArguments.size() != 3) {
        std::fprintf(stderr, "usage: SignalHelper FILE TARGET\n");
        return 2;
    }
    RemoveTemporaryFilesOnSignals();
    SetUpApplication(app);
    g_gate.Close(0);
    CTestDlg dlg(nullptr, GatedCatalogue());
    dlg.OnDropFiles({astrArguments[1]});
    dlg.show();
    dlg.m_astrSaveAnswers = {astrArguments[2]};
    dlg.m_buttonSave->click();
    return 0;
}
