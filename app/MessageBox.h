#pragma once

// The application's message box: modal over its owner, the application's
// name as caption, the warning icon and a single OK button.

#include <QString>

class QWidget;

// The program's name, as the main dialog and every message box show it.
extern const char* const APP_NAME;

// Returns when the user has dismissed the box. strDetail, where given, stands
// under the text: which file, and the system's reason.
void AppMessageBox(QWidget* pOwner, const QString& strText, const QString& strDetail = QString());
