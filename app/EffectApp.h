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

// The look every window of the program shares: the dialog font for all text,
// so that Japanese is drawn by the same face everywhere, and the program's
// icon. Also loads Qt's own Japanese texts for its standard dialogs.
void SetUpApplication(QApplication& app);
