/*
 * Takes a window's picture off the screen and returns it only when it agrees with what the window
 * itself draws. GrabShownWindow polls until the frame has stayed put, grabs that part of the
 * screen and checks its size, then hands it to ShowsWindow with the window's own rendering for a
 * comparison pixel by pixel. The waits run an event loop, so the window goes on handling its
 * events meanwhile.
 */
#include "app/WindowShot.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace {

constexpr int POLL_MS = 50;
// Polls in a row with the same frame before the window counts as settled.
constexpr int STEADY_POLLS = 4;
// How far a pixel may be off in a channel, and the share that may be off
// altogether, for a picture still to show the window.
constexpr int CHANNEL_TOLERANCE = 8;
constexpr double MATCHING_SHARE = 0.98;

void Wait(int nMs)
{
    // A nested event loop, not a sleep: the window's expose, move and paint events arrive only
    // while events are processed.
    QEventLoop loop;
    QTimer::singleShot(nMs, &loop, &QEventLoop::quit);
    loop.exec();
}

bool IsSettled(const QWidget& window)
{
    const QWindow* pHandle = window.windowHandle();
    if (pHandle == nullptr || !pHandle->isExposed() || !window.isVisible())
        return false;
    // A window of fixed size is at its final size only at that size.
    return window.minimumSize() != window.maximumSize() || window.size() == window.minimumSize();
}

} // namespace

bool ShowsWindow(const QImage& screen, const QImage& client, const QPoint& offset)
{
    // Keeps the row pointers below inside the screen picture. The offset counts in picture pixels,
    // not in Qt's scaled units.
    if (client.isNull() || !screen.rect().contains(QRect(offset, client.size())))
        return false;
    const QImage a = screen.convertToFormat(QImage::Format_RGB32);
    const QImage b = client.convertToFormat(QImage::Format_RGB32);
    qint64 nMatching = 0;
    for (int y = 0; y < b.height(); ++y) {
        const auto* pScreen = reinterpret_cast<const QRgb*>(a.constScanLine(y + offset.y())) + offset.x();
        const auto* pClient = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < b.width(); ++x) {
            if (std::abs(qRed(pScreen[x]) - qRed(pClient[x])) <= CHANNEL_TOLERANCE
                && std::abs(qGreen(pScreen[x]) - qGreen(pClient[x])) <= CHANNEL_TOLERANCE
                && std::abs(qBlue(pScreen[x]) - qBlue(pClient[x])) <= CHANNEL_TOLERANCE)
                ++nMatching;
        }
    }
    // A client of 400 by 300 pixels needs 117600 matches out of 120000.
    return static_cast<double>(nMatching) >= MATCHING_SHARE * static_cast<double>(b.width()) * b.height();
}

QImage GrabShownWindow(QWidget& window, int nTimeoutMs, QString& strError)
{
    QElapsedTimer clock;
    clock.start();
    QRect lastFrame;
    int nSteady = 0;
    while (nSteady < STEADY_POLLS) {
        if (clock.elapsed() > nTimeoutMs) {
            strError = QStringLiteral("the window was not shown at its final size within %1 ms").arg(nTimeoutMs);
            return QImage();
        }
        Wait(POLL_MS);
        const QRect frame = window.frameGeometry();
        // One move or unsettled poll starts the count again. The first poll has only an empty
        // rectangle to compare with, so settling takes at least five polls, about 250 ms.
        nSteady = IsSettled(window) && frame == lastFrame ? nSteady + 1 : 0;
        lastFrame = frame;
    }

    window.repaint();
    Wait(POLL_MS);
    const QRect frame = window.frameGeometry();
    // Window 0 stands for the whole screen, so the picture includes the frame and anything lying
    // over the window.
    const QPixmap pixmap = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const QImage screen = pixmap.toImage();
    const QSize expected = frame.size() * pixmap.devicePixelRatio();
    if (screen.size() != expected) {
        strError = QStringLiteral("the screen gave a %1x%2 picture of a %3x%4 window")
                       .arg(screen.width())
                       .arg(screen.height())
                       .arg(expected.width())
                       .arg(expected.height());
        return QImage();
    }
    const QImage client = window.grab().toImage();
    // With the frame at (100, 100), the client area at (104, 130) and a pixel ratio of 2, the
    // offset is (8, 60).
    const QPoint offset = (window.geometry().topLeft() - frame.topLeft()) * pixmap.devicePixelRatio();
    if (!ShowsWindow(screen, client, offset)) {
        strError = QStringLiteral("the screen does not show the window where it is (covered, or not drawn)");
        return QImage();
    }
    return screen;
}
