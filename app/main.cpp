#include "app/AppTexts.h"
#include "app/CommandLine.h"
#include "app/EffectApp.h"
#include "engine/StandardDescriptors.h"

#include <QFile>

#include <cstdio>

namespace {

constexpr int EXIT_USAGE = 2;

void Print(std::FILE* pStream, const QString& strText)
{
    std::fputs(strText.toUtf8().constData(), pStream);
}

} // namespace

int main(int argc, char** argv)
{
    OpenClosedStandardDescriptors();
    // Help and version first: they need no display, and the application
    // cannot start without one.
    QStringList astrArguments;
    for (int n = 1; n < argc; ++n)
        astrArguments.append(QFile::decodeName(argv[n]));
    const CCommandLine early = ParseCommandLine(astrArguments);
    if (early.action == CCommandLine::EAction::Help) {
        Print(stdout, HelpText());
        return 0;
    }
    if (early.action == CCommandLine::EAction::Version) {
        Print(stdout, VersionText());
        return 0;
    }

    CEffectApp app(argc, argv);
    // Read again without Qt's own options (-platform, -style and the like),
    // which the application has taken out.
    const CCommandLine commandLine = ParseCommandLine(QApplication::arguments().mid(1));
    if (commandLine.action == CCommandLine::EAction::Usage) {
        Print(stderr, QStringLiteral("kilnmoor: ") + commandLine.strError + QLatin1Char('\n') + UsageText());
        return EXIT_USAGE;
    }
    if (commandLine.astrFiles.size() > 1)
        Print(stderr, QStringLiteral("kilnmoor: ") + QString::fromUtf8(APP_TEXT_ONE_FILE_AT_A_TIME)
                          + commandLine.astrFiles.constFirst() + QLatin1Char('\n'));
    app.InitInstance(commandLine.astrFiles.value(0), commandLine.preset, commandLine.bLive);
    return 0;
}
