#include "app/EffectDlg.h"

#include "app/AboutDlg.h"
#include "app/AppTexts.h"
#include "app/Artwork.h"
#include "app/DialogUnits.h"
#include "app/EffectDlgTemplate.h"
#include "app/FileStrip.h"
#include "app/MessageBox.h"
#include "app/RenderTask.h"
#include "app/SliderCtrl.h"
#include "app/ToggleButton.h"
#include "catalogue/DialogTexts.h"
#include "engine/FileRender.h"
#include "engine/Render.h"
#include "engine/SameFile.h"
#include "engine/Texts.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QShortcut>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr int SLIDER_TICKS = 10;
// A render shorter than this shows no progress bar; a longer one shows it,
// brought up to date this often.
constexpr int PROGRESS_DELAY_MS = 500;
constexpr int PROGRESS_INTERVAL_MS = 100;
constexpr int PROGRESS_STEPS = 1000;

QString FromEngine(std::string_view strText)
{
    return QString::fromUtf8(strText.data(), static_cast<qsizetype>(strText.size()));
}

// What a screen reader calls a slider: its label, or where the effect gives
// it none, its place.
QString SliderName(const QString& strLabel, size_t nSlider)
{
    return strLabel.isEmpty() ? FromEngine(TEXT_SLIDER_PLACES[nSlider]) : strLabel;
}

// Paths go to the engine in the file system's own encoding.
std::string ToEnginePath(const QString& strPath)
{
    return QFile::encodeName(strPath).toStdString();
}

// A read-only field without a border that looks like text on the dialog.
QLineEdit* CreateLabelField(QWidget* pParent)
{
    QLineEdit* pEdit = new QLineEdit(pParent);
    pEdit->setReadOnly(true);
    pEdit->setFrame(false);
    pEdit->setAcceptDrops(false);
    QPalette palette = pEdit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    pEdit->setPalette(palette);
    return pEdit;
}

// Drops the effect list down under its field, as high as the template makes
// it, where the style would open it as a menu over the field with room for
// every entry, whatever the height.
class CDropDownStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* pOption, const QWidget* pWidget,
                  QStyleHintReturn* pReturn) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, pOption, pWidget, pReturn);
    }
};

// A slider's tool tip: its level, 0 at the bottom to 100 at the top as the
// command line takes it, and what moving it does.
void SetSliderTip(CSliderCtrl* pSlider, const CSliderInfo& info)
{
    QString strTip = QString::number(pSlider->GetLevel());
    if (!info.strHelp.empty())
        strTip += QString::fromUtf8(TEXT_LEVEL_HELP_SEPARATOR) + FromEngine(info.strHelp);
    pSlider->setToolTip(strTip);
}

// The local files a drag carries.
QStringList LocalFiles(const QMimeData* pMimeData)
{
    QStringList astrPaths;
    if (pMimeData == nullptr || !pMimeData->hasUrls())
        return astrPaths;
    for (const QUrl& url : pMimeData->urls()) {
        if (url.isLocalFile())
            astrPaths.append(url.toLocalFile());
    }
    return astrPaths;
}

} // namespace

CEffectDlg::CEffectDlg(QWidget* pParent, const std::array<CEffectInfo, EFFECT_COUNT>& catalogue)
    : QDialog(pParent), m_hIcon(ApplicationIcon()), m_catalogue(catalogue)
{
    CreateControls();
    OnInitDialog(catalogue);
}

CEffectDlg::~CEffectDlg()
{
    OnDestroy();
}

// The controls of dialog template 102, made in its tab order.
void CEffectDlg::CreateControls()
{
    namespace T = EffectDlgTemplate;
    // The program's main window, with its own task-bar entry, rather than a
    // dialog that window managers may hide from the task bar.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(APP_NAME));
    setFont(DialogFont());
    setAcceptDrops(true);
    const CDialogUnits units = CDialogUnits::FromFont(font());
    setFixedSize(units.Size(T::WIDTH, T::HEIGHT));
    const auto place = [&units](QWidget* pControl, const CDialogItem& item) {
        pControl->setGeometry(units.Rect(item.rect));
    };
    const auto text = [](const CDialogItem& item) { return QString::fromUtf8(item.pszText); };

    m_buttonOK = new QPushButton(text(T::BUTTON_OK), this);
    place(m_buttonOK, T::BUTTON_OK);
    m_buttonOK->setDefault(true);

    // The icon buttons and the path say to a screen reader what they are.
    m_buttonStop = new QPushButton(this);
    place(m_buttonStop, T::BUTTON_STOP);
    m_buttonStop->setAccessibleName(QString::fromUtf8(TEXT_NAME_STOP));

    m_buttonPlay = new QPushButton(this);
    place(m_buttonPlay, T::BUTTON_PLAY);
    m_buttonPlay->setAccessibleName(QString::fromUtf8(TEXT_NAME_PLAY));

    m_buttonFile = new QPushButton(text(T::BUTTON_FILE), this);
    place(m_buttonFile, T::BUTTON_FILE);

    m_editPath = new QLineEdit(this);
    place(m_editPath, T::EDIT_PATH);
    m_editPath->setAccessibleName(QString::fromUtf8(TEXT_NAME_PATH));
    // A file dropped on the path is a file dropped on the window, not text.
    m_editPath->setAcceptDrops(false);

    m_sliderParam1 = new CSliderCtrl(this);
    place(m_sliderParam1, T::SLIDER_PARAM1);

    m_sliderParam2 = new CSliderCtrl(this);
    place(m_sliderParam2, T::SLIDER_PARAM2);

    m_checkBypass = new CToggleButton(text(T::CHECK_BYPASS), this);
    place(m_checkBypass, T::CHECK_BYPASS);

    m_buttonSave = new QPushButton(text(T::BUTTON_SAVE), this);
    place(m_buttonSave, T::BUTTON_SAVE);

    QLabel* pStaticEffect = new QLabel(text(T::STATIC_EFFECT), this);
    place(pStaticEffect, T::STATIC_EFFECT);

    m_comboEffect = new QComboBox(this);
    // The label names the list to a screen reader; it has no shortcut.
    pStaticEffect->setBuddy(m_comboEffect);
    place(m_comboEffect, T::COMBO_EFFECT);
    auto* pDropDownStyle = new CDropDownStyle(m_comboEffect->style()->name());
    pDropDownStyle->setParent(m_comboEffect);
    m_comboEffect->setStyle(pDropDownStyle);

    m_sliderParam3 = new CSliderCtrl(this);
    place(m_sliderParam3, T::SLIDER_PARAM3);

    m_editLabel1 = CreateLabelField(this);
    place(m_editLabel1, T::EDIT_LABEL1);
    m_editLabel2 = CreateLabelField(this);
    place(m_editLabel2, T::EDIT_LABEL2);
    m_editLabel3 = CreateLabelField(this);
    place(m_editLabel3, T::EDIT_LABEL3);
    // Each label field is named by the place of its slider; the label is
    // what it holds.
    QLineEdit* const apLabels[] = {m_editLabel1, m_editLabel2, m_editLabel3};
    for (size_t nSlider = 0; nSlider < std::size(apLabels); ++nSlider)
        apLabels[nSlider]->setAccessibleName(FromEngine(TEXT_SLIDER_PLACES[nSlider]));

    m_progressRender = new QProgressBar(this);
    m_progressRender->setGeometry(units.Rect(T::PROGRESS_RENDER));
    m_progressRender->setRange(0, PROGRESS_STEPS);
    m_progressRender->setTextVisible(false);
    m_progressRender->hide();
    m_renderTimer.setInterval(PROGRESS_INTERVAL_MS);
    connect(&m_renderTimer, &QTimer::timeout, this, &CEffectDlg::OnRenderTimer);

    connect(m_editPath, &QLineEdit::textChanged, this, &CEffectDlg::OnChangeEditPath);
    connect(m_buttonFile, &QPushButton::clicked, this, &CEffectDlg::OnButtonFile);
    connect(m_buttonSave, &QPushButton::clicked, this, &CEffectDlg::OnButtonSave);
    connect(m_buttonPlay, &QPushButton::clicked, this, &CEffectDlg::OnButtonPlay);
    connect(m_buttonStop, &QPushButton::clicked, this, &CEffectDlg::OnButtonStop);
    connect(m_comboEffect, &QComboBox::activated, this, &CEffectDlg::OnSelchangeComboEffect);
    connect(m_buttonOK, &QPushButton::clicked, this, &CEffectDlg::OnOK);
    CSliderCtrl* const apSliders[] = {m_sliderParam1, m_sliderParam2, m_sliderParam3};
    for (size_t nSlider = 0; nSlider < std::size(apSliders); ++nSlider) {
        connect(apSliders[nSlider], &QSlider::valueChanged, this, [this, pSlider = apSliders[nSlider], nSlider] {
            const int64_t nSlot = m_comboEffect->currentData().toLongLong();
            if (nSlot >= 0 && static_cast<size_t>(nSlot) < m_catalogue.size())
                SetSliderTip(pSlider, m_catalogue[static_cast<size_t>(nSlot)].aSliders[nSlider]);
        });
    }
}

void CEffectDlg::OnInitDialog(const std::array<CEffectInfo, EFFECT_COUNT>& catalogue)
{
    // The dialog's context menu, on a right click on its background or the
    // menu key (OnContextMenu): the presets of the selected effect and the
    // item that copies the current line, then the About entry, which also
    // answers the help key.
    m_menuPresets = new QMenu(this);
    connect(m_menuPresets, &QMenu::aboutToShow, this, &CEffectDlg::OnPresetsMenu);
    m_actionPresets = new QAction(QString::fromUtf8(APP_TEXT_PRESETS), this);
    m_actionPresets->setMenu(m_menuPresets);
    addAction(m_actionPresets);
    m_actionCopyLine = new QAction(QString::fromUtf8(APP_TEXT_COPY_LINE), this);
    connect(m_actionCopyLine, &QAction::triggered, this, &CEffectDlg::OnCopyLine);
    addAction(m_actionCopyLine);
    const char* pszAbout = FindText(IDS_ABOUTBOX);
    if (pszAbout != nullptr && *pszAbout != '\0') {
        QAction* pSeparator = new QAction(this);
        pSeparator->setSeparator(true);
        addAction(pSeparator);
        m_actionAbout = new QAction(QString::fromUtf8(pszAbout), this);
        m_actionAbout->setShortcut(QKeySequence(Qt::Key_F1));
        connect(m_actionAbout, &QAction::triggered, this, &CEffectDlg::OnAbout);
        addAction(m_actionAbout);
    }
    // The path's own menu, with the line's paste.
    m_editPath->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_editPath, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const std::unique_ptr<QMenu> pMenu(CreatePathMenu());
        pMenu->exec(m_editPath->mapToGlobal(point));
    });

    setWindowIcon(m_hIcon);
    m_buttonPlay->setIcon(PlayIcon());
    m_buttonStop->setIcon(StopIcon());
    for (QPushButton* pButton : {m_buttonPlay, m_buttonStop})
        pButton->setIconSize(QSize(32, 32));

    m_effects.Build(catalogue);
    for (size_t nSlot = 0; nSlot < EFFECT_COUNT; ++nSlot)
        m_comboEffect->addItem(FromEngine(catalogue[nSlot].Text(0)),
                               QVariant::fromValue(static_cast<qlonglong>(nSlot)));

    // The entry that begins with the first effect's name, searched from the
    // second entry round to the first.
    const QString strFirst = FromEngine(catalogue[0].Text(0));
    const int nEntries = m_comboEffect->count();
    for (int n = 1; n <= nEntries; ++n) {
        const int nIndex = n % nEntries;
        if (m_comboEffect->itemText(nIndex).startsWith(strFirst, Qt::CaseInsensitive)) {
            m_comboEffect->setCurrentIndex(nIndex);
            break;
        }
    }

    SetLabels(catalogue[0]);

    // The list's own larger type: 14 points, the face the dialog's Japanese
    // text uses.
    m_font = MakeFont(QString::fromUtf8(DIALOG_FONT_FAMILY), 14, ScreenDpiY());
    m_comboEffect->setFont(m_font);
    // The list drops down to the template's height, in whole entries, with
    // a scroll bar only when they do not all fit.
    const CDialogUnits units = CDialogUnits::FromFont(font());
    const int nComboHeight = m_comboEffect->sizeHint().height();
    m_comboEffect->resize(m_comboEffect->width(), nComboHeight);
    const int nRowHeight = std::max(1, m_comboEffect->view()->sizeHintForRow(0));
    const int nFrame = 2 * m_comboEffect->view()->frameWidth();
    m_comboEffect->setMaxVisibleItems(
        std::max(1, (units.Y(EffectDlgTemplate::COMBO_EFFECT.rect.cy) - nComboHeight - nFrame) / nRowHeight));

    UpdateData(false);

    m_sliderParam1->SetRange(0, LEVEL_MAX);
    m_sliderParam1->SetLevel(START_LEVELS[0]);
    m_sliderParam1->SetTicFreq(SLIDER_TICKS);
    m_sliderParam2->SetRange(0, LEVEL_MAX);
    m_sliderParam2->SetTicFreq(SLIDER_TICKS);
    m_sliderParam2->SetLevel(START_LEVELS[1]);
    m_sliderParam3->SetRange(0, LEVEL_MAX);
    m_sliderParam3->SetTicFreq(SLIDER_TICKS);
    m_sliderParam3->SetLevel(START_LEVELS[2]);

    CreateLiveControls();
    ApplyState(EDlgState::Start);
    // Without it, BYPASS still previews; the user hears why once the window
    // is up, and again from Play.
    if (!m_tempFile.Make())
        m_bTempFileMessagePending = true;
}

void CEffectDlg::ShowTempFileMessage()
{
    AppMessageBox(this, QString::fromUtf8(APP_TEXT_NO_TEMP_FILE), m_tempFile.Error());
}

void CEffectDlg::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    if (m_bTempFileMessagePending) {
        m_bTempFileMessagePending = false;
        QTimer::singleShot(0, this, &CEffectDlg::ShowTempFileMessage);
    }
}

void CEffectDlg::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_strPath = m_editPath->text();
        m_bBypass = m_checkBypass->isChecked();
        return;
    }
    // Only a real change is written, so that rewriting the same path sends
    // no change notice.
    if (m_editPath->text() != m_strPath)
        m_editPath->setText(m_strPath);
    m_checkBypass->setChecked(m_bBypass);
}

void CEffectDlg::ApplyState(EDlgState state)
{
    const CStateControls& controls = StateControls(state);
    m_state = state;
    m_buttonPlay->setEnabled(controls.bPlay);
    m_buttonStop->setEnabled(controls.bStop);
    m_buttonFile->setEnabled(controls.bFile);
    m_editPath->setEnabled(controls.bFile);
    for (QWidget* pSlider : std::initializer_list<QWidget*>{m_sliderParam1, m_sliderParam2, m_sliderParam3})
        pSlider->setEnabled(controls.bSliders);
    m_checkBypass->setEnabled(controls.bBypass);
    m_buttonSave->setEnabled(controls.bSave);
    m_comboEffect->setEnabled(controls.bList);
    if (m_actionAbout != nullptr)
        m_actionAbout->setEnabled(controls.bAbout);
    if (m_actionLive != nullptr)
        m_actionLive->setEnabled(controls.bAbout);
    // A preset, and a pasted line, choose the effect as the list does.
    m_actionPresets->setEnabled(controls.bList);
}

QString CEffectDlg::ChooseSourceFile()
{
    return QFileDialog::getOpenFileName(this, QString(), QString(), QString::fromUtf8(APP_TEXT_SOUND_FILE_FILTER));
}

QString CEffectDlg::ChooseSaveFile()
{
    QFileDialog dialog(this, QString(), QString(), QString::fromUtf8(APP_TEXT_SOUND_FILE_FILTER));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// Emptying the path takes the file away, also from a preview that plays on.
void CEffectDlg::OnChangeEditPath()
{
    UpdateData(true);
    if (!m_strPath.isEmpty())
        OnFileChosen();
    else
        ApplyState(m_player.IsOpen() ? EDlgState::Playing : EDlgState::NoFile);
}

void CEffectDlg::OnFileChosen()
{
    // Live playback belongs to the file it plays.
    m_livePlayer.Stop();
    ApplyState(m_player.IsOpen() ? EDlgState::PlayingNewFile : EDlgState::Idle);
}

void CEffectDlg::TellOutputFormat()
{
    if (m_strPath.isEmpty() || m_strPath == m_strToldPath)
        return;
    m_strToldPath = m_strPath;
    const std::string strPath = ToEnginePath(m_strPath);
    const std::optional<CSourceFormat> format = ReadSourceFormat(strPath);
    if (format && format->IsConverted())
        AppMessageBox(this, QString::fromUtf8(TEXT_FORMAT_CONVERTED),
                      QFile::decodeName(ConversionDetail(strPath, *format).c_str()));
}

void CEffectDlg::OnButtonFile()
{
    const QString strPath = ChooseSourceFile();
    if (strPath.isEmpty())
        return;
    m_strPath = strPath;
    UpdateData(false);
    OnFileChosen();
    m_buttonPlay->setFocus();
    TellOutputFormat();
}

void CEffectDlg::OnDropFiles(const QStringList& astrPaths)
{
    // The file group is disabled while a render runs; so is dropping.
    if (astrPaths.size() != 1 || m_pRender != nullptr)
        return;
    m_strPath = astrPaths.constFirst();
    UpdateData(false);
    OnFileChosen();
    m_buttonPlay->setFocus();
    // After the drop has ended, or once the window is up for a file named
    // on the command line.
    QTimer::singleShot(0, this, &CEffectDlg::TellOutputFormat);
}

void CEffectDlg::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (m_pRender == nullptr && LocalFiles(pEvent->mimeData()).size() == 1)
        pEvent->acceptProposedAction();
}

void CEffectDlg::dropEvent(QDropEvent* pEvent)
{
    OnDropFiles(LocalFiles(pEvent->mimeData()));
    pEvent->acceptProposedAction();
}

void CEffectDlg::ApplyPreset(const CPresetLine& line)
{
    const int nIndex = m_comboEffect->findData(QVariant::fromValue(static_cast<qlonglong>(line.nEffect)));
    if (nIndex < 0)
        return;
    m_comboEffect->setCurrentIndex(nIndex);
    SetLabels(m_catalogue[line.nEffect]);
    m_sliderParam1->SetLevel(line.aLevels[0]);
    m_sliderParam2->SetLevel(line.aLevels[1]);
    m_sliderParam3->SetLevel(line.aLevels[2]);
}

std::string CEffectDlg::CurrentLine() const
{
    const int64_t nSlot = m_comboEffect->currentData().toLongLong();
    if (nSlot < 0 || static_cast<size_t>(nSlot) >= m_catalogue.size())
        return {};
    return PresetLineText({static_cast<size_t>(nSlot),
                           {m_sliderParam1->GetLevel(), m_sliderParam2->GetLevel(), m_sliderParam3->GetLevel()}});
}

void CEffectDlg::OnPresetsMenu()
{
    m_menuPresets->clear();
    const int64_t nSlot = m_comboEffect->currentData().toLongLong();
    if (nSlot < 0 || static_cast<size_t>(nSlot) >= m_catalogue.size())
        return;
    const size_t nEffect = static_cast<size_t>(nSlot);
    for (const CPresetInfo& preset : m_catalogue[nEffect].presets) {
        QAction* pAction = m_menuPresets->addAction(FromEngine(preset.strName));
        pAction->setToolTip(QString::fromStdString(PresetLineText(nEffect, preset)));
        connect(pAction, &QAction::triggered, this,
                [this, line = CPresetLine{nEffect, preset.aLevels}] { ApplyPreset(line); });
    }
}

void CEffectDlg::OnCopyLine()
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(CurrentLine()));
}

QMenu* CEffectDlg::CreatePathMenu()
{
    QMenu* pMenu = m_editPath->createStandardContextMenu();
    pMenu->addSeparator();
    QAction* pPaste = pMenu->addAction(QString::fromUtf8(APP_TEXT_PASTE_LINE));
    const QByteArray text = QGuiApplication::clipboard()->text().trimmed().toUtf8();
    const std::optional<CPresetLine> line
        = ParsePresetLine(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    pPaste->setEnabled(line.has_value() && m_comboEffect->isEnabled());
    if (line)
        connect(pPaste, &QAction::triggered, this, [this, nLine = *line] { ApplyPreset(nLine); });
    return pMenu;
}

void CEffectDlg::OnSelchangeComboEffect()
{
    size_t nSlot = 0;
    if (SelectedEffect(&nSlot) != nullptr)
        SetLabels(m_catalogue[nSlot]);
}

CEffect* CEffectDlg::SelectedEffect(size_t* pSlot)
{
    const int nIndex = m_comboEffect->currentIndex();
    const int64_t nItemData = nIndex < 0 ? -1 : m_comboEffect->itemData(nIndex).toLongLong();
    CEffect* pEffect = m_effects.Lookup(nItemData);
    if (pEffect == nullptr)
        AppMessageBox(this, QString::fromUtf8(TEXT_NO_EFFECT));
    else if (pSlot != nullptr)
        *pSlot = static_cast<size_t>(nItemData);
    return pEffect;
}

void CEffectDlg::SetLabels(const CEffectInfo& info)
{
    QLineEdit* const apLabels[] = {m_editLabel1, m_editLabel2, m_editLabel3};
    CSliderCtrl* const apSliders[] = {m_sliderParam1, m_sliderParam2, m_sliderParam3};
    for (int32_t nLine = 1; nLine <= 3; ++nLine) {
        const auto nSlider = static_cast<size_t>(nLine - 1);
        apLabels[nSlider]->setText(FromEngine(info.Text(nLine)));
        apSliders[nSlider]->setAccessibleName(SliderName(apLabels[nSlider]->text(), nSlider));
        SetSliderTip(apSliders[nSlider], info.aSliders[nSlider]);
    }
}

std::optional<int32_t> CEffectDlg::Render(const QString& strDest)
{
    CEffect* pEffect = SelectedEffect();
    if (pEffect == nullptr)
        return std::nullopt;
    TellOutputFormat();
    SetLevels(*pEffect, m_sliderParam1->GetLevel(), m_sliderParam2->GetLevel(), m_sliderParam3->GetLevel());

    // Only "終了" works while the render runs: it cancels the render and
    // closes. The dialog comes back as it was.
    const QPointer<QWidget> pFocus = focusWidget();
    const EDlgState before = m_state;
    ApplyState(EDlgState::Rendering);

    CRenderTask task(*pEffect, ToEnginePath(m_strPath), ToEnginePath(strDest));
    m_pRender = &task;
    m_renderClock.start();
    m_renderTimer.start();
    const int32_t nResult = task.Run();
    m_renderTimer.stop();
    m_progressRender->hide();
    m_pRender = nullptr;
    if (nResult == RENDER_CANCELLED)
        return nResult;

    ApplyState(before);
    if (pFocus != nullptr && pFocus->isEnabled())
        pFocus->setFocus();
    // As the render said them, over the dialog as it was before; paths come
    // in the file system's own encoding.
    for (const CRenderTask::CMessage& message : task.Messages())
        AppMessageBox(this, FromEngine(message.strText), QFile::decodeName(message.strDetail.c_str()));
    if (m_pDeferredNotice != nullptr) {
        const std::unique_ptr<CMediaNotifyEvent> pNotice = std::move(m_pDeferredNotice);
        OnMediaNotify(*pNotice);
    }
    if (m_pDeferredLiveEnd != nullptr) {
        const std::unique_ptr<CLiveEndEvent> pEnd = std::move(m_pDeferredLiveEnd);
        OnLiveEnd(pEnd->m_nError, pEnd->m_strError);
    }
    return nResult;
}

void CEffectDlg::OnRenderTimer()
{
    if (m_pRender == nullptr || m_renderClock.elapsed() < PROGRESS_DELAY_MS)
        return;
    m_progressRender->setValue(static_cast<int>(m_pRender->Progress() * PROGRESS_STEPS));
    m_progressRender->show();
}

void CEffectDlg::CancelRender()
{
    if (m_pRender == nullptr)
        return;
    m_pRender->Cancel();
    m_pRender->Wait();
}

// The same file under another spelling (a relative path, a symbolic link, a
// hard link) counts as the source too: the render would replace it.
bool CEffectDlg::IsSourceFile(const QString& strPath) const
{
    return strPath == m_strPath || IsSameFile(ToEnginePath(strPath), ToEnginePath(m_strPath));
}

void CEffectDlg::OnButtonSave()
{
    const QString strDest = ChooseSaveFile();
    if (strDest.isEmpty())
        return;
    if (IsSourceFile(strDest)) {
        AppMessageBox(this, FromEngine(ErrorText(ERROR_SAME_FILE)));
        return;
    }
    Render(strDest);
}

void CEffectDlg::OnButtonPlay()
{
    if (m_pLive != nullptr)
        return OnLivePlay();
    UpdateData(true);
    // A file dropped during playback enables Play again. The playback ends
    // first, so that two never sound at once and the render does not replace
    // the file being played.
    if (m_player.IsOpen())
        OnButtonStop();

    // The player looks for a sound output before it plays: after the render,
    // so that a file that cannot be rendered says why whatever the output.
    QString strFile = m_strPath;
    if (!m_bBypass) {
        if (!m_tempFile.Keep()) {
            ShowTempFileMessage();
            return;
        }
        const std::optional<int32_t> nResult = Render(m_tempFile.Path());
        if (!nResult || *nResult != 0)
            return;
        strFile = m_tempFile.Path();
    }
    if (m_player.Play(this, strFile) != 0)
        return;
    ApplyState(EDlgState::Playing);
    m_buttonStop->setFocus();
}

// The idle states, whatever the path: a notice that comes after Stop only
// sets them again.
void CEffectDlg::OnButtonStop()
{
    if (m_livePlayer.IsOpen())
        return OnLiveStop();
    m_player.Close();
    ApplyState(EDlgState::Idle);
    m_buttonPlay->setFocus();
}

// The end of playback, or its failure, works as Stop; a failure is explained
// once the dialog is idle again. A notice may come after Stop has closed the
// player, and then only sets the idle states again.
void CEffectDlg::OnMediaNotify(const CMediaNotifyEvent& notice)
{
    // From a playback that a newer one has replaced: it says nothing about
    // what plays now.
    if (m_player.IsOpen() && notice.m_nDeviceId != m_player.m_nDeviceId)
        return;
    // A preview may go on under a Save; its end waits for the render's, so
    // that the controls stay as the render has them.
    if (m_pRender != nullptr) {
        m_pDeferredNotice =
            std::make_unique<CMediaNotifyEvent>(notice.m_nDeviceId, notice.m_nError, notice.m_strError);
        return;
    }
    OnButtonStop();
    m_player.ShowError(notice.m_nError, notice.m_strError);
}

void CEffectDlg::customEvent(QEvent* pEvent)
{
    if (pEvent->type() == CMediaNotifyEvent::EventType()) {
        OnMediaNotify(static_cast<const CMediaNotifyEvent&>(*pEvent));
    } else if (pEvent->type() == CLiveEndEvent::EventType()) {
        const auto& end = static_cast<const CLiveEndEvent&>(*pEvent);
        OnLiveEnd(end.m_nError, end.m_strError);
    } else {
        QDialog::customEvent(pEvent);
    }
}

void CEffectDlg::OnAbout()
{
    CAboutDlg dlgAbout(this);
    dlgAbout.exec();
}

void CEffectDlg::OnOK()
{
    accept();
}

// Every way of closing the dialog ends here: the end button, the close box,
// Escape. A render still running stops first and writes nothing.
void CEffectDlg::done(int nResult)
{
    CancelRender();
    QDialog::done(nResult);
    OnDestroy();
}

void CEffectDlg::OnDestroy()
{
    CancelRender();
    SetLiveMode(false);
    m_effects.Release();
    m_tempFile.Remove();
}

// Live mode. How often the strip is drawn anew, and how long a typed path
// waits before the strip reads it.
namespace {

constexpr int STRIP_INTERVAL_MS = 33;
constexpr int LIVE_LOAD_DELAY_MS = 300;

} // namespace

void CEffectDlg::CreateLiveControls()
{
    // The switch is no item of the dialog's own: the menu takes it in where
    // it applies (OnContextMenu), and F2 works anywhere in the window. The
    // item shows the key, which it answers itself only while the menu is open.
    m_actionLive = new QAction(QString::fromUtf8(TEXT_LIVE_MODE), this);
    m_actionLive->setCheckable(true);
    m_actionLive->setShortcut(QKeySequence(Qt::Key_F2));
    m_actionLive->setShortcutContext(Qt::WidgetShortcut);
    connect(m_actionLive, &QAction::triggered, this, [this](bool bChecked) { SetLiveMode(bChecked); });
    auto* pLiveKey = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(pLiveKey, &QShortcut::activated, this, [this] {
        if (m_actionLive->isEnabled())
            SetLiveMode(m_pLive == nullptr);
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CEffectDlg::OnContextMenu);

    const CDialogUnits units = CDialogUnits::FromFont(font());
    m_stripFile = new CFileStrip(this);
    m_stripFile->setGeometry(units.Rect(EffectDlgTemplate::STRIP_FILE));
    m_stripFile->hide();
    connect(m_stripFile, &CFileStrip::SeekRequested, this, &CEffectDlg::OnLiveSeek);
    m_liveTimer.setInterval(STRIP_INTERVAL_MS);
    connect(&m_liveTimer, &QTimer::timeout, this, &CEffectDlg::OnLiveTimer);
    m_liveLoadTimer.setSingleShot(true);
    connect(&m_liveLoadTimer, &QTimer::timeout, this, [this] { PrepareLive(false); });

    // What changes the sound reaches the stream at once, in live mode.
    for (CSliderCtrl* pSlider : {m_sliderParam1, m_sliderParam2, m_sliderParam3})
        connect(pSlider, &QSlider::valueChanged, this, &CEffectDlg::OnLiveSettingsChanged);
    connect(m_comboEffect, &QComboBox::activated, this, &CEffectDlg::OnLiveSettingsChanged);
    connect(m_checkBypass, &QPushButton::toggled, this, [this](bool bBypass) {
        if (m_pLive != nullptr)
            m_pLive->SetBypass(bBypass);
    });
    connect(m_editPath, &QLineEdit::textChanged, this, [this] {
        if (m_pLive != nullptr)
            m_liveLoadTimer.start(LIVE_LOAD_DELAY_MS);
    });
}

// The window's menu: the dialog's own items, and the live switch with what
// changes the sound, before the version box, once there is a file to play
// (or while live mode is on).
void CEffectDlg::OnContextMenu(const QPoint& point)
{
    QMenu menu(this);
    bool bLiveItem = m_pLive != nullptr || !m_strPath.isEmpty();
    for (QAction* pAction : actions()) {
        if (pAction->isSeparator() && bLiveItem) {
            menu.addAction(m_actionLive);
            bLiveItem = false;
        }
        menu.addAction(pAction);
    }
    if (bLiveItem)
        menu.addAction(m_actionLive);
    menu.exec(mapToGlobal(point));
}

void CEffectDlg::SetLiveMode(bool bLive)
{
    if (m_actionLive != nullptr)
        m_actionLive->setChecked(bLive);
    if (bLive == (m_pLive != nullptr))
        return;
    const CDialogUnits units = CDialogUnits::FromFont(font());
    if (bLive) {
        // One sound at a time.
        if (m_player.IsOpen())
            OnButtonStop();
        m_pLive = std::make_unique<CLiveMode>(m_livePlayer);
        m_pLive->OnRenderFailure([this](const QString& strText, const QString& strDetail) {
            // From the render's thread: shown from the window's.
            QMetaObject::invokeMethod(this, [this, strText, strDetail] { AppMessageBox(this, strText, strDetail); },
                                      Qt::QueuedConnection);
        });
        setFixedSize(units.Size(EffectDlgTemplate::WIDTH, EffectDlgTemplate::HEIGHT + EffectDlgTemplate::STRIP_HEIGHT));
        m_stripFile->show();
        if (!m_strPath.isEmpty())
            PrepareLive(false);
        m_liveTimer.start();
        OnLiveTimer();
        return;
    }
    m_liveTimer.stop();
    m_liveLoadTimer.stop();
    m_pLive.reset();
    m_stripFile->hide();
    m_stripFile->Show(nullptr, nullptr, 0, 0);
    setFixedSize(units.Size(EffectDlgTemplate::WIDTH, EffectDlgTemplate::HEIGHT));
    if (m_state == EDlgState::LivePlaying)
        ApplyState(EDlgState::Idle);
}

CLiveSettings CEffectDlg::LiveSettings() const
{
    const int64_t nSlot = m_comboEffect->currentData().toLongLong();
    return {nSlot >= 0 && static_cast<size_t>(nSlot) < EFFECT_COUNT ? static_cast<size_t>(nSlot) : 0,
            {m_sliderParam1->GetLevel(), m_sliderParam2->GetLevel(), m_sliderParam3->GetLevel()}};
}

bool CEffectDlg::PrepareLive(bool bTell)
{
    std::vector<CLiveMode::CMessage> messages;
    if (m_pLive->Prepare(m_strPath, LiveSettings(), m_checkBypass->isChecked(), m_stripFile->Columns(), messages))
        return true;
    for (const auto& [strText, strDetail] : messages) {
        if (bTell)
            AppMessageBox(this, strText, strDetail);
    }
    return false;
}

void CEffectDlg::OnLivePlay()
{
    UpdateData(true);
    // ▶ after ■ goes on from where it stopped, with what the output held.
    if (!m_livePlayer.IsOpen() && (m_player.CheckOutput(this) != 0 || !PrepareLive(true)))
        return;
    if (m_pLive->Play(this) != 0)
        return;
    ApplyState(EDlgState::LivePlaying);
    m_buttonStop->setFocus();
}

void CEffectDlg::OnLiveStop()
{
    m_pLive->Pause();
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
    if (m_pLive != nullptr)
        m_pLive->ChangeSettings(LiveSettings());
}

void CEffectDlg::OnLiveSeek(quint64 nFrame)
{
    if (m_pLive == nullptr)
        return;
    m_pLive->Seek(nFrame);
    OnLiveTimer();
}

void CEffectDlg::OnLiveTimer()
{
    if (m_pLive != nullptr)
        m_pLive->Show(*m_stripFile, LiveSettings().Key());
}
