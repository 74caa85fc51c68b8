/*
 * Builds a fixed-size box whose text, icon and button sit at template positions converted from
 * dialog units. The controls are children of the dialog, which deletes them, and OK closes it
 * through accept().
 */
#include "app/AboutDlg.h"

#include "app/Artwork.h"
#include "app/DialogUnits.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The icon shows at its own size, whatever room the template gives it.
constexpr int ICON_SIZE = 32;

} // namespace

// Dialog template 100.
CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報 Quillmere"));
    // Set before the units are taken, because FromFont measures font(); a later change would leave
    // the layout scaled for another face.
    setFont(DialogFont());
    const CDialogUnits units = CDialogUnits::FromFont(font());
    setFixedSize(units.Size(217, 55));

    QLabel* pIcon = new QLabel(this);
    pIcon->setPixmap(ApplicationIcon().pixmap(ICON_SIZE, ICON_SIZE));
    // Only the position is scaled; units.Rect would stretch the 32 pixels too.
    pIcon->setGeometry(QRect(units.X(11), units.Y(17), ICON_SIZE, ICON_SIZE));

    QLabel* pName = new QLabel(QStringLiteral("Kilnmoor Version x.x"), this);
    pName->setTextFormat(Qt::PlainText);
    pName->setGeometry(units.Rect(40, 10, 119, 8));

    QLabel* pVersion = new QLabel(QStringLiteral("ファイルバージョン " KILNMOOR_VERSION), this);
    pVersion->setTextFormat(Qt::PlainText);
    pVersion->setGeometry(units.Rect(40, 25, 119, 8));

    QPushButton* pOK = new QPushButton(QStringLiteral("OK"), this);
    pOK->setGeometry(units.Rect(178, 7, 32, 14));
    pOK->setDefault(true);
    connect(pOK, &QPushButton::clicked, this, &QDialog::accept);
}
