/*
 * Runs the program from application set-up to the closing of the main dialog, and also holds
 * argument parsing and its texts. InitInstance prepares fonts, icon and translations through
 * SetUpApplication, then builds the dialog, hands it a starting file if there is one, and blocks
 * in exec() until it closes.
 */
#include "app/EffectApp.h"

#include "app/Artwork.h"
#include "app/DialogUnits.h"
#include "app/EffectDlg.h"
#include "engine/SignalCleanup.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

// QApplication keeps the reference to argc, so argc and argv must outlive this object.
CEffectApp::CEffectApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationVersion(QStringLiteral(KILNMOOR_VERSION));
    setDesktopFileName(QStringLiteral("kilnmoor"));
}

void CEffectApp::InitInstance(const QString& strFile)
{
    // Comes before the dialog, whose constructor already makes its preview file.
    RemoveTemporaryFilesOnSignals();
    // The dialog measures its fonts while it is constructed, so the look must be in place by then.
    SetUpApplication(*this);
    CEffectDlg dlg;
    // Takes the same path as a real drop, so Play and Save are already enabled when the window
    // appears.
    if (!strFile.isEmpty())
        dlg.OnDropFiles({strFile});
    dlg.exec();
}

CCommandLine ParseCommandLine(const QStringList& astrArguments)
{
    CCommandLine commandLine;
    bool bOptions = true;
    bool bHelp = false;
    bool bVersion = false;
    for (const QString& strArgument : astrArguments) {
        // Matches only the first "--"; with bOptions off, a second one is taken as a file name.
        if (bOptions && strArgument == QStringLiteral("--")) {
            bOptions = false;
        } else if (bOptions && (strArgument == QStringLiteral("--help") || strArgument == QStringLiteral("-h"))) {
            bHelp = true;
        } else if (bOptions && strArgument == QStringLiteral("--version")) {
            bVersion = true;
        } else if (bOptions && strArgument.size() > 1 && strArgument.startsWith(QLatin1Char('-'))) {
            if (commandLine.strError.isEmpty())
                commandLine.strError = QStringLiteral("不明なオプションです: ") + strArgument;
        } else if (!strArgument.isEmpty()) {
            // Made absolute against the current directory at this moment. Empty arguments are
            // skipped, as they would otherwise resolve to a path.
            commandLine.astrFiles.append(QFileInfo(strArgument).absoluteFilePath());
        }
    }
    // Decided after the loop, so "--bad --help" still gives Help, although strError stays filled.
    if (bHelp)
        commandLine.action = CCommandLine::EAction::Help;
    else if (bVersion)
        commandLine.action = CCommandLine::EAction::Version;
    else if (!commandLine.strError.isEmpty())
        commandLine.action = CCommandLine::EAction::Usage;
    return commandLine;
}

QString UsageText()
{
    return QStringLiteral("使い方: kilnmoor [--help] [--version] [--] [ファイル.wav]\n");
}

QString HelpText()
{
    return QStringLiteral("Kilnmoor: WAVファイルに効果をかけて試聴し、保存します。\n\n") + UsageText()
           + QStringLiteral("\n"
                            "  ファイル.wav   最初から選んでおくファイル(ウィンドウにドロップするのと同じ)。\n"
                            "                 二つ以上あるときは最初のファイルを開きます。\n"
                            "  --help, -h     この説明を表示して終了します。\n"
                            "  --version      バージョンを表示して終了します。\n"
                            "  --             これより後ろはすべてファイル名として扱います。\n"
                            "\n"
                            "ウィンドウで F1 キーを押すと、バージョン情報が開きます。\n"
                            "コマンドラインで効果をかけるには kilnmoor-cli を使います(kilnmoor-cli --help)。\n");
}

QString VersionText()
{
    return QStringLiteral("kilnmoor " KILNMOOR_VERSION "\n");
}

void SetUpApplication(QApplication& app)
{
    // Maps the family before the first font is requested from it.
    MapDialogFontFamily();
    QApplication::setFont(DialogFont());
    QApplication::setWindowIcon(ApplicationIcon());
    // The file dialogs and the standard buttons speak Japanese like the rest
    // of the program, whatever the session's language.
    QTranslator* pTranslator = new QTranslator(&app);
    // installTranslator does not take ownership: a loaded translator lives as the application's
    // child, and one that fails to load is deleted at once.
    if (pTranslator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(pTranslator);
    else
        delete pTranslator;
}
