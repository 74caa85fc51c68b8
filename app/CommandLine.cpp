#include "app/CommandLine.h"

#include "app/AppTexts.h"

#include <QFileInfo>

CCommandLine ParseCommandLine(const QStringList& astrArguments)
{
    CCommandLine commandLine;
    bool bOptions = true;
    bool bHelp = false;
    bool bVersion = false;
    for (const QString& strArgument : astrArguments) {
        if (bOptions && strArgument == QStringLiteral("--")) {
            bOptions = false;
        } else if (bOptions && (strArgument == QStringLiteral("--help") || strArgument == QStringLiteral("-h"))) {
            bHelp = true;
        } else if (bOptions && strArgument == QStringLiteral("--version")) {
            bVersion = true;
        } else if (bOptions && strArgument == QStringLiteral("--live")) {
            commandLine.bLive = true;
        } else if (bOptions && strArgument.size() > 1 && strArgument.startsWith(QLatin1Char('-'))) {
            if (commandLine.strError.isEmpty())
                commandLine.strError = QString::fromUtf8(APP_TEXT_UNKNOWN_OPTION) + strArgument;
        } else if (!strArgument.isEmpty()) {
            commandLine.astrFiles.append(QFileInfo(strArgument).absoluteFilePath());
        }
    }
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
    return QString::fromUtf8(APP_TEXT_USAGE);
}

QString HelpText()
{
    return QString::fromUtf8(APP_TEXT_HELP_INTRO) + UsageText() + QString::fromUtf8(APP_TEXT_HELP_OPTIONS);
}

QString VersionText()
{
    return QStringLiteral("kilnmoor " KILNMOOR_VERSION "\n");
}
