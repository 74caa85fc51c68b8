/*
 * Gives tests a main dialog whose file questions are answered from queues, and keeps modal
 * windows, held renders and blocked pipes from stopping a test for good. The watcher works from a
 * timer, so it acts only while an event loop runs, which includes the nested loop of a modal
 * window. g_gate links two threads: a test closes it before the render, a gated effect reports
 * that it waits, and WhenHeld checks the dialog and opens it again. g_gate and g_anDeleted belong
 * to the whole process, and nothing here sets the deletion counts back to zero.
 */
#include "tests/app/AppTestSupport.h"

#include "app/SliderCtrl.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kilnmoor::apptest {

namespace {

QString TakeAnswer(QStringList& astrAnswers)
{
    return astrAnswers.isEmpty() ? QString() : astrAnswers.takeFirst();
}

// Knows its catalogue slot only so that its destructor can count in the right element of
// g_anDeleted.
class CStandIn : public CEffect {
public:
    explicit CStandIn(size_t nSlot) : m_nSlot(nSlot) {}
    ~CStandIn() override { ++g_anDeleted[m_nSlot]; }
    void ProcessSample() override {}

private:
    size_t m_nSlot;
};

// Passes samples through and waits at g_gate's sample.
class CGatedStandIn : public CStandIn {
public:
    using CStandIn::CStandIn;

    // The gate's sample number therefore counts from the latest Reset, not from the effect's
    // creation.
    void Reset() override { m_nSamples = 0; }

    void ProcessSample() override
    {
        // Compares the number before raising it: with nHoldAt 0 the first sample waits, with 2 the
        // third. The idle value -1 matches none, as the count starts at 0.
        if (m_nSamples++ != g_gate.nHoldAt)
            return;
        // Must come before bHeld is set. The id is not atomic, and a thread that has seen bHeld
        // true may then read it without a race.
        g_gate.renderThread = std::this_thread::get_id();
        g_gate.bHeld = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!g_gate.bOpen && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    int64_t m_nSamples = 0;
};

// The slot is a template argument because the catalogue stores plain function pointers, which
// cannot carry a value of their own.
template <typename T, size_t N>
std::unique_ptr<CEffect> CreateStandIn()
{
    return std::make_unique<T>(N);
}

// Expands to CreateStandIn<T, 0>, CreateStandIn<T, 1> and so on, so the position in the array is
// the slot.
template <typename T, size_t... N>
constexpr std::array<std::unique_ptr<CEffect> (*)(), EFFECT_COUNT> StandInFactories(std::index_sequence<N...>)
{
    return {CreateStandIn<T, N>...};
}

template <typename T>
std::array<CEffectInfo, EFFECT_COUNT> CatalogueOf()
{
    static constexpr std::array<std::unique_ptr<CEffect> (*)(), EFFECT_COUNT> s_apfnStandIns =
        StandInFactories<T>(std::make_index_sequence<EFFECT_COUNT>());
    // Starts from the real catalogue and swaps only the factory, which keeps each effect's texts.
    std::array<CEffectInfo, EFFECT_COUNT> catalogue = EffectCatalogue();
    for (size_t nSlot = 0; nSlot < EFFECT_COUNT; ++nSlot)
        catalogue[nSlot].pfnCreate = s_apfnStandIns[nSlot];
    return catalogue;
}

} // namespace

std::array<int, EFFECT_COUNT> g_anDeleted{};
CRenderGate g_gate;

// Call it while no render waits at the gate: a waiting one would stay held, and renderThread is
// written without a lock. nHoldAt is set last, so a sample can match only once the other fields
// are reset.
void CRenderGate::Close(int64_t nSample)
{
    bOpen = false;
    bHeld = false;
    renderThread = std::thread::id();
    nHoldAt = nSample;
}

QString CTestDlg::ChooseSourceFile()
{
    ++m_nSourceQuestions;
    return TakeAnswer(m_astrSourceAnswers);
}

QString CTestDlg::ChooseSaveFile()
{
    ++m_nSaveQuestions;
    return TakeAnswer(m_astrSaveAnswers);
}

std::unique_ptr<CTestDlg> MakeDialog(const std::array<CEffectInfo, EFFECT_COUNT>& catalogue,
                                     const QString& strSource, EShown shown)
{
    auto pDlg = std::make_unique<CTestDlg>(nullptr, catalogue);
    if (shown == EShown::Active) {
        pDlg->show();
        pDlg->activateWindow();
        if (!QTest::qWaitForWindowActive(pDlg.get()))
            return nullptr;
    }
    // Dropped only after the window is active, so a shown dialog receives its file as it would
    // from a user.
    if (!strSource.isEmpty())
        pDlg->OnDropFiles({strSource});
    return pDlg;
}

QString CopySample(const QString& strDir)
{
    const QString strSample = QDir(strDir).filePath(QStringLiteral("demo.wav"));
    // QFile::copy does not overwrite. A removal that fails shows up as a failed copy below.
    QFile::remove(strSample);
    if (!QFile::copy(QStringLiteral(KILNMOOR_SOURCE_DIR "/examples/demo.wav"), strSample))
        return QString();
    return strSample;
}

std::unique_ptr<CTestDlg> MakeDialogWithSample(const QString& strDir,
                                               const std::array<CEffectInfo, EFFECT_COUNT>& catalogue)
{
    const QString strSample = CopySample(strDir);
    return strSample.isEmpty() ? nullptr : MakeDialog(catalogue, strSample);
}

CModalWatcher::CModalWatcher()
{
    connect(&m_timer, &QTimer::timeout, this, &CModalWatcher::Poll);
    m_timer.start(10);
}

void CModalWatcher::Poll()
{
    // A menu can be open above a modal dialog and has to be answered first, so popups are looked
    // up before modal windows.
    QWidget* pWidget = QApplication::activePopupWidget();
    if (pWidget == nullptr)
        pWidget = QApplication::activeModalWidget();
    if (pWidget == nullptr || !pWidget->isVisible())
        return;
    // Message boxes are dealt with before the queue, so they never use up a handler meant for
    // another window.
    if (auto* pBox = qobject_cast<QMessageBox*>(pWidget)) {
        CShownBox shown;
        shown.strTitle = pBox->windowTitle();
        shown.strText = pBox->text();
        shown.strDetail = pBox->informativeText();
        shown.icon = pBox->icon();
        shown.nButtons = pBox->buttons().size();
        shown.bOkButton = pBox->button(QMessageBox::Ok) != nullptr;
        shown.pParent = pBox->parentWidget();
        shown.bParentVisible = shown.pParent != nullptr && shown.pParent->isVisible();
        shown.bModal = pBox->isModal();
        // Runs before the box is recorded and dismissed, so m_boxes does not yet hold this one.
        if (m_onBox)
            m_onBox(shown);
        m_boxes.push_back(shown);
        if (QAbstractButton* pOk = pBox->button(QMessageBox::Ok))
            pOk->click();
        else
            pBox->reject();
        return;
    }
    if (!m_handlers.empty()) {
        // Taken out of the queue before the call, since the handler may add handlers or run an
        // event loop that polls again. Otherwise the vector could move under it, or the same
        // handler run twice.
        std::function<void(QWidget*)> handler = std::move(m_handlers.front());
        m_handlers.erase(m_handlers.begin());
        handler(pWidget);
        return;
    }
    ++m_nUnexpected;
    if (auto* pDialog = qobject_cast<QDialog*>(pWidget))
        pDialog->reject();
    else
        pWidget->close();
}

std::array<CEffectInfo, EFFECT_COUNT> StandInCatalogue()
{
    return CatalogueOf<CStandIn>();
}

void WhenHeld(QObject* pContext, std::function<void()> check)
{
    auto* pTimer = new QTimer(pContext);
    QObject::connect(pTimer, &QTimer::timeout, pContext, [pTimer, check = std::move(check)] {
        if (!g_gate.bHeld)
            return;
        // Stopped before check runs, because check may process events and the timer would fire
        // again. deleteLater, not delete, as this lambda is still running from the timer's signal.
        pTimer->stop();
        pTimer->deleteLater();
        check();
        // Reached even when a QVERIFY inside check fails, since that returns from check alone, so
        // the render goes on.
        g_gate.Open();
    });
    pTimer->start(10);
}

std::array<CEffectInfo, EFFECT_COUNT> GatedCatalogue()
{
    return CatalogueOf<CGatedStandIn>();
}

// The thread is the last member declared and so the last one built: the mutex, the condition and
// both flags exist before LetGoLater can touch them.
CPipeLetGo::CPipeLetGo(const QString& strPipe, bool bReader, int nOtherEnd)
    : m_strPipe(QFile::encodeName(strPipe).toStdString()), m_bReader(bReader), m_nOtherEnd(nOtherEnd),
      m_thread([this] { LetGoLater(); })
{
}

CPipeLetGo::~CPipeLetGo()
{
    Finish();
}

bool CPipeLetGo::Finish()
{
    {
        // Set under the lock so that the thread cannot miss it between testing the flag and going
        // to sleep. The block ends before the join because the thread needs the mutex to wake.
        const std::lock_guard lock(m_mutex);
        m_bDone = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_nOtherEnd >= 0)
        close(m_nOtherEnd);
    // Makes a second call harmless, such as the destructor's after a test has already called
    // Finish. Both m_nOtherEnd and m_bLetGo are touched only after the join, hence without the
    // lock.
    m_nOtherEnd = -1;
    return m_bLetGo;
}

void CPipeLetGo::LetGoLater()
{
    std::unique_lock lock(m_mutex);
    // True means that Finish came within the ten seconds, and nothing had to be let go.
    if (m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_bDone; }))
        return;
    m_bLetGo = true;
    if (m_bReader) {
        // Each open for reading gets a writer that writes nothing, until the
        // test is done: a reader may open the pipe more than once.
        if (m_nOtherEnd >= 0)
            close(m_nOtherEnd);
        m_nOtherEnd = -1;
        do {
            // Without blocking, the open fails at once when nobody reads the pipe, and the next
            // round tries again 100 ms later. Closing the new writer gives a waiting reader its
            // end of file.
            const int nFd = open(m_strPipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (nFd >= 0)
                close(nFd);
        } while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_bDone; }));
        return;
    }
    if (m_nOtherEnd < 0)
        m_nOtherEnd = open(m_strPipe.c_str(), O_RDONLY | O_NONBLOCK);
    char aBuffer[65536];
    // Reads and discards until the writers have closed their ends (read returns 0) or ten seconds
    // pass with nothing to read.
    for (pollfd watched{m_nOtherEnd, POLLIN, 0}; poll(&watched, 1, 10000) > 0;) {
        if (read(m_nOtherEnd, aBuffer, sizeof aBuffer) == 0)
            break;
    }
}

QByteArray ReadBytes(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

int FileMode(const QString& strPath)
{
    struct stat status {};
    if (stat(QFile::encodeName(strPath).constData(), &status) != 0)
        return -1;
    // The mask drops the file type: a regular file's 0100644 becomes 0644.
    return static_cast<int>(status.st_mode & 07777);
}

void WriteBytes(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    // A failure returns from this function only; it is recorded, but the calling test goes on.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(strPath));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Eleven values each, matched by position with the controls in Enabled. A control added or moved
// there has to change in all three lists.
const QList<bool> PLAYING = {true, true, false, false, false, false, false, false, false, false, false};
const QList<bool> IDLE = {true, false, true, true, true, true, true, true, true, true, true};
const QList<bool> RENDERING = {true, false, false, false, false, false, false, false, false, false, false};

QList<bool> Enabled(const CEffectDlg& dlg)
{
    QList<bool> abEnabled;
    for (const QWidget* pControl : std::initializer_list<const QWidget*>{
             dlg.m_buttonOK, dlg.m_buttonStop, dlg.m_buttonPlay, dlg.m_buttonFile, dlg.m_editPath,
             dlg.m_sliderParam1, dlg.m_sliderParam2, dlg.m_checkBypass, dlg.m_buttonSave, dlg.m_comboEffect,
             dlg.m_sliderParam3})
        abEnabled.append(pControl->isEnabled());
    return abEnabled;
}

std::vector<QWidget*> WorkingGroup(const CEffectDlg& dlg)
{
    return {dlg.m_buttonPlay, dlg.m_sliderParam1, dlg.m_sliderParam2, dlg.m_sliderParam3,
            dlg.m_checkBypass, dlg.m_buttonSave,  dlg.m_comboEffect};
}

bool AllEnabled(const std::vector<QWidget*>& apControls, bool bEnabled)
{
    // True for an empty list. False means that at least one control differs, not that all of them
    // do.
    return std::all_of(apControls.begin(), apControls.end(),
                       [bEnabled](const QWidget* pControl) { return pControl->isEnabled() == bEnabled; });
}

bool IsPlaying(const CEffectDlg& dlg)
{
    // Controls and player must agree, so while one has changed and the other has not, both this
    // and IsIdle are false.
    return Enabled(dlg) == PLAYING && dlg.m_player.IsOpen();
}

bool IsIdle(const CEffectDlg& dlg)
{
    return Enabled(dlg) == IDLE && !dlg.m_player.IsOpen();
}

QStringList EntryTexts(const QComboBox* pCombo)
{
    QStringList astrTexts;
    for (int n = 0; n < pCombo->count(); ++n)
        astrTexts.append(pCombo->itemText(n));
    return astrTexts;
}

} // namespace kilnmoor::apptest
