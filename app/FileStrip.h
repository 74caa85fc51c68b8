#pragma once

// The strip under the dialog's controls in live mode: the file's length and
// format, the outline of its waveform with the render's drawn over it as far
// as the render has come, the play position as a time and a line that a
// click or a drag moves, and how much louder or quieter the render is than
// the source. It draws what the live stream and its track hold, and asks for
// a seek with SeekRequested; the dialog brings it up to date.

#include "live/LiveStream.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class CFileStrip : public QWidget {
    Q_OBJECT

public:
    explicit CFileStrip(QWidget* pParent = nullptr);

    // What to draw: the file (nullptr for none), its track, the key of the
    // settings that play and the frame being heard.
    void Show(const CLiveSource* pSource, const CRenderTrack* pTrack, uint32_t nKey, uint64_t nFrame);

    // The columns the waveform is drawn in: one per pixel.
    size_t Columns() const;

    // The texts the strip shows, for the tests.
    QString TimeText() const;
    QString FormatText() const;
    QString LevelText() const;

Q_SIGNALS:
    void SeekRequested(quint64 nFrame);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    QRect WaveRect() const;
    void SeekTo(int nX);

    const CLiveSource* m_pSource = nullptr;
    const CRenderTrack* m_pTrack = nullptr;
    uint32_t m_nKey = 0;
    uint64_t m_nFrame = 0;
};

// "m:ss.cc" for nFrames frames at nRate frames a second.
QString TimeOfFrames(uint64_t nFrames, int32_t nRate);
