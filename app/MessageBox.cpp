#include "app/MessageBox.h"

#include <QMessageBox>

const char* const APP_NAME = "Kilnmoor";

void AppMessageBox(QWidget* pOwner, const QString& strText)
{
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(APP_NAME), strText, QMessageBox::Ok, pOwner);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
