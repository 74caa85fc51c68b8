#pragma once

// Takes what the screen shows of a window, for the documentation's picture.

#include <QImage>
#include <QString>

class QWidget;

// Waits until window is exposed on its screen and has kept the same place
// and size for a moment (a window manager may still move, frame or resize a
// window after it is first shown), then returns what the screen shows of it,
// frame included. Returns a null image, and why in strError, when that does
// not happen within nTimeoutMs, or when the picture is not the window:
// another size, or other contents than the window draws (a window over it,
// an empty screen).
QImage GrabShownWindow(QWidget& window, int nTimeoutMs, QString& strError);

// Whether screen, a picture of a window's frame, shows client (the window's
// own drawing) at offset: nearly every pixel the same. A few may differ, as
// where a cursor blinks.
bool ShowsWindow(const QImage& screen, const QImage& client, const QPoint& offset);
