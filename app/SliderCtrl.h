#pragma once

// A vertical trackbar whose position counts from the top: 0 with the thumb
// at the top, the range's maximum with it at the bottom. The effect
// parameters are defined on that position. Its level counts the same steps
// from the bottom, as the catalogue's levels do; underneath, the slider's
// value is the level, so that the filled part of the groove reads as one
// and the arrow keys and the wheel move the thumb the way they point.

#include <QSlider>

class CSliderCtrl : public QSlider {
    Q_OBJECT

public:
    explicit CSliderCtrl(QWidget* pParent = nullptr);

    void SetRange(int nMin, int nMax);
    void SetTicFreq(int nFreq);
    void SetPos(int nPos);
    int GetPos() const;
    void SetLevel(int nLevel);
    int GetLevel() const;
};
