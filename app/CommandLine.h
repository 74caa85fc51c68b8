#pragma once

// kilnmoor's command line: a file to start with and whether in live mode, or
// help and the version.

#include "catalogue/Presets.h"

#include <QString>
#include <QStringList>

#include <optional>

// What a command line asks of the program.
struct CCommandLine {
    enum class EAction { Run, Help, Version, Usage };

    EAction action = EAction::Run;
    // The files it names, as absolute paths, in order. The program opens the
    // first, as a single dropped file.
    QStringList astrFiles;
    // "--live": the window starts in live mode.
    bool bLive = false;
    // The effect and sliders --preset starts with: a preset's line, or a
    // factory preset's name.
    std::optional<CPresetLine> preset;
    // For Usage: what is wrong, in a line.
    QString strError;
};

// Reads the arguments after the program's name. "--help" (or "-h") and
// "--version" before "--" win over anything else; "--preset LINE" (or
// "--preset=LINE") sets the preset; after "--" every word is a file; any
// other word that starts with "-" is a mistake.
CCommandLine ParseCommandLine(const QStringList& astrArguments);

QString HelpText();
QString UsageText();
QString VersionText();
