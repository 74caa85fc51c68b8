// For ProgramTest: the desktop program set up as kilnmoor sets itself up,
// saving FILE into TARGET through effects that stop at their first sample and
// wait there, so that the test can signal the program in the middle of a
// render; with --no-hold, through effects that pass every sample on at once,
// for a test that signals it at a later step of the save.
// Usage: SignalHelper FILE TARGET [--no-hold]

#include "engine/SignalCleanup.h"
#include "tests/app/AppTestSupport.h"

#include <QPushButton>

#include <cstdio>

using namespace kilnmoor::apptest;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList astrArguments = QApplication::arguments();
    const bool bHold = astrArguments.size() == 3;
    if (!bHold && (astrArguments.size() != 4 || astrArguments[3] != QStringLiteral("--no-hold"))) {
        std::fprintf(stderr, "usage: SignalHelper FILE TARGET [--no-hold]\n");
        return 2;
    }
    RemoveTemporaryFilesOnSignals();
    SetUpApplication(app);
    if (bHold)
        g_gate.Close(0);
    CTestDlg dlg(nullptr, GatedCatalogue());
    dlg.OnDropFiles({astrArguments[1]});
    dlg.show();
    dlg.m_astrSaveAnswers = {astrArguments[2]};
    dlg.m_buttonSave->click();
    return 0;
}
