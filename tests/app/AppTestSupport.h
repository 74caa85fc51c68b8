#pragma once

// What the desktop program's tests share: a dialog whose file choices the
// test answers, a watcher that answers modal windows, and effect catalogues
// made of stand-ins.

#include "app/EffectApp.h"
#include "app/EffectDlg.h"

#include <QApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <array>
#include <functional>
#include <vector>

namespace kilnmoor::apptest {

// The main dialog with the file dialogs replaced: every question takes the
// next queued answer; with none left, the user cancels.
class CTestDlg : public CEffectDlg {
public:
    using CEffectDlg::CEffectDlg;
    using CEffectDlg::Render;

    QStringList m_astrSourceAnswers;
    QStringList m_astrSaveAnswers;
    int m_nSourceQuestions = 0;
    int m_nSaveQuestions = 0;

protected:
    QString ChooseSourceFile() override;
    QString ChooseSaveFile() override;
};

// A message box as the user saw it.
struct CShownBox {
    QString strTitle;
    QString strText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype nButtons = 0;
    bool bOkButton = false;
    QWidget* pParent = nullptr;
    bool bModal = false;
};

// Answers every modal window while it lives, so that no test waits for a
// user: message boxes are recorded and dismissed with OK; any other modal
// window or popup menu goes to the next queued handler, or is rejected.
class CModalWatcher : public QObject {
public:
    CModalWatcher();

    std::vector<CShownBox> m_boxes;
    std::vector<std::function<void(QWidget*)>> m_handlers;
    int m_nUnexpected = 0;

private:
    void Poll();

    QTimer m_timer;
};

// Counts, per slot, how often a stand-in effect was deleted.
extern std::array<int, EFFECT_COUNT> g_anDeleted;

// The catalogue with a stand-in for every effect: it carries the effect's
// texts, passes samples through and counts its deletion.
std::array<CEffectInfo, EFFECT_COUNT> StandInCatalogue();

QByteArray ReadBytes(const QString& strPath);
void WriteBytes(const QString& strPath, const QByteArray& bytes);

// The list entries, in order.
QStringList EntryTexts(const QComboBox* pCombo);

} // namespace kilnmoor::apptest

// A test program with the application set up as the real one is.
#define KILNMOOR_APP_TEST_MAIN(TestClass)          \
    int main(int argc, char** argv)                \
    {                                              \
        QApplication app(argc, argv);              \
        SetUpApplication(app);                     \
        TestClass test;                            \
        return QTest::qExec(&test, argc, argv);    \
    }
