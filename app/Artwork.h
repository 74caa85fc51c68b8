#pragma once

// The program's icons, drawn from the SVG files built into it.

#include <QIcon>

// Icon 128: the application, in the caption, the task bar and the About box.
QIcon ApplicationIcon();
// Icon 129 on the Play button: a right-pointing triangle.
QIcon PlayIcon();
// Icon 130 on the Stop button: a filled square.
QIcon StopIcon();
