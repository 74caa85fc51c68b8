/*
 * Converts template measurements and point sizes to pixels. MulDiv does the rounding for both:
 * CDialogUnits scales by base units taken from a font, and MakeFont scales points by the screen's
 * DPI. The dialog family is mapped to its substitute before the first font is made, so measuring
 * and drawing use the same face.
 */
#include "app/DialogUnits.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdint>

const char* const DIALOG_FONT_FAMILY = "ＭＳ Ｐゴシック";
const char* const DIALOG_FONT_SUBSTITUTE = "IPAPGothic";

namespace {

// Where Debian's fonts-ipafont-gothic puts the proportional face.
const char* const IPAPGOTHIC_FILE = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";

const char* const AVERAGE_WIDTH_SAMPLE = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

} // namespace

int MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0)
        return -1;
    // Widened to 64 bits so that the product of two ints cannot overflow.
    const int64_t nProduct = static_cast<int64_t>(nNumber) * nNumerator;
    const int64_t nHalf = nDenominator / 2;
    const bool bNegative = (nProduct < 0) != (nDenominator < 0);
    // Adding half the divisor to magnitudes rounds away from zero: for -7 * 1 / 2, (7 + 1) / 2 =
    // 4, giving -4.
    const int64_t nMagnitude = (std::llabs(nProduct) + std::llabs(nHalf)) / std::llabs(static_cast<int64_t>(nDenominator));
    return static_cast<int>(bNegative ? -nMagnitude : nMagnitude);
}

CDialogUnits CDialogUnits::FromFont(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int nWidth = metrics.horizontalAdvance(QString::fromLatin1(AVERAGE_WIDTH_SAMPLE));
    // Halves the width per letter pair, rounding up: 338 pixels / 26 = 13, (13 + 1) / 2 = 7.
    return CDialogUnits((nWidth / 26 + 1) / 2, metrics.height());
}

void MapDialogFontFamily()
{
    const QString strSubstitute = QString::fromUtf8(DIALOG_FONT_SUBSTITUTE);
    if (!QFontDatabase::hasFamily(strSubstitute) && QFile::exists(QString::fromUtf8(IPAPGOTHIC_FILE)))
        QFontDatabase::addApplicationFont(QString::fromUtf8(IPAPGOTHIC_FILE));
    QFont::insertSubstitution(QString::fromUtf8(DIALOG_FONT_FAMILY), strSubstitute);
}

int ScreenDpiY()
{
    const QScreen* pScreen = QGuiApplication::primaryScreen();
    return pScreen != nullptr ? static_cast<int>(std::lround(pScreen->logicalDotsPerInchY())) : 96;
}

QFont MakeFont(const QString& strFamily, int nPoints, int nDpi)
{
    // A static initializer, so the mapping runs once, on the first call.
    static const bool s_bMapped = (MapDialogFontFamily(), true);
    Q_UNUSED(s_bMapped);
    QFont font(strFamily);
    font.setPixelSize(MulDiv(nPoints, nDpi, 72));
    font.setWeight(QFont::Normal);
    return font;
}

QFont DialogFont(int nDpi)
{
    return MakeFont(QString::fromUtf8(DIALOG_FONT_FAMILY), 9, nDpi);
}
