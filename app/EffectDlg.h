#pragma once

// The main window: choose a WAV file, pick an effect, set its three sliders,
// hear the result and save a rendered copy. The dialog owns the effect
// objects for its whole life and starts every render.

#include "app/WavePlayer.h"
#include "catalogue/Catalogue.h"
#include "engine/RenderObserver.h"

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <optional>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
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
    QLineEdit* m_editLabel1 = nullptr;
    QLineEdit* m_editLabel2 = nullptr;
    QLineEdit* m_editLabel3 = nullptr;
    QAction* m_actionAbout = nullptr;

    QString m_strPath;
    bool m_bBypass = false;
    // Where Play renders to: made once at start-up, empty when no name could
    // be had, which leaves Play disabled.
    QString m_strTempPath;
    CEffectArray m_effects;
    CWavePlayer m_player;
    QIcon m_hIcon;
    QFont m_font;

protected:
    // The file choices, kept apart so that tests can answer them. Each
    // returns the chosen path, or an empty string when the user cancels.
    virtual QString ChooseSourceFile();
    virtual QString ChooseSaveFile();

    // Copies the controls into the members (bSaveAndValidate) or the members
    // into the controls.
    void UpdateData(bool bSaveAndValidate);

    void EnableWorkingGroup(bool bEnable);
    void EnableFileGroup(bool bEnable);

    // Runs the selected effect over m_strPath into strDest with the slider
    // positions as its parameters. Returns the render's result, or nullopt
    // when no effect is selected (the user has been told).
    std::optional<int32_t> Render(const QString& strDest);

    void done(int nResult) override;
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

private:
    void CreateControls();
    void OnInitDialog(const std::array<CEffectInfo, EFFECT_COUNT>& catalogue);
    void OnDestroy();
    void MakeTempPath();
    void RemoveTempFile();

    // The effect of the current list entry; tells the user and returns
    // nullptr when there is none.
    CEffect* SelectedEffect(size_t* pSlot = nullptr);
    void SetLabels(const CEffectInfo& info);
    bool IsSourceFile(const QString& strPath) const;

    // Render failures, as message boxes over the dialog.
    class CRenderMessages final : public IRenderObserver {
    public:
        explicit CRenderMessages(QWidget* pOwner) : m_pOwner(pOwner) {}
        void OnMessage(uint32_t nId, const std::string& strText, const std::string& strDetail) override;

    private:
        QWidget* m_pOwner;
    };

    const std::array<CEffectInfo, EFFECT_COUNT> m_catalogue;
    CRenderMessages m_renderMessages{this};
};
