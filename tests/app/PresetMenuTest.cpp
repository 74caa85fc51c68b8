// The presets in the window: the context menu's presets of the chosen
// effect move its sliders and save what kilnmoor-cli renders for the same
// preset; the current line is copied, a line pasted into the path's menu and
// one given with --preset sets the effect and the sliders.

#include "app/AppTexts.h"
#include "app/SliderCtrl.h"
#include "tests/app/AppTestSupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

using namespace kilnmoor::apptest;

namespace {

std::array<int, SLIDER_COUNT> Levels(const CTestDlg& dlg)
{
    return {dlg.m_sliderParam1->GetLevel(), dlg.m_sliderParam2->GetLevel(), dlg.m_sliderParam3->GetLevel()};
}

void Choose(CTestDlg& dlg, int nSlot)
{
    dlg.m_comboEffect->setCurrentIndex(nSlot);
    Q_EMIT dlg.m_comboEffect->activated(nSlot);
}

// The preset items of the context menu as it opens.
QList<QAction*> PresetItems(CTestDlg& dlg)
{
    Q_EMIT dlg.m_menuPresets->aboutToShow();
    return dlg.m_menuPresets->actions();
}

QAction* PasteItem(QMenu& menu)
{
    for (QAction* pAction : menu.actions()) {
        if (pAction->text() == QString::fromUtf8(APP_TEXT_PASTE_LINE))
            return pAction;
    }
    return nullptr;
}

} // namespace

class PresetMenuTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    // One preset of every effect that has them, a different one each time,
    // chosen from the menu: the sliders move to its levels and Save writes
    // the bytes of kilnmoor-cli render --preset.
    void EachEffectsPresetSavesWhatTheCommandLineRenders()
    {
        auto pDlg = MakeDialogWithSample(m_dir.path());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const auto& catalogue = EffectCatalogue();
        for (int nSlot = 0; nSlot < static_cast<int>(EFFECT_COUNT); ++nSlot) {
            const CEffectInfo& info = catalogue[static_cast<size_t>(nSlot)];
            Choose(dlg, nSlot);
            const QList<QAction*> apItems = PresetItems(dlg);
            QCOMPARE(apItems.size(), qsizetype(info.presets.size()));
            if (info.presets.empty())
                continue;
            const size_t nPreset = static_cast<size_t>(nSlot) % info.presets.size();
            const CPresetInfo& preset = info.presets[nPreset];
            QCOMPARE(apItems[static_cast<qsizetype>(nPreset)]->text(), QString::fromUtf8(preset.strName.data(),
                                                                                      qsizetype(preset.strName.size())));
            apItems[static_cast<qsizetype>(nPreset)]->trigger();
            QCOMPARE(Levels(dlg), preset.aLevels);
            QCOMPARE(dlg.m_comboEffect->currentIndex(), nSlot);

            const QString strSaved = m_dir.filePath(QStringLiteral("saved-%1.wav").arg(nSlot));
            dlg.m_astrSaveAnswers = {strSaved};
            dlg.m_buttonSave->click();
            const QString strExpected = m_dir.filePath(QStringLiteral("cli-%1.wav").arg(nSlot));
            QProcess cli;
            cli.start(QStringLiteral(KILNMOOR_CLI),
                      {QStringLiteral("render"), dlg.m_strPath, strExpected, QStringLiteral("--preset"),
                       QString::fromUtf8(preset.strEnglishName.data(), qsizetype(preset.strEnglishName.size())),
                       QStringLiteral("--quiet")});
            QVERIFY(cli.waitForFinished(60000));
            QCOMPARE(cli.exitCode(), 0);
            const QByteArray expected = ReadBytes(strExpected);
            QVERIFY(expected.size() > 44);
            QVERIFY2(ReadBytes(strSaved) == expected, info.pszId);
        }
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
    }

    // The context menu holds the presets and the copy before the About
    // entry; the presets go with the list: usable as the dialog starts,
    // not once the path has been emptied.
    void TheContextMenuHoldsThePresetsBeforeAbout()
    {
        const auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        QStringList astrItems;
        for (const QAction* pAction : dlg.actions())
            astrItems.append(pAction->isSeparator() ? QStringLiteral("-") : pAction->text());
        QCOMPARE(astrItems, (QStringList{QString::fromUtf8(APP_TEXT_PRESETS), QString::fromUtf8(APP_TEXT_COPY_LINE),
                                         QStringLiteral("-"), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(Quillmere) (&A)...")}));
        QVERIFY(dlg.m_actionPresets->isEnabled());
        // The dialog starts as it always has.
        QCOMPARE(dlg.m_comboEffect->currentIndex(), 0);
        QCOMPARE(Levels(dlg), START_LEVELS);
        dlg.OnDropFiles({m_dir.filePath(QStringLiteral("any.wav"))});
        QVERIFY(dlg.m_actionPresets->isEnabled());
        dlg.m_editPath->clear();
        QVERIFY(!dlg.m_actionPresets->isEnabled());
    }

    // "Copy" puts the current line on the clipboard; the path's menu pastes
    // a line from it, effect and sliders, and offers nothing for text that
    // is no line. The path itself stays as it was.
    void TheLineIsCopiedAndPasted()
    {
        const auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        const QString strPath = m_dir.filePath(QStringLiteral("take.wav"));
        dlg.OnDropFiles({strPath});
        Choose(dlg, static_cast<int>(*FindEffectById("wow")));
        dlg.m_sliderParam1->SetLevel(80);
        dlg.m_sliderParam2->SetLevel(20);
        dlg.m_sliderParam3->SetLevel(50);
        dlg.m_actionCopyLine->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("wow 80 20 50"));

        QGuiApplication::clipboard()->setText(QStringLiteral(" chorus 65 30\n"));
        {
            const std::unique_ptr<QMenu> pMenu(dlg.CreatePathMenu());
            QAction* pPaste = PasteItem(*pMenu);
            QVERIFY(pPaste != nullptr);
            QVERIFY(pPaste->isEnabled());
            pPaste->trigger();
        }
        QCOMPARE(dlg.m_comboEffect->currentData().toLongLong(), qlonglong(*FindEffectById("chorus")));
        QCOMPARE(dlg.m_editLabel1->text(), QStringLiteral("デプス"));
        QCOMPARE(Levels(dlg), (std::array<int, SLIDER_COUNT>{65, 30, 100}));
        QCOMPARE(dlg.m_editPath->text(), strPath);

        for (const QString& strText : {QStringLiteral("wah 80"), QStringLiteral("wow 101"), QString()}) {
            QGuiApplication::clipboard()->setText(strText);
            const std::unique_ptr<QMenu> pMenu(dlg.CreatePathMenu());
            QVERIFY2(!PasteItem(*pMenu)->isEnabled(), qPrintable(strText));
        }
    }

    // kilnmoor --preset LINE FILE: a line or a factory preset's name; a
    // faulty one is a usage mistake that says why.
    void ThePresetGivenOnTheCommandLineIsApplied()
    {
        const CCommandLine line = ParseCommandLine({QStringLiteral("--preset"), QStringLiteral("wow 80 20 50"),
                                                    QStringLiteral("take.wav")});
        QCOMPARE(line.action, CCommandLine::EAction::Run);
        QVERIFY(line.preset.has_value());
        QCOMPARE(line.astrFiles.size(), 1);
        const CCommandLine named = ParseCommandLine({QStringLiteral("--preset=ラジオ声")});
        QVERIFY(named.preset.has_value());
        QCOMPARE(*named.preset, (CPresetLine{*FindEffectById("bandpass"), {90, 75, 100}}));

        const CCommandLine wrong = ParseCommandLine({QStringLiteral("--preset"), QStringLiteral("wah 80")});
        QCOMPARE(wrong.action, CCommandLine::EAction::Usage);
        QCOMPARE(wrong.strError, QStringLiteral("--preset: 不明な効果です: 'wah'"));
        QCOMPARE(ParseCommandLine({QStringLiteral("--preset")}).action, CCommandLine::EAction::Usage);

        const auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        pDlg->ApplyPreset(*line.preset);
        QCOMPARE(pDlg->m_comboEffect->currentText(), QStringLiteral("WOW"));
        QCOMPARE(pDlg->m_editLabel3->text(), QStringLiteral("PEAK"));
        QCOMPARE(Levels(*pDlg), (std::array<int, SLIDER_COUNT>{80, 20, 50}));
        QCOMPARE(pDlg->CurrentLine(), std::string("wow 80 20 50"));
    }
};

KILNMOOR_APP_TEST_MAIN(PresetMenuTest)
#include "PresetMenuTest.moc"
