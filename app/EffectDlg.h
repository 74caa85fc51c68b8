#pragma once

// The main window: choose a WAV file, pick an effect, set its three sliders,
// hear the result and save a rendered copy. The dialog owns the effect
// objects for its whole life and starts every render.

#include "app/EffectArray.h"
#include "app/LiveMode.h"
#include "app/PreviewFile.h"
#include "app/WavePlayer.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Presets.h"
#include "catalogue/DialogStates.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class CFileStrip;
class CRenderTask;
class CSliderCtrl;

class CEffectDlg : public QDialog {
    Q_OBJECT

public:
    explicit CEffectDlg(QWidget* pParent = nullptr,
                        const std::array<CEffectInfo, EFFECT_COUNT>& catalogue = EffectCatalogue());
    ~CEffectDlg() override;

    // Takes a dropped file as the source; a drop of anything but exactly one
    // file changes nothing. Also how a file named on the command line arrives.
    void OnDropFiles(const QStringList& astrPaths);

    // Live mode: ▶ plays the file while the sliders, the list and BYPASS act
    // on what is heard, and a strip under the controls shows the file. Off as
    // the dialog starts.
    void SetLiveMode(bool bLive);
    bool IsLiveMode() const { return m_pLive != nullptr; }

    // Selects the line's effect and moves the sliders to its levels, as the
    // user would: how a preset from the menu, a pasted line and --preset
    // arrive.
    void ApplyPreset(const CPresetLine& line);
    // The line of the selected effect at the sliders' levels.
    std::string CurrentLine() const;

    // Control wrappers, in the order of the dialog's data exchange.
    CSliderCtrl* m_sliderParam3 = nullptr;
    QComboBox* m_comboEffect = nullptr;
    QLineEdit* m_editPath = nullptr;
    CSliderCtrl* m_sliderParam2 = nullptr;
    CSliderCtrl* m_sliderParam1 = nullptr;
    QPushButton* m_checkBypass = nullptr;
    QPushButton* m_buttonSave = nullptr;
    QPushButton* m_buttonStop = nullptr;
    QPushButton* m_buttonPlay = nullptr;
    QPushButton* m_buttonFile = nullptr;
    // The controls the dialog only sets up once or writes to.
    QPushButton* m_buttonOK = nullptr;
    // Shown under Play and Stop while a render has been running for a while.
    QProgressBar* m_progressRender = nullptr;
    QLineEdit* m_editLabel1 = nullptr;
    QLineEdit* m_editLabel2 = nullptr;
    QLineEdit* m_editLabel3 = nullptr;
    QAction* m_actionAbout = nullptr;
    // Live mode's switch, in the window's menu and on F2, and its strip.
    QAction* m_actionLive = nullptr;
    CFileStrip* m_stripFile = nullptr;
    // The context menu's presets of the selected effect, filled as it
    // opens, and the item that copies the current line.
    QAction* m_actionPresets = nullptr;
    QMenu* m_menuPresets = nullptr;
    QAction* m_actionCopyLine = nullptr;

    QString m_strPath;
    bool m_bBypass = false;
    // Where Play renders to: made at start-up (and again should anything but
    // the user's own file take its name); without it only BYPASS previews.
    CPreviewFile m_tempFile;
    CEffectArray m_effects;
    CWavePlayer m_player;
    // Live mode's sound output.
    CLivePlayer m_livePlayer;
    QIcon m_hIcon;
    QFont m_font;

protected:
    // The file choices, kept apart so that tests can answer them. Each
    // returns the chosen path, or an empty string when the user cancels.
    virtual QString ChooseSourceFile();
    virtual QString ChooseSaveFile();

    // The path's context menu: the edit's own items, then one that pastes a
    // preset's line, enabled when the clipboard holds one. The caller owns it.
    QMenu* CreatePathMenu();

    // Copies the controls into the members (bSaveAndValidate) or the members
    // into the controls.
    void UpdateData(bool bSaveAndValidate);

    // Enables the controls of state, and only those.
    void ApplyState(EDlgState state);

    // Runs the selected effect over m_strPath into strDest with the slider
    // positions as its parameters, on a thread of its own while the dialog
    // stays drawn with only "終了" to press. Returns the render's result once
    // its messages have been shown, or nullopt when no effect is selected
    // (the user has been told). RENDER_CANCELLED means the dialog has closed.
    std::optional<int32_t> Render(const QString& strDest);

    void done(int nResult) override;
    void showEvent(QShowEvent* pEvent) override;
    void customEvent(QEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    void OnChangeEditPath();
    void OnButtonFile();
    void OnButtonSave();
    void OnButtonPlay();
    void OnButtonStop();
    void OnMediaNotify(const CMediaNotifyEvent& notice);
    void OnSelchangeComboEffect();
    void OnOK();
    void OnAbout();
    void OnPresetsMenu();
    void OnCopyLine();

private:
    void CreateControls();
    void OnInitDialog(const std::array<CEffectInfo, EFFECT_COUNT>& catalogue);
    void OnDestroy();
    void ShowTempFileMessage();
    // Idle, or PlayingNewFile while a preview plays.
    void OnFileChosen();
    void OnRenderTimer();
    // Ends a render still running, writing nothing, before the dialog goes.
    void CancelRender();

    // Live mode.
    void CreateLiveControls();
    void OnContextMenu(const QPoint& point);
    void OnLivePlay();
    void OnLiveStop();
    void OnLiveEnd(uint32_t nError, const QString& strError);
    // Reads the file and starts the stream on it, unless it plays it already;
    // bTell shows why it cannot. False when it cannot.
    bool PrepareLive(bool bTell);
    CLiveSettings LiveSettings() const;
    void OnLiveSettingsChanged();
    void OnLiveSeek(quint64 nFrame);
    void OnLiveTimer();

    // The effect of the current list entry; tells the user and returns
    // nullptr when there is none.
    CEffect* SelectedEffect(size_t* pSlot = nullptr);
    void SetLabels(const CEffectInfo& info);
    bool IsSourceFile(const QString& strPath) const;

    const std::array<CEffectInfo, EFFECT_COUNT> m_catalogue;
    EDlgState m_state = EDlgState::Start;
    // Why no preview file could be made, shown once the window is.
    bool m_bTempFileMessagePending = false;
    // The render running now, if any; it lives in Render().
    CRenderTask* m_pRender = nullptr;
    QElapsedTimer m_renderClock;
    QTimer m_renderTimer;
    // The end of a preview that came while a render ran.
    std::unique_ptr<CMediaNotifyEvent> m_pDeferredNotice;

    // Live mode while it is on; the strip's clock, and the wait before a
    // typed path is read.
    std::unique_ptr<CLiveMode> m_pLive;
    QTimer m_liveTimer;
    QTimer m_liveLoadTimer;
    std::unique_ptr<CLiveEndEvent> m_pDeferredLiveEnd;
};
