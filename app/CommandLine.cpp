/*
 * Turns the words after the program's name into one CCommandLine in a single pass, and builds the
 * help, usage and version texts. A mistake does not end the pass: the first one stays in strError,
 * which PresetOf shares. The action is chosen after the last word, so a later --help still wins
 * over an earlier mistake.
 */
#include "app/CommandLine.h"

#include "app/AppTexts.h"

#include <QFileInfo>

namespace {

// The preset a --preset value names: a line, or a factory preset's name;
// else the reason.
std::optional<CPresetLine> PresetOf(const QString& strValue, QString& strError)
{
    const QByteArray value = strValue.toUtf8();
    // A view into value, which has to outlive it.
    const std::string_view strValueUtf8(value.constData(), static_cast<size_t>(value.size()));
    // Names go first: a value that is both a factory name and a valid line is taken as the name.
    if (const std::optional<CPresetRef> ref = FindFactoryPreset(strValueUtf8))
        return ref->Line();
    CPresetLineError error;
    const std::optional<CPresetLine> line = ParsePresetLine(strValueUtf8, &error);
    if (!line && strError.isEmpty())
        strError = QString::fromUtf8(APP_TEXT_NOT_A_PRESET) + QString::fromStdString(PresetLineErrorText(error));
    return line;
}

} // namespace

CCommandLine ParseCommandLine(const QStringList& astrArguments)
{
    CCommandLine commandLine;
    bool bOptions = true;
    bool bHelp = false;
    bool bVersion = false;
    for (qsizetype n = 0; n < astrArguments.size(); ++n) {
        const QString& strArgument = astrArguments[n];
        if (bOptions && (strArgument == QStringLiteral("--preset") || strArgument.startsWith(QStringLiteral("--preset=")))) {
            // "--preset" has 8 characters and "--preset=" 9, so "--preset=wow 80 20 50" is joined
            // and mid(9) leaves "wow 80 20 50". The bare form takes the next word, and ++n keeps
            // the loop from reading that word again.
            const bool bJoined = strArgument.size() > 8;
            if (!bJoined && n + 1 == astrArguments.size()) {
                if (commandLine.strError.isEmpty())
                    commandLine.strError = QString::fromUtf8(APP_TEXT_PRESET_NEEDS_VALUE);
                continue;
            }
            const QString strValue = bJoined ? strArgument.mid(9) : astrArguments[++n];
            // The last --preset counts: it replaces an earlier one, even with nothing when its
            // value cannot be read.
            commandLine.preset = PresetOf(strValue, commandLine.strError);
        } else if (bOptions && strArgument == QStringLiteral("--")) {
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
            // A lone "-" ends up here too, since an option needs more than one character. Empty
            // words are dropped.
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
