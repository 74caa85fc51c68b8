#include "app/ToggleButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

CToggleButton::CToggleButton(const QString& strText, QWidget* pParent) : QPushButton(strText, pParent)
{
    setCheckable(true);
}

void CToggleButton::paintEvent(QPaintEvent* /*pEvent*/)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (isChecked()) {
        // In every colour group, so that a disabled button that is on still
        // looks on, only dimmed.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            option.palette.setColor(group, QPalette::Button, option.palette.color(group, QPalette::Highlight));
            option.palette.setColor(group, QPalette::ButtonText,
                                    option.palette.color(group, QPalette::HighlightedText));
        }
    }
    painter.drawControl(QStyle::CE_PushButton, option);
}
