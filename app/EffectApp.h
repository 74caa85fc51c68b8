#pragma once

// The application: sets up the fonts and texts the dialogs rely on, runs the
// main dialog modally and ends when it closes.

#include <QApplication>
#include <QStringList>

class CEffectApp : public QApplication {
    Q_OBJECT

public:
    CEffectApp(int& argc, char** argv);

    // Runs the main dialog; the program ends with it.
    void InitInstance();
};

// What a command line hands the dialog as a drop: its arguments as absolute
// paths. One file is taken like a single dropped file; more are ignored like
// a drop of several.
QStringList CommandLineFiles(const QStringList& astrArguments);

// The look every window of the program shares: the dialog font for all text,
// so that Japanese is drawn by the same face everywhere, and the program's
// icon. Also loads Qt's own Japanese texts for its standard dialogs.
void SetUpApplication(QApplication& app);
