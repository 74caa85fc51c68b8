// The dialog's live mode: ▶ plays the file through the live stream, and
// the sliders, the list and BYPASS act on the sound while it plays, with a
// render of the whole file in the background that playback goes over to as
// soon as it has come to the play position. The strip under the controls
// shows the file. Turned on and off by the window's menu, F2 and --live; off,
// the dialog is exactly as it always was.

#include "app/AppTexts.h"
#include "app/DialogUnits.h"
#include "app/EffectDlg.h"
#include "app/FileStrip.h"
#include "app/LiveRenderer.h"
#include "app/MessageBox.h"
#include "app/SliderCtrl.h"
#include "engine/Render.h"
#include "engine/Texts.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <vector>

namespace {

// The strip's place under the template's controls, in dialog units, and
// how much taller the window is with it.
constexpr int STRIP_TOP = 181;
constexpr int STRIP_HEIGHT = 44;
constexpr int DIALOG_WIDTH = 230;
constexpr int DIALOG_HEIGHT = 183;
// How often the strip is drawn anew, and how long a typed path waits before
// the strip reads its file.
constexpr int STRIP_INTERVAL_MS = 33;
constexpr int LOAD_DELAY_MS = 300;

// Keeps a reading's messages to show them once it has ended.
class CMessages final : public IRenderObserver {
public:
    void OnMessage(uint32_t /*nId*/, const std::string& strText, const std::string& strDetail) override
    {
        m_aMessages.emplace_back(strText, strDetail);
    }

    std::vector<std::pair<std::string, std::string>> m_aMessages;
};

std::string EnginePath(const QString& strPath)
{
    return QFile::encodeName(strPath).toStdString();
}

} // namespace

// The render goes before the stream and the source it reads.
struct CEffectDlg::CLive {
    CLiveSource source;
    CLiveStream stream;
    CLiveRenderer renderer;
    // The path the source was read from, and whether the stream plays it.
    QString strRead;
    bool bPrepared = false;
    QTimer stripTimer;
    QTimer loadTimer;
};

void CEffectDlg::CLiveDeleter::operator()(CLive* pLive) const
{
    delete pLive;
}

void CEffectDlg::CreateLiveControls()
{
    m_actionLive = new QAction(QString::fromUtf8(APP_TEXT_LIVE_MODE), this);
    m_actionLive->setCheckable(true);
    m_actionLive->setShortcut(QKeySequence(Qt::Key_F2));
    connect(m_actionLive, &QAction::triggered, this, [this](bool bChecked) { SetLiveMode(bChecked); });
    addAction(m_actionLive);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CEffectDlg::OnContextMenu);

    const CDialogUnits units = CDialogUnits::FromFont(font());
    m_stripFile = new CFileStrip(this);
    m_stripFile->setGeometry(units.Rect(7, STRIP_TOP, DIALOG_WIDTH - 14, STRIP_HEIGHT - 4));
    m_stripFile->hide();
    connect(m_stripFile, &CFileStrip::SeekRequested, this, &CEffectDlg::OnLiveSeek);

    // What changes the sound reaches the stream at once, in live mode.
    for (CSliderCtrl* pSlider : {m_sliderParam1, m_sliderParam2, m_sliderParam3})
        connect(pSlider, &QSlider::valueChanged, this, &CEffectDlg::OnLiveSettingsChanged);
    connect(m_comboEffect, &QComboBox::activated, this, &CEffectDlg::OnLiveSettingsChanged);
    connect(m_checkBypass, &QPushButton::toggled, this, [this](bool bBypass) {
        if (m_pLive != nullptr)
            m_pLive->stream.SetBypass(bBypass);
    });
    connect(m_editPath, &QLineEdit::textChanged, this, [this] {
        if (m_pLive != nullptr)
            m_pLive->loadTimer.start(LOAD_DELAY_MS);
    });
}

// The window's menu: the live switch once there is a file to play (or while
// live mode is on), and the version box.
void CEffectDlg::OnContextMenu(const QPoint& point)
{
    QMenu menu(this);
    if (m_bLive || !m_strPath.isEmpty())
        menu.addAction(m_actionLive);
    if (m_actionAbout != nullptr)
        menu.addAction(m_actionAbout);
    if (!menu.isEmpty())
        menu.exec(mapToGlobal(point));
}

void CEffectDlg::SetLiveMode(bool bLive)
{
    if (m_actionLive != nullptr)
        m_actionLive->setChecked(bLive);
    if (bLive == m_bLive)
        return;
    const CDialogUnits units = CDialogUnits::FromFont(font());
    if (bLive) {
        // One sound at a time.
        if (m_player.IsOpen())
            OnButtonStop();
        m_bLive = true;
        m_pLive.reset(new CLive);
        m_pLive->stripTimer.setInterval(STRIP_INTERVAL_MS);
        connect(&m_pLive->stripTimer, &QTimer::timeout, this, &CEffectDlg::OnLiveTimer);
        m_pLive->stripTimer.start();
        m_pLive->loadTimer.setSingleShot(true);
        connect(&m_pLive->loadTimer, &QTimer::timeout, this, [this] { PrepareLive(false); });
        m_pLive->stream.SetBypass(m_checkBypass->isChecked());
        setFixedSize(units.Size(DIALOG_WIDTH, DIALOG_HEIGHT + STRIP_HEIGHT));
        m_stripFile->show();
        if (!m_strPath.isEmpty())
            PrepareLive(false);
        OnLiveTimer();
        return;
    }
    StopLive();
    m_bLive = false;
    m_pLive.reset();
    m_stripFile->hide();
    m_stripFile->Show(nullptr, nullptr, 0, 0);
    setFixedSize(units.Size(DIALOG_WIDTH, DIALOG_HEIGHT));
    if (m_state == EDlgState::LivePlaying)
        ApplyState(EDlgState::Idle);
}

CLiveSettings CEffectDlg::LiveSettings() const
{
    const int64_t nSlot = m_comboEffect->currentData().toLongLong();
    return {nSlot >= 0 && static_cast<size_t>(nSlot) < EFFECT_COUNT ? static_cast<size_t>(nSlot) : 0,
            {LEVEL_MAX - m_sliderParam1->GetPos(), LEVEL_MAX - m_sliderParam2->GetPos(),
             LEVEL_MAX - m_sliderParam3->GetPos()}};
}

bool CEffectDlg::PrepareLive(bool bTell)
{
    CLive& live = *m_pLive;
    if (live.bPrepared && live.strRead == m_strPath)
        return true;
    StopLive();
    live.renderer.Stop();
    live.bPrepared = false;
    live.strRead = m_strPath;
    CMessages messages;
    if (m_strPath.isEmpty() || live.source.ReadFile(EnginePath(m_strPath), messages) != 0) {
        if (bTell) {
            for (const auto& [strText, strDetail] : messages.m_aMessages)
                AppMessageBox(this, QString::fromStdString(strText), QFile::decodeName(strDetail.c_str()));
        }
        return false;
    }
    const CLiveSettings settings = LiveSettings();
    if (const uint32_t nId = live.stream.Prepare(live.source, settings, m_stripFile->Columns())) {
        if (bTell)
            AppMessageBox(this, QString::fromStdString(ErrorText(nId)));
        return false;
    }
    live.stream.SetBypass(m_checkBypass->isChecked());
    live.bPrepared = true;
    live.renderer.Start(live.source, live.stream, [this](const QString& strText, const QString& strDetail) {
        // From the render's thread: shown from the window's.
        QMetaObject::invokeMethod(this, [this, strText, strDetail] { AppMessageBox(this, strText, strDetail); },
                                  Qt::QueuedConnection);
    });
    live.renderer.Request(settings);
    return true;
}

void CEffectDlg::StopLive()
{
    m_livePlayer.Stop();
}

void CEffectDlg::OnLivePlay()
{
    UpdateData(true);
    // ▶ after ■ goes on from where it stopped, with what the output held.
    if (m_livePlayer.IsOpen()) {
        m_livePlayer.Resume();
        ApplyState(EDlgState::LivePlaying);
        m_buttonStop->setFocus();
        return;
    }
    if (m_player.CheckOutput(this) != 0 || !PrepareLive(true))
        return;
    CLiveStream& stream = m_pLive->stream;
    if (stream.AtEnd())
        stream.Seek(0);
    if (m_livePlayer.Start(this, stream, m_pLive->source) != 0)
        return;
    ApplyState(EDlgState::LivePlaying);
    m_buttonStop->setFocus();
}

void CEffectDlg::OnLiveStop()
{
    m_livePlayer.Pause();
    ApplyState(EDlgState::Idle);
    m_buttonPlay->setFocus();
}

// The end of the file, heard, or a failure of the output, explained once the
// dialog is idle again.
void CEffectDlg::OnLiveEnd(uint32_t nError, const QString& strError)
{
    if (m_pRender != nullptr) {
        m_pDeferredLiveEnd = std::make_unique<CLiveEndEvent>(nError, strError);
        return;
    }
    m_livePlayer.Stop();
    ApplyState(m_strPath.isEmpty() ? EDlgState::NoFile : EDlgState::Idle);
    m_buttonPlay->setFocus();
    if (nError != 0)
        AppMessageBox(this, PlayerErrorText(nError), strError);
}

void CEffectDlg::OnLiveSettingsChanged()
{
    if (m_pLive == nullptr)
        return;
    const CLiveSettings settings = LiveSettings();
    CLiveStream& stream = m_pLive->stream;
    stream.ChooseEffect(settings.nEffect);
    for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider)
        stream.MoveLevel(nSlider, settings.aLevels[nSlider]);
    if (m_pLive->bPrepared)
        m_pLive->renderer.Request(settings);
}

void CEffectDlg::OnLiveSeek(quint64 nFrame)
{
    if (m_pLive == nullptr || !m_pLive->bPrepared)
        return;
    // Held after ■, the output would play what it holds of the old place
    // first: it starts afresh at ▶ instead.
    if (m_livePlayer.IsPaused())
        m_livePlayer.Stop();
    m_pLive->stream.Seek(nFrame);
    OnLiveTimer();
}

void CEffectDlg::OnLiveTimer()
{
    if (m_pLive == nullptr)
        return;
    const CLive& live = *m_pLive;
    if (!live.bPrepared) {
        m_stripFile->Show(nullptr, nullptr, 0, 0);
        return;
    }
    const uint64_t nFrame = m_livePlayer.IsOpen() && !m_livePlayer.IsPaused() ? m_livePlayer.HeardFrame()
                                                                             : live.stream.Position();
    m_stripFile->Show(&live.source, &live.stream.Track(), LiveSettings().Key(), nFrame);
}
