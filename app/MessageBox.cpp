#include "app/MessageBox.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

const char* const APP_NAME = "Kilnmoor";

void AppMessageBox(QWidget* pOwner, const QString& strText, const QString& strDetail)
{
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(APP_NAME), strText, QMessageBox::Ok, pOwner);
    box.setInformativeText(strDetail);
    box.setWindowModality(Qt::ApplicationModal);
    // A plain OK, without the picture some styles put on dialog buttons.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.exec();
}
