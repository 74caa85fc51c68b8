#pragma once

// The application: sets up the fonts and texts the dialogs rely on, runs the
// main dialog modally and ends when it closes.

#include <QApplication>
#include <QString>
#include <QStringList>

class CEffectApp : public QApplication {
    Q_OBJECT

public:
    CEffectApp(int& argc, char** argv);

    // Runs the main dialog, with strFile chosen as a dropped file would be
    // when it is not empty; the program ends with the dialog.
    void InitInstance(const QString& strFile);
};

// What a command line asks of the program.
struct CCommandLine {
    enum class EAction { Run, Help, Version, Usage };

    EAction action = EAction::Run;
    // The files it names, as absolute paths, in order. The program opens the
    // first, as a single dropped file.
    QStringList astrFiles;
    // For Usage: what is wrong, in a line.
    QString strError;
};

// Reads the arguments after the program's name. "--help" (or "-h") and
// "--version" before "--" win over anything else; after "--" every word is a
// file; any other word that starts with "-" is a mistake.
CCommandLine ParseCommandLine(const QStringList& astrArguments);

QString HelpText();
QString UsageText();
QString VersionText();

// The look every window of the program shares: the dialog font for all text,
// so that Japanese is drawn by the same face everywhere, and the program's
// icon. Also loads Qt's own Japanese texts for its standard dialogs.
void SetUpApplication(QApplication& app);
