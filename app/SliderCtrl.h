#pragma once

// A vertical trackbar whose position counts from the top: 0 with the thumb
// at the top, the range's maximum with it at the bottom. The effect
// parameters are defined on that position. Underneath, the slider's value
// counts from the bottom, so that the filled part of the groove reads as a
// level and the arrow keys and the wheel move the thumb the way they point.

#include <QSlider>

class CSliderCtrl : public QSlider {
    Q_OBJECT

public:
    explicit CSliderCtrl(QWidget* pParent = nullptr);

    void SetRange(int nMin, int nMax);
    void SetTicFreq(int nFreq);
    void SetPos(int nPos);
    int GetPos() const;
};
