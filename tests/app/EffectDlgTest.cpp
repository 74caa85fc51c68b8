// The main dialog as a user drives it: its start-up, the file and the effect
// choices, Save, the messages and closing.

#include "app/DialogUnits.h"
#include "app/SliderCtrl.h"
#include "engine/Texts.h"
#include "tests/app/AppTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

using namespace kilnmoor::apptest;

namespace {

const QString MSG_NO_EFFECT = QStringLiteral("「効果の種類」が選択されていません。");
const QString MSG_NO_OVERWRITE = QStringLiteral("m(__)m:入力ファイルの上書きには対応していません。");

const QStringList EFFECT_NAMES = {
    QStringLiteral("OverDrive"),    QStringLiteral("Distortion"),     QStringLiteral("ローファイ"),
    QStringLiteral("FM変調"),       QStringLiteral("波形の折返し"),   QStringLiteral("ファズ"),
    QStringLiteral("LoPassFilter"), QStringLiteral("WOW"),            QStringLiteral("コンプレッサー"),
    QStringLiteral("怪獣ボイス"),   QStringLiteral("エキサイター"),   QStringLiteral("ノイズカット"),
    QStringLiteral("デュエッサー"), QStringLiteral("コーラス"),       QStringLiteral("バンドパスフィルタ"),
};

QStringList Labels(const CEffectDlg& dlg)
{
    return {dlg.m_editLabel1->text(), dlg.m_editLabel2->text(), dlg.m_editLabel3->text()};
}

std::vector<QWidget*> WorkingGroup(const CEffectDlg& dlg)
{
    return {dlg.m_buttonPlay, dlg.m_sliderParam1, dlg.m_sliderParam2, dlg.m_sliderParam3,
            dlg.m_checkBypass, dlg.m_buttonSave,  dlg.m_comboEffect};
}

bool AllEnabled(const std::vector<QWidget*>& apControls, bool bEnabled)
{
    for (const QWidget* pControl : apControls) {
        if (pControl->isEnabled() != bEnabled)
            return false;
    }
    return true;
}

// A drop of local files onto a control of the dialog (the dialog itself
// when none is given), as the window system delivers it.
bool Drop(CEffectDlg& dlg, const QStringList& astrPaths, QWidget* pTarget = nullptr)
{
    if (pTarget == nullptr)
        pTarget = &dlg;
    QMimeData mimeData;
    QList<QUrl> urls;
    for (const QString& strPath : astrPaths)
        urls.append(QUrl::fromLocalFile(strPath));
    mimeData.setUrls(urls);
    // File managers offer the locations as text too.
    QStringList astrUrls;
    for (const QUrl& url : urls)
        astrUrls.append(url.toString());
    mimeData.setText(astrUrls.join(QLatin1Char('\n')));
    const QPoint point(pTarget->width() / 2, pTarget->height() / 2);
    QDragEnterEvent enter(point, Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &enter);
    QDropEvent drop(QPointF(point), Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &drop);
    return enter.isAccepted();
}

} // namespace

class EffectDlgTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CTestDlg> MakeDialog(const std::array<CEffectInfo, EFFECT_COUNT>& catalogue)
    {
        auto pDlg = std::make_unique<CTestDlg>(nullptr, catalogue);
        pDlg->show();
        pDlg->activateWindow();
        if (!QTest::qWaitForWindowActive(pDlg.get()))
            return nullptr;
        return pDlg;
    }

    // A dialog whose source is a copy of the bundled sample.
    std::unique_ptr<CTestDlg> MakeDialogWithSample(const std::array<CEffectInfo, EFFECT_COUNT>& catalogue)
    {
        const QString strSample = m_dir.filePath(QStringLiteral("demo.wav"));
        QFile::remove(strSample);
        if (!QFile::copy(QStringLiteral(KILNMOOR_SOURCE_DIR "/examples/demo.wav"), strSample))
            return nullptr;
        auto pDlg = MakeDialog(catalogue);
        if (pDlg)
            pDlg->OnDropFiles({strSample});
        return pDlg;
    }

    QString Path(const QString& strName) const { return m_dir.filePath(strName); }

    QTemporaryDir m_dir;

private Q_SLOTS:
    void StartUp()
    {
        auto pDlg = MakeDialog(EffectCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Kilnmoor"));
        QVERIFY(!dlg.windowIcon().isNull());
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());

        QCOMPARE(EntryTexts(dlg.m_comboEffect), EFFECT_NAMES);
        for (int n = 0; n < dlg.m_comboEffect->count(); ++n)
            QCOMPARE(dlg.m_comboEffect->itemData(n).toLongLong(), n);
        QCOMPARE(dlg.m_comboEffect->currentIndex(), 0);
        QCOMPARE(Labels(dlg), (QStringList{QStringLiteral("ドライブ"), QStringLiteral("トーン"), QString()}));

        QVERIFY(AllEnabled({dlg.m_buttonOK, dlg.m_buttonFile, dlg.m_editPath, dlg.m_checkBypass, dlg.m_comboEffect,
                            dlg.m_editLabel1, dlg.m_editLabel2, dlg.m_editLabel3},
                           true));
        QVERIFY(AllEnabled({dlg.m_buttonPlay, dlg.m_buttonStop, dlg.m_sliderParam1, dlg.m_sliderParam2,
                            dlg.m_sliderParam3, dlg.m_buttonSave},
                           false));
        QCOMPARE(dlg.m_editPath->text(), QString());
        QVERIFY(dlg.m_checkBypass->isCheckable());
        QVERIFY(!dlg.m_checkBypass->isChecked());
        QVERIFY(dlg.m_buttonOK->isDefault());
        QVERIFY(!dlg.m_buttonPlay->icon().isNull());
        QVERIFY(!dlg.m_buttonStop->icon().isNull());

        // Left slider at the bottom, the others at the top: parameter 1 is
        // 1, parameters 2 and 3 are 16.
        const int anPositions[] = {100, 0, 0};
        const CSliderCtrl* apSliders[] = {dlg.m_sliderParam1, dlg.m_sliderParam2, dlg.m_sliderParam3};
        for (int n = 0; n < 3; ++n) {
            const CSliderCtrl* pSlider = apSliders[n];
            QCOMPARE(pSlider->GetPos(), anPositions[n]);
            QCOMPARE(pSlider->minimum(), 0);
            QCOMPARE(pSlider->maximum(), 100);
            QCOMPARE(pSlider->tickInterval(), 10);
            QCOMPARE(pSlider->tickPosition(), QSlider::TicksBothSides);
            QCOMPARE(pSlider->orientation(), Qt::Vertical);
        }
        QCOMPARE(dlg.focusWidget(), dlg.m_buttonOK);
    }

    // Every control where template 102 puts it, in its tab order.
    void Layout()
    {
        auto pDlg = MakeDialog(EffectCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        const CDialogUnits units = CDialogUnits::FromFont(DialogFont());
        QCOMPARE(dlg.size(), units.Size(230, 183));
        const struct {
            QWidget* pControl;
            QRect rect;
        } aItems[] = {
            {dlg.m_buttonOK, units.Rect(173, 158, 50, 18)},     {dlg.m_buttonStop, units.Rect(201, 92, 22, 25)},
            {dlg.m_buttonPlay, units.Rect(173, 92, 22, 25)},    {dlg.m_buttonFile, units.Rect(7, 7, 42, 17)},
            {dlg.m_editPath, units.Rect(53, 7, 170, 15)},       {dlg.m_sliderParam1, units.Rect(7, 57, 22, 106)},
            {dlg.m_sliderParam2, units.Rect(61, 57, 23, 106)},  {dlg.m_checkBypass, units.Rect(194, 61, 29, 14)},
            {dlg.m_buttonSave, units.Rect(173, 135, 50, 18)},   {dlg.m_comboEffect, units.Rect(53, 33, 114, 154)},
            {dlg.m_sliderParam3, units.Rect(118, 57, 23, 106)}, {dlg.m_editLabel1, units.Rect(7, 163, 51, 13)},
            {dlg.m_editLabel2, units.Rect(61, 163, 51, 13)},    {dlg.m_editLabel3, units.Rect(118, 163, 51, 13)},
        };
        QWidget* pPrevious = nullptr;
        for (const auto& item : aItems) {
            if (item.pControl == dlg.m_comboEffect) {
                // The template's height is the dropped-down list's; closed,
                // the list is as high as its font needs.
                QCOMPARE(item.pControl->geometry().topLeft(), item.rect.topLeft());
                QCOMPARE(item.pControl->width(), item.rect.width());
            } else {
                QCOMPARE(item.pControl->geometry(), item.rect);
            }
            if (pPrevious != nullptr) {
                QWidget* pNext = pPrevious->nextInFocusChain();
                while (!(pNext->focusPolicy() & Qt::TabFocus))
                    pNext = pNext->nextInFocusChain();
                QCOMPARE(pNext, item.pControl);
            }
            pPrevious = item.pControl;
        }
        const QLabel* pStatic = dlg.findChild<QLabel*>();
        QVERIFY(pStatic != nullptr);
        QCOMPARE(pStatic->text(), QStringLiteral("効果の種類："));
        QCOMPARE(pStatic->geometry(), units.Rect(7, 34, 39, 8));
        QVERIFY(pStatic->fontMetrics().horizontalAdvance(pStatic->text()) <= pStatic->width());
    }

    // Every effect's slider labels fit their fields.
    void LabelsFit()
    {
        auto pDlg = MakeDialog(EffectCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        for (int n = 0; n < dlg.m_comboEffect->count(); ++n) {
            dlg.m_comboEffect->setCurrentIndex(n);
            Q_EMIT dlg.m_comboEffect->activated(n);
            for (const QLineEdit* pField : {dlg.m_editLabel1, dlg.m_editLabel2, dlg.m_editLabel3}) {
                // The field keeps a two-pixel margin on each side.
                const int nRoom = pField->width() - 4;
                QVERIFY2(pField->fontMetrics().horizontalAdvance(pField->text()) <= nRoom, qPrintable(pField->text()));
            }
        }
    }

    void SelectingAnEffectSetsTheLabels()
    {
        auto pDlg = MakeDialog(EffectCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        dlg.OnDropFiles({Path(QStringLiteral("any.wav"))});
        dlg.m_sliderParam2->SetPos(40);
        // Down the list with the keyboard to "LoPassFilter", then to "WOW".
        dlg.m_comboEffect->setFocus();
        for (int n = 0; n < 6; ++n)
            QTest::keyClick(dlg.m_comboEffect, Qt::Key_Down);
        QCOMPARE(dlg.m_comboEffect->currentText(), QStringLiteral("LoPassFilter"));
        QCOMPARE(Labels(dlg), (QStringList{QStringLiteral("カットオフ"), QString(), QString()}));
        QTest::keyClick(dlg.m_comboEffect, Qt::Key_Down);
        QCOMPARE(Labels(dlg), (QStringList{QStringLiteral("SENSE"), QStringLiteral("BIAS"), QStringLiteral("PEAK")}));
        QCOMPARE(dlg.m_sliderParam1->GetPos(), 100);
        QCOMPARE(dlg.m_sliderParam2->GetPos(), 40);
    }

    // An entry whose item data names no effect, or no entry at all, is
    // refused with a message, both when chosen and when rendering.
    void NoEffectSelected()
    {
        auto pDlg = MakeDialogWithSample(EffectCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strOut = Path(QStringLiteral("out.wav"));
        QFile::remove(strOut);

        // Slot 17 exists but is empty; 20 is past the last slot.
        for (const qlonglong nItemData : {17LL, 20LL, -1LL}) {
            dlg.m_comboEffect->setItemData(3, nItemData);
            dlg.m_comboEffect->setCurrentIndex(3);
            Q_EMIT dlg.m_comboEffect->activated(3);
            QCOMPARE(watcher.m_boxes.size(), size_t{1});
            QCOMPARE(watcher.m_boxes[0].strText, MSG_NO_EFFECT);
            QCOMPARE(Labels(dlg), (QStringList{QStringLiteral("ドライブ"), QStringLiteral("トーン"), QString()}));

            dlg.m_astrSaveAnswers = {strOut};
            dlg.m_buttonSave->click();
            QCOMPARE(watcher.m_boxes.size(), size_t{2});
            QCOMPARE(watcher.m_boxes[1].strText, MSG_NO_EFFECT);
            QVERIFY(!QFile::exists(strOut));
            watcher.m_boxes.clear();
        }

        dlg.m_comboEffect->setCurrentIndex(-1);
        dlg.m_astrSaveAnswers = {strOut};
        dlg.m_buttonSave->click();
        QCOMPARE(watcher.m_boxes.size(), size_t{1});
        QCOMPARE(watcher.m_boxes[0].strText, MSG_NO_EFFECT);
        QVERIFY(!QFile::exists(strOut));
        QCOMPARE(watcher.m_nUnexpected, 0);
    }

    void EditingThePath()
    {
        auto pDlg = MakeDialog(EffectCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        dlg.m_editPath->setFocus();
        QTest::keyClicks(dlg.m_editPath, QStringLiteral("a"));
        QVERIFY(AllEnabled(WorkingGroup(dlg), true));
        QCOMPARE(dlg.m_strPath, QStringLiteral("a"));
        QTest::keyClick(dlg.m_editPath, Qt::Key_Backspace);
        QVERIFY(AllEnabled(WorkingGroup(dlg), false));
        QVERIFY(!dlg.m_buttonStop->isEnabled());
        QVERIFY(AllEnabled({dlg.m_buttonFile, dlg.m_editPath, dlg.m_buttonOK}, true));
        QCOMPARE(dlg.m_strPath, QString());
        QTest::keyClicks(dlg.m_editPath, QStringLiteral("/"));
        QVERIFY(AllEnabled(WorkingGroup(dlg), true));
        QCOMPARE(dlg.m_strPath, QStringLiteral("/"));
    }

    void ChoosingAFile()
    {
        auto pDlg = MakeDialog(EffectCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        dlg.m_buttonFile->click();
        QCOMPARE(dlg.m_nSourceQuestions, 1);
        QCOMPARE(dlg.m_strPath, QString());
        QVERIFY(!dlg.m_buttonSave->isEnabled());

        const QString strChosen = Path(QStringLiteral("音.wav"));
        dlg.m_astrSourceAnswers = {strChosen};
        dlg.m_buttonFile->click();
        QCOMPARE(dlg.m_strPath, strChosen);
        QCOMPARE(dlg.m_editPath->text(), strChosen);
        QVERIFY(AllEnabled(WorkingGroup(dlg), true));
        QVERIFY(!dlg.m_buttonStop->isEnabled());
        QCOMPARE(dlg.focusWidget(), dlg.m_buttonPlay);
    }

    void DroppingFiles()
    {
        auto pDlg = MakeDialog(EffectCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        const QString strFirst = Path(QStringLiteral("first.wav"));
        const QString strSecond = Path(QStringLiteral("notes.txt"));

        QVERIFY(!Drop(dlg, {strFirst, strSecond}));
        QCOMPARE(dlg.m_strPath, QString());
        QVERIFY(!dlg.m_buttonSave->isEnabled());
        QVERIFY(dlg.m_comboEffect->isEnabled());

        // One file is taken whatever it is; the render checks it.
        QVERIFY(Drop(dlg, {strSecond}));
        QCOMPARE(dlg.m_strPath, strSecond);
        QCOMPARE(dlg.m_editPath->text(), strSecond);
        QVERIFY(AllEnabled(WorkingGroup(dlg), true));
        QCOMPARE(dlg.focusWidget(), dlg.m_buttonPlay);

        QVERIFY(Drop(dlg, {strFirst}));
        QCOMPARE(dlg.m_strPath, strFirst);
        QVERIFY(!Drop(dlg, {strSecond, strFirst}));
        QCOMPARE(dlg.m_strPath, strFirst);

        // Dropped on the path field, the file replaces the path; it is not
        // pasted into it as text.
        QVERIFY(Drop(dlg, {strSecond}, dlg.m_editPath));
        QCOMPARE(dlg.m_editPath->text(), strSecond);
    }

    // The source itself is never a save target, under whatever name.
    void SaveRefusesTheSource()
    {
        auto pDlg = MakeDialogWithSample(EffectCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strSource = dlg.m_strPath;
        const QByteArray original = ReadBytes(strSource);
        QVERIFY(QFile::link(strSource, Path(QStringLiteral("link.wav"))));
        const QString strOld = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));

        const QStringList astrSameFile = {strSource, Path(QStringLiteral("./demo.wav")), Path(QStringLiteral("link.wav")),
                                          QStringLiteral("demo.wav")};
        for (const QString& strTarget : astrSameFile) {
            dlg.m_astrSaveAnswers = {strTarget};
            dlg.m_buttonSave->click();
            QCOMPARE(watcher.m_boxes.back().strText, MSG_NO_OVERWRITE);
        }
        QCOMPARE(watcher.m_boxes.size(), size_t(astrSameFile.size()));
        QCOMPARE(ReadBytes(strSource), original);

        // Letter case makes another file here.
        dlg.m_astrSaveAnswers = {Path(QStringLiteral("DEMO.wav"))};
        dlg.m_buttonSave->click();
        QCOMPARE(watcher.m_boxes.size(), size_t(astrSameFile.size()));
        QVERIFY(QFile::exists(Path(QStringLiteral("DEMO.wav"))));
        QCOMPARE(ReadBytes(strSource), original);
        QVERIFY(QDir::setCurrent(strOld));

        // A cancelled save dialog does nothing at all.
        const int nQuestions = dlg.m_nSaveQuestions;
        dlg.m_buttonSave->click();
        QCOMPARE(dlg.m_nSaveQuestions, nQuestions + 1);
        QCOMPARE(watcher.m_boxes.size(), size_t(astrSameFile.size()));
        QCOMPARE(watcher.m_nUnexpected, 0);
    }

    // Save writes what kilnmoor-cli writes for the same effect and slider
    // positions, BYPASS or not.
    void SaveMatchesTheCommandLine()
    {
        auto pDlg = MakeDialogWithSample(EffectCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        for (int nSlot = 0; nSlot < static_cast<int>(EFFECT_COUNT); ++nSlot) {
            const int anPositions[] = {(nSlot * 17 + 30) % 101, (nSlot * 29 + 10) % 101, (nSlot * 41 + 70) % 101};
            dlg.m_comboEffect->setCurrentIndex(nSlot);
            Q_EMIT dlg.m_comboEffect->activated(nSlot);
            dlg.m_sliderParam1->SetPos(anPositions[0]);
            dlg.m_sliderParam2->SetPos(anPositions[1]);
            dlg.m_sliderParam3->SetPos(anPositions[2]);
            dlg.m_checkBypass->setChecked(nSlot % 2 == 1);
            const QString strSaved = Path(QStringLiteral("saved-%1.wav").arg(nSlot));
            dlg.m_astrSaveAnswers = {strSaved};
            dlg.m_buttonSave->click();

            const QString strExpected = Path(QStringLiteral("cli-%1.wav").arg(nSlot));
            QProcess cli;
            cli.start(QStringLiteral(KILNMOOR_CLI),
                      {QStringLiteral("render"), dlg.m_strPath, strExpected, QStringLiteral("--effect"),
                       QString::number(nSlot), QStringLiteral("--p1"), QString::number(100 - anPositions[0]),
                       QStringLiteral("--p2"), QString::number(100 - anPositions[1]), QStringLiteral("--p3"),
                       QString::number(100 - anPositions[2]), QStringLiteral("--quiet")});
            QVERIFY(cli.waitForFinished(60000));
            QCOMPARE(cli.exitCode(), 0);
            const QByteArray expected = ReadBytes(strExpected);
            QVERIFY(expected.size() > 44);
            QVERIFY2(ReadBytes(strSaved) == expected, qPrintable(EFFECT_NAMES[nSlot]));
        }
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
        QCOMPARE(watcher.m_nUnexpected, 0);
    }

    // The engine's explanation of a failed render comes as the program's
    // message box over the dialog, and the chosen file is left alone.
    void RenderErrorsAreShown()
    {
        auto pDlg = MakeDialog(EffectCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strText = Path(QStringLiteral("memo.wav"));
        WriteBytes(strText, QByteArrayLiteral("just some notes, not a sound\n"));
        const QString strTarget = Path(QStringLiteral("kept.wav"));
        WriteBytes(strTarget, QByteArrayLiteral("previous contents"));
        dlg.OnDropFiles({strText});
        dlg.m_comboEffect->setCurrentIndex(5);
        dlg.m_astrSaveAnswers = {strTarget};
        dlg.m_buttonSave->click();

        QCOMPARE(watcher.m_boxes.size(), size_t{1});
        const CShownBox& box = watcher.m_boxes[0];
        QCOMPARE(box.strText, QStringLiteral("このﾌｧｲﾙに波形ﾃﾞｰﾀはありません。"));
        QCOMPARE(box.strTitle, QStringLiteral("Kilnmoor"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.nButtons, 1);
        QVERIFY(box.bOkButton);
        QCOMPARE(box.pParent, static_cast<QWidget*>(&dlg));
        QVERIFY(box.bModal);
        QCOMPARE(ReadBytes(strTarget), QByteArrayLiteral("previous contents"));
        // The dialog carries on as it was.
        QVERIFY(AllEnabled(WorkingGroup(dlg), true));
        QCOMPARE(dlg.m_strPath, strText);
    }

    // Each effect is deleted exactly once, whichever way the dialog closes,
    // and nothing stays open.
    void ClosingReleasesTheEffectsOnce_data()
    {
        QTest::addColumn<int>("nWay");
        QTest::newRow("end button") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("Escape") << 2;
    }

    void ClosingReleasesTheEffectsOnce()
    {
        QFETCH(int, nWay);
        g_anDeleted.fill(0);
        auto pDlg = MakeDialog(StandInCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        switch (nWay) {
        case 0:
            dlg.m_buttonOK->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            break;
        case 1:
            QVERIFY(dlg.close());
            break;
        default:
            QTest::keyClick(&dlg, Qt::Key_Escape);
            break;
        }
        QVERIFY(!dlg.isVisible());
        for (const int nDeleted : g_anDeleted)
            QCOMPARE(nDeleted, 1);
        QCOMPARE(dlg.m_effects.GetSize(), size_t{0});
        pDlg.reset();
        for (const int nDeleted : g_anDeleted)
            QCOMPARE(nDeleted, 1);
    }
};

KILNMOOR_APP_TEST_MAIN(EffectDlgTest)
#include "EffectDlgTest.moc"
