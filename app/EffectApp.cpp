#include "app/EffectApp.h"

#include "app/Artwork.h"
#include "app/DialogUnits.h"
#include "app/EffectDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

CEffectApp::CEffectApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationVersion(QStringLiteral(KILNMOOR_VERSION));
    setDesktopFileName(QStringLiteral("kilnmoor"));
}

void CEffectApp::InitInstance()
{
    SetUpApplication(*this);
    CEffectDlg dlg;
    dlg.OnDropFiles(CommandLineFiles(arguments().mid(1)));
    dlg.exec();
}

QStringList CommandLineFiles(const QStringList& astrArguments)
{
    QStringList astrPaths;
    for (const QString& strArgument : astrArguments) {
        if (!strArgument.isEmpty())
            astrPaths.append(QFileInfo(strArgument).absoluteFilePath());
    }
    return astrPaths;
}

void SetUpApplication(QApplication& app)
{
    MapDialogFontFamily();
    QApplication::setFont(DialogFont());
    QApplication::setWindowIcon(ApplicationIcon());
    // The file dialogs and the standard buttons speak Japanese like the rest
    // of the program, whatever the session's language.
    QTranslator* pTranslator = new QTranslator(&app);
    if (pTranslator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(pTranslator);
    else
        delete pTranslator;
}
