/*
 * Sets up the Qt application and runs the main dialog, whose constructor already measures the
 * dialog font and makes the temporary file, so the fonts and the signal clean-up come before it.
 */
#include "app/EffectApp.h"

#include "app/Artwork.h"
#include "app/DialogUnits.h"
#include "app/EffectDlg.h"
#include "engine/SignalCleanup.h"

#include <QLibraryInfo>
#include <QTranslator>

CEffectApp::CEffectApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationVersion(QStringLiteral(KILNMOOR_VERSION));
    setDesktopFileName(QStringLiteral(KILNMOOR_APP_ID));
}

void CEffectApp::InitInstance(const QString& strFile, const std::optional<CPresetLine>& preset, bool bLive)
{
    RemoveTemporaryFilesOnSignals();
    SetUpApplication(*this);
    CEffectDlg dlg;
    if (preset)
        dlg.ApplyPreset(*preset);
    // The path is still empty here, so live mode prepares nothing yet; OnDropFiles then changes
    // the path, which starts the delayed load.
    dlg.SetLiveMode(bLive);
    if (!strFile.isEmpty())
        dlg.OnDropFiles({strFile});
    dlg.exec();
}

void SetUpApplication(QApplication& app)
{
    MapDialogFontFamily();
    QApplication::setFont(DialogFont());
    QApplication::setWindowIcon(ApplicationIcon());
    // The file dialogs and the standard buttons speak Japanese like the rest
    // of the program, whatever the session's language.
    QTranslator* pTranslator = new QTranslator(&app);
    // Installing does not pass ownership: the translator lives as long as app, its parent.
    if (pTranslator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(pTranslator);
    else
        delete pTranslator;
}
