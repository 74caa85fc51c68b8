#pragma once

// What the desktop program's tests share: the one way they make the main
// dialog, whose file choices the test answers; a watcher that answers modal
// windows; effect catalogues made of stand-ins; and what a test reads off the
// dialog's controls.

#include "app/CommandLine.h"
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
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kilnmoor::apptest {

// The main dialog with the file dialogs replaced: every question takes the
// next queued answer; with none left, the user cancels.
class CTestDlg : public CEffectDlg {
public:
    using CEffectDlg::CEffectDlg;
    using CEffectDlg::CreatePathMenu;
    using CEffectDlg::Render;

    QStringList m_astrSourceAnswers;
    QStringList m_astrSaveAnswers;
    int m_nSourceQuestions = 0;
    int m_nSaveQuestions = 0;

protected:
    QString ChooseSourceFile() override;
    QString ChooseSaveFile() override;
};

enum class EShown { Active, Hidden };

// The one way the tests make the main dialog: with the effects of
// catalogue, shown and active (or left hidden, for a test of what showing
// it does), with strSource chosen as a single dropped file unless it is
// empty. nullptr when the window does not become active.
std::unique_ptr<CTestDlg> MakeDialog(const std::array<CEffectInfo, EFFECT_COUNT>& catalogue = EffectCatalogue(),
                                     const QString& strSource = QString(), EShown shown = EShown::Active);

// A fresh copy of the bundled sample examples/demo.wav in strDir, replacing
// one there; empty when it cannot be made.
QString CopySample(const QString& strDir);
// MakeDialog with a fresh copy of the sample in strDir as its file.
std::unique_ptr<CTestDlg> MakeDialogWithSample(const QString& strDir,
                                               const std::array<CEffectInfo, EFFECT_COUNT>& catalogue =
                                                   EffectCatalogue());

// A message box as the user saw it.
struct CShownBox {
    QString strTitle;
    QString strText;
    // The informative text under the text.
    QString strDetail;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype nButtons = 0;
    bool bOkButton = false;
    QWidget* pParent = nullptr;
    bool bParentVisible = false;
    bool bModal = false;
};

// Answers every modal window while it lives, so that no test waits for a
// user: message boxes are recorded and dismissed with OK; any other modal
// window or popup menu goes to the next queued handler, or is rejected.
class CModalWatcher : public QObject {
public:
    CModalWatcher();

    std::vector<CShownBox> m_boxes;
    // Called with each message box while it is still shown.
    std::function<void(const CShownBox&)> m_onBox;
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

// Holds a render at one of its samples until the test lets it go on, so that
// a test can look at the dialog while a render runs.
struct CRenderGate {
    // The sample (counted from 0) that waits; -1 for none.
    std::atomic<int64_t> nHoldAt{-1};
    std::atomic<bool> bOpen{false};
    // Set once a render waits at the gate; the thread it renders on is then
    // in renderThread.
    std::atomic<bool> bHeld{false};
    std::thread::id renderThread;

    // Closes the gate at sample nSample for the next render.
    void Close(int64_t nSample);
    void Open() { bOpen = true; }
};
extern CRenderGate g_gate;

// Once a render waits at g_gate, runs check on the test's thread (from its
// event loop, which runs while the dialog renders), then opens the gate. Set
// up before the click that starts the render.
void WhenHeld(QObject* pContext, std::function<void()> check);

// The stand-in catalogue with g_gate in every effect's sample path. A render
// held for a minute goes on by itself, so that a failed test cannot hang.
std::array<CEffectInfo, EFFECT_COUNT> GatedCatalogue();

// Lets go of whatever waits on the pipe strPipe (a render, the player),
// should it still wait ten seconds on, so that a failed test ends instead of
// hanging: the reading end gets its end (nOtherEnd, its writer, closed, and
// a writer that writes nothing for every open), the writing end a reader
// that reads it all.
class CPipeLetGo {
public:
    // bReader: what waits reads the pipe. nOtherEnd: the test's own end of
    // it, or -1; closed by Finish.
    CPipeLetGo(const QString& strPipe, bool bReader, int nOtherEnd = -1);
    ~CPipeLetGo();
    CPipeLetGo(const CPipeLetGo&) = delete;
    CPipeLetGo& operator=(const CPipeLetGo&) = delete;

    // The test is done with the pipe. Returns whether what waited on it had
    // to be let go.
    bool Finish();

private:
    void LetGoLater();

    const std::string m_strPipe;
    const bool m_bReader;
    int m_nOtherEnd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bDone = false;
    bool m_bLetGo = false;
    std::thread m_thread;
};

QByteArray ReadBytes(const QString& strPath);
// The permission bits of a file (mode & 07777), or -1 when it has none.
int FileMode(const QString& strPath);
void WriteBytes(const QString& strPath, const QByteArray& bytes);

// The list entries, in order.
QStringList EntryTexts(const QComboBox* pCombo);

// Every control the user can work, in tab order ("終了", Stop, Play, File,
// the path, the left and middle sliders, BYPASS, Save, the list, the right
// slider), with whether it is enabled.
QList<bool> Enabled(const CEffectDlg& dlg);
// In that order: only "終了" and Stop while playing; everything but Stop when
// idle with a file chosen; only "終了" while a render runs.
extern const QList<bool> PLAYING;
extern const QList<bool> IDLE;
extern const QList<bool> RENDERING;

// Play, the three sliders, BYPASS, Save and the list: what a chosen file
// enables.
std::vector<QWidget*> WorkingGroup(const CEffectDlg& dlg);
// Whether every one of apControls is enabled (bEnabled) or disabled.
bool AllEnabled(const std::vector<QWidget*>& apControls, bool bEnabled = true);

// Playing, or idle with a file chosen, as the controls and the player say.
bool IsPlaying(const CEffectDlg& dlg);
bool IsIdle(const CEffectDlg& dlg);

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
