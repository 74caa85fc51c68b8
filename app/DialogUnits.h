#pragma once

// The dialogs are laid out in dialog units, as their templates give them:
// a horizontal unit is a quarter of the dialog font's average character
// width, a vertical unit an eighth of its height. Converting them the way
// Windows does keeps every control where its template puts it, at whatever
// size the font comes out on this screen.

#include <QFont>
#include <QRect>
#include <QSize>

// a * b / c rounded half away from zero, as Windows' MulDiv computes it.
int MulDiv(int nNumber, int nNumerator, int nDenominator);

// A place and a size in dialog units, as a template gives them.
struct CDialogRect {
    int x, y, cx, cy;
};

class CDialogUnits {
public:
    CDialogUnits(int nBaseX, int nBaseY) : m_nBaseX(nBaseX), m_nBaseY(nBaseY) {}

    // The base units of a font: the average width of the 52 Latin letters,
    // rounded, and the full line height.
    static CDialogUnits FromFont(const QFont& font);

    int X(int nUnits) const { return MulDiv(nUnits, m_nBaseX, 4); }
    int Y(int nUnits) const { return MulDiv(nUnits, m_nBaseY, 8); }

    // Position and size are converted each on its own, as dialog creation
    // does, so a control's right edge may be one pixel off the sum.
    QRect Rect(int x, int y, int cx, int cy) const { return QRect(X(x), Y(y), X(cx), Y(cy)); }
    QRect Rect(const CDialogRect& rect) const { return Rect(rect.x, rect.y, rect.cx, rect.cy); }
    QSize Size(int cx, int cy) const { return QSize(X(cx), Y(cy)); }

private:
    int m_nBaseX;
    int m_nBaseY;
};

// The family the dialog templates name. It exists only on Windows; IPAPGothic
// is drawn to the same metrics and stands in for it.
extern const char* const DIALOG_FONT_FAMILY;
extern const char* const DIALOG_FONT_SUBSTITUTE;

// Points the dialog family at IPAPGothic inside the program, so that the
// layout does not hang on how the machine's fonts are configured. Loads the
// font file itself when the font database does not know it.
void MapDialogFontFamily();

// The logical dots per inch of the primary screen, rounded.
int ScreenDpiY();

// A font as Windows makes it for nPoints: the character height in whole
// pixels, nPoints * nDpi / 72 rounded. The dialog family is mapped first.
QFont MakeFont(const QString& strFamily, int nPoints, int nDpi);

// The templates' 9-point font.
QFont DialogFont(int nDpi = ScreenDpiY());
