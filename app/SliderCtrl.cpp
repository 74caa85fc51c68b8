/*
 * Converts positions and levels to and from QSlider's own value on each call, storing neither.
 */
#include "app/SliderCtrl.h"

CSliderCtrl::CSliderCtrl(QWidget* pParent) : QSlider(Qt::Vertical, pParent)
{
    setTickPosition(QSlider::TicksBothSides);
    SetRange(0, 100);
}

void CSliderCtrl::SetRange(int nMin, int nMax)
{
    setRange(nMin, nMax);
    // A page is a fifth of the range, as on a trackbar.
    setPageStep((nMax - nMin) / 5);
}

void CSliderCtrl::SetTicFreq(int nFreq)
{
    setTickInterval(nFreq);
}

void CSliderCtrl::SetPos(int nPos)
{
    // Mirrored within the range: from 10 to 50, position 20 becomes value 40.
    setValue(maximum() - (nPos - minimum()));
}

int CSliderCtrl::GetPos() const
{
    return minimum() + (maximum() - value());
}

void CSliderCtrl::SetLevel(int nLevel)
{
    setValue(minimum() + nLevel);
}

int CSliderCtrl::GetLevel() const
{
    // Counts from 0 whatever the minimum: from 10 to 50, value 40 is level 30.
    return value() - minimum();
}
