/*
 * Paints a file's times, format, level and waveform, and turns mouse and key input into seek
 * requests. Show stores the state that the text methods, painting and input handlers read, then
 * schedules a repaint. Input never moves the position here: it goes out through SeekRequested, and
 * the line moves once Show is called with a new frame. Painting and mouse seeking both measure
 * from WaveRect, so a click and the line drawn for it use the same scale.
 */
#include "app/FileStrip.h"

#include "catalogue/DialogTexts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Between the row of text and the waveform.
constexpr int GAP = 2;

} // namespace

// Works in whole hundredths of a second, rounded down: 66150 frames at 44100 give 6615000 / 44100
// = 150, shown as 0:01.50. A rate of zero or less gives 0:00.00 instead of a division by zero.
// Minutes run on past 59, so an hour reads 60:00.00.
QString TimeOfFrames(uint64_t nFrames, int32_t nRate)
{
    const uint64_t nCentiseconds = nRate <= 0 ? 0 : nFrames * 100 / static_cast<uint64_t>(nRate);
    return QStringLiteral("%1:%2.%3")
        .arg(nCentiseconds / 6000)
        .arg(nCentiseconds / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(nCentiseconds % 100, 2, 10, QLatin1Char('0'));
}

CFileStrip::CFileStrip(QWidget* pParent) : QWidget(pParent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromUtf8(TEXT_STRIP_NAME));
}

// Keeps the pointers, not copies, so both objects must outlive their use here or be replaced by
// another call. A source that is not loaded is stored as nullptr, which leaves the other methods a
// single case to test.
void CFileStrip::Show(const CLiveSource* pSource, const CRenderTrack* pTrack, uint32_t nKey, uint64_t nFrame)
{
    m_pSource = pSource != nullptr && pSource->IsLoaded() ? pSource : nullptr;
    m_pTrack = pTrack;
    m_nKey = nKey;
    m_nFrame = nFrame;
    setToolTip(m_pSource == nullptr ? QString() : TimeText());
    update();
}

size_t CFileStrip::Columns() const
{
    // At least 1, even when the widget is too narrow to leave the waveform any width.
    return static_cast<size_t>(std::max(1, WaveRect().width()));
}

QString CFileStrip::TimeText() const
{
    if (m_pSource == nullptr)
        return QString();
    const int32_t nRate = m_pSource->Stream().nSampleRate;
    return TimeOfFrames(m_nFrame, nRate) + QStringLiteral(" / ") + TimeOfFrames(m_pSource->Frames(), nRate);
}

QString CFileStrip::FormatText() const
{
    if (m_pSource == nullptr)
        return QString::fromUtf8(TEXT_STRIP_NO_FILE);
    const uint32_t nChannels = m_pSource->Channels();
    const QString strChannels = nChannels == 1   ? QString::fromUtf8(TEXT_MONO)
                                : nChannels == 2 ? QString::fromUtf8(TEXT_STEREO)
                                                 : QString::fromUtf8(TEXT_CHANNELS).arg(nChannels);
    return QString::fromUtf8(TEXT_FORMAT)
        .arg(m_pSource->Stream().nSampleRate)
        .arg(m_pSource->Stream().nBits)
        .arg(strChannels);
}

QString CFileStrip::LevelText() const
{
    if (m_pSource == nullptr || m_pTrack == nullptr)
        return QString();
    // No value shows as "--", an infinite one as "-∞", and the rest with one decimal.
    const std::optional<double> change = m_pTrack->LevelChange(m_nKey);
    QString strFigure = QStringLiteral("--");
    if (change && std::isinf(*change)) {
        // Without this, -0.04 would be printed as "-0.0". Only the plus has to be added by hand,
        // as the number brings its own minus: 0.3 becomes "+0.3".
        strFigure = QStringLiteral("-∞");
    } else if (change) {
        // A change too small to show is no change, without a sign.
        const double dShown = std::abs(*change) < 0.05 ? 0.0 : *change;
        strFigure = (dShown > 0 ? QStringLiteral("+") : QString()) + QString::number(dShown, 'f', 1);
    }
    return QString::fromUtf8(TEXT_LEVEL).arg(strFigure);
}

// The text row takes one font height at the top, so the waveform's place follows the font as well
// as the widget's size.
QRect CFileStrip::WaveRect() const
{
    return rect().adjusted(1, fontMetrics().height() + GAP, -1, -1);
}

void CFileStrip::paintEvent(QPaintEvent* /*pEvent*/)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const QRect text = rect().adjusted(2, 0, -2, 0).intersected(QRect(0, 0, width(), fontMetrics().height()));
    painter.setPen(colours.color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, TimeText());
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter, FormatText());
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, LevelText());

    const QRect wave = WaveRect();
    painter.fillRect(wave, colours.color(QPalette::Base));
    painter.setPen(colours.color(hasFocus() ? QPalette::Highlight : QPalette::Mid));
    painter.drawRect(wave.adjusted(0, 0, -1, -1));
    // An empty file stops here too, since the play line's place is divided by the frame count.
    if (m_pSource == nullptr || m_pTrack == nullptr || m_pSource->Frames() == 0)
        return;

    // Each pixel's column: the lowest and highest sample there, the source
    // first, the render over it.
    const int nMiddle = wave.center().y();
    // Fits the 65536 steps of a 16-bit sample into the height inside the frame. With 64 pixels
    // there, a sample of 16384 lies 16 pixels above the middle; it is subtracted because y grows
    // downwards.
    const double dScale = (wave.height() - 2) / 65536.0;
    const auto draw = [&](const CWaveOverview& overview, const QColor& colour) {
        const size_t nColumns = overview.Columns();
        painter.setPen(colour);
        for (int x = 0; x < wave.width() - 2 && nColumns > 0; ++x) {
            // Spreads the overview's columns over the pixels inside the frame, as their number
            // need not match: with 400 columns on 200 pixels, x = 50 takes column 100. Fewer
            // columns than pixels are repeated.
            const size_t nColumn = static_cast<size_t>(x) * nColumns / static_cast<size_t>(wave.width() - 2);
            int32_t nLow;
            int32_t nHigh;
            // A column that yields no values leaves its pixel blank.
            if (!overview.Column(std::min(nColumn, nColumns - 1), nLow, nHigh))
                continue;
            const int nTop = nMiddle - static_cast<int>(std::lround(nHigh * dScale));
            const int nBottom = nMiddle - static_cast<int>(std::lround(nLow * dScale));
            painter.drawLine(wave.left() + 1 + x, nTop, wave.left() + 1 + x, nBottom);
        }
    };
    draw(m_pTrack->SourceOverview(), colours.color(QPalette::Mid));
    // A render made with other settings than those playing is left out.
    if (m_pTrack->Key() == m_nKey)
        draw(m_pTrack->RenderOverview(), colours.color(QPalette::Highlight));

    // Frame 500 of 1000 on 200 inner pixels falls 100 pixels from the left one.
    const int nX = wave.left() + 1
        + static_cast<int>(static_cast<double>(m_nFrame) * (wave.width() - 2) / static_cast<double>(m_pSource->Frames()));
    painter.setPen(QPen(colours.color(QPalette::WindowText), 1));
    painter.drawLine(nX, wave.top() + 1, nX, wave.bottom() - 1);
}

void CFileStrip::SeekTo(int nX)
{
    if (m_pSource == nullptr || m_pSource->Frames() == 0)
        return;
    const QRect wave = WaveRect();
    // The clamp keeps a drag that leaves the strip at the nearest end, and the lower bound of 1
    // avoids dividing by zero in a very narrow strip.
    const double dShare = std::clamp(static_cast<double>(nX - wave.left() - 1) / std::max(1, wave.width() - 2), 0.0, 1.0);
    // Scaled to the last frame's index, so that the right edge asks for a frame that exists: a
    // quarter of the way into 1000 frames gives 0.25 * 999, cut to 249.
    Q_EMIT SeekRequested(static_cast<quint64>(dShare * static_cast<double>(m_pSource->Frames() - 1)));
}

void CFileStrip::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        SeekTo(pEvent->position().toPoint().x());
}

void CFileStrip::mouseMoveEvent(QMouseEvent* pEvent)
{
    // A move event carries no button of its own, so the ones held down are tested.
    if (pEvent->buttons() & Qt::LeftButton)
        SeekTo(pEvent->position().toPoint().x());
}

// The arrows move a second, Home and End to the ends.
void CFileStrip::keyPressEvent(QKeyEvent* pEvent)
{
    // With nothing to seek in, keys go to the base class, as do the unhandled ones below.
    if (m_pSource == nullptr || m_pSource->Frames() == 0)
        return QWidget::keyPressEvent(pEvent);
    const uint64_t nSecond = static_cast<uint64_t>(std::max(1, m_pSource->Stream().nSampleRate));
    const uint64_t nLast = m_pSource->Frames() - 1;
    switch (pEvent->key()) {
    case Qt::Key_Left:
        // Compared before subtracting, because the unsigned difference would wrap round to a huge
        // frame within the first second.
        Q_EMIT SeekRequested(m_nFrame > nSecond ? m_nFrame - nSecond : 0);
        break;
    case Qt::Key_Right:
        Q_EMIT SeekRequested(std::min(m_nFrame + nSecond, nLast));
        break;
    case Qt::Key_Home:
        Q_EMIT SeekRequested(0);
        break;
    case Qt::Key_End:
        Q_EMIT SeekRequested(nLast);
        break;
    default:
        QWidget::keyPressEvent(pEvent);
    }
}
