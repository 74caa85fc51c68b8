#pragma once

// A push button that stays pressed in while it is on, like BYPASS. Most
// styles draw a pressed button only a shade darker; this one is lit in the
// selection colours while on, so its state reads at a glance. Its size and
// place are those of any button.

#include <QPushButton>

class CToggleButton : public QPushButton {
public:
    CToggleButton(const QString& strText, QWidget* pParent = nullptr);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
};
