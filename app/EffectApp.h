#pragma once

// The application: sets up the fonts and texts the dialogs rely on, runs the
// main dialog modally and ends when it closes.

#include "catalogue/Presets.h"

#include <QApplication>
#include <QString>

#include <optional>

class CEffectApp : public QApplication {
    Q_OBJECT

public:
    CEffectApp(int& argc, char** argv);

    // Runs the main dialog, with strFile chosen as a dropped file would be
    // when it is not empty, with the effect and sliders of preset where
    // given and in live mode with bLive; the program ends with the dialog.
    void InitInstance(const QString& strFile, const std::optional<CPresetLine>& preset = std::nullopt,
                      bool bLive = false);
};

// Ends the process with nStatus once the application object is gone, without
// the destructors of the libraries' static objects. Qt Multimedia 6.4 keeps a
// PulseAudio client whose main loop runs on a thread of its own, and at exit
// it disconnects that client without the loop's lock while the thread still
// runs; the two race, and now and then PulseAudio aborts the process (an
// assertion on the state of its main loop or of its dispatcher) or it
// crashes, after all its work was done. Nothing of the
// program is left to do by then: the window is closed and its preview file
// removed. Output is flushed first, and a sanitizer build checks for leaks,
// as it would at exit.
[[noreturn]] void EndProgram(int nStatus);

// The look every window of the program shares: the dialog font for all text,
// so that Japanese is drawn by the same face everywhere, and the program's
// icon. Also loads Qt's own Japanese texts for its standard dialogs.
void SetUpApplication(QApplication& app);
