// The main dialog as a user drives it: its start-up, the file and the effect
// choices, Save, the messages and closing.

#include "app/DialogUnits.h"
#include "app/SliderCtrl.h"
#include "catalogue/DialogTexts.h"
#include "engine/Texts.h"
#include "tests/app/AppTestSupport.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace kilnmoor::apptest;

namespace {

// The tests compare these two texts in full with what a message box shows, so a change of wording
// in the program has to be made here as well.
const QString MSG_NO_EFFECT = QStringLiteral("「効果の種類」が選択されていません。");
const QString MSG_NO_OVERWRITE = QStringLiteral("m(__)m:入力ファイルの上書きには対応していません。");

// In slot order: StartUp compares the whole list with the drop-down's entries, and
// SaveMatchesTheCommandLine looks a name up by its slot number, counting up to EFFECT_COUNT. A new
// effect therefore needs its name here, at its own place.
const QStringList EFFECT_NAMES = {
    QStringLiteral("OverDrive"),    QStringLiteral("Distortion"),     QStringLiteral("ローファイ"),
    QStringLiteral("FM変調"),       QStringLiteral("波形の折返し"),   QStringLiteral("ファズ"),
    QStringLiteral("LoPassFilter"), QStringLiteral("WOW"),            QStringLiteral("コンプレッサー"),
    QStringLiteral("怪獣ボイス"),   QStringLiteral("エキサイター"),   QStringLiteral("ノイズカット"),
    QStringLiteral("デュエッサー"), QStringLiteral("コーラス"),       QStringLiteral("バンドパスフィルタ"),
};

// Returns the three fields as one list so that a test can compare them in a single step. An empty
// string stands for a slider the effect gives no label.
QStringList Labels(const CEffectDlg& dlg)
{
    return {dlg.m_editLabel1->text(), dlg.m_editLabel2->text(), dlg.m_editLabel3->text()};
}

// A drop of local files onto a control of the dialog (the dialog itself
// when none is given), as the window system delivers it.
bool Drop(CEffectDlg& dlg, const QStringList& astrPaths, QWidget* pTarget = nullptr)
{
    if (pTarget == nullptr)
        pTarget = &dlg;
    // The two events below hold a pointer to this object, not a copy. It can live on the stack
    // because sendEvent() delivers at once and returns after the handler has run.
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
    // Event positions are in the coordinates of the receiving widget, hence the middle of pTarget
    // and not of the dialog.
    const QPoint point(pTarget->width() / 2, pTarget->height() / 2);
    // The enter has to go first, since Qt hands a drop to the widget that took the drag. The drop
    // is sent even after a refused enter, and the return value tells of the enter alone, so
    // callers also look at the path to see what came of it.
    QDragEnterEvent enter(point, Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &enter);
    QDropEvent drop(QPointF(point), Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &drop);
    return enter.isAccepted();
}

// How far apart two pictures of the same size look: the mean difference in
// luminance of their pixels, 0 to 255.
double LuminanceDistance(const QImage& a, const QImage& b)
{
    // Both pictures must have the same size and at least one pixel, as the loops and the divisor
    // take their bounds from the first. Two pixels with grey values 200 and 50 against 100 and 50
    // give (100 + 0) / 2 = 50.
    double dSum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            dSum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    }
    return dSum / (a.width() * a.height());
}

// A path of exactly nBytes as the Japanese code page counts them (ASCII and
// half-width katakana one byte each, other Japanese characters two) in
// strDir: half-width katakana, then kanji, then ASCII to make up the rest.
QString PathOfLength(const QString& strDir, int nBytes)
{
    // The slash, the five half-width characters and the extension are one UTF-16 unit each and one
    // byte each in the code page, so size() gives their byte count directly: 10 on top of the
    // folder's.
    const QString strFixed = strDir + QStringLiteral("/ｻﾝﾌﾟﾙ") + QStringLiteral(".wav");
    // The count above holds just for a folder of ASCII characters. In another folder UTF-8 needs
    // more bytes than there are characters, and the empty result tells the caller to skip.
    if (strDir.toUtf8().size() != strDir.size())
        return QString();
    // With a folder of 20 characters the fixed part is 30, so 127 bytes leave 97: 48 kanji of two
    // bytes and one "x". The same path takes 185 bytes in UTF-8, three for each kanji and each
    // half-width character.
    const int nRest = nBytes - static_cast<int>(strFixed.size());
    // Below two bytes there is no room for even one kanji.
    if (nRest < 2)
        return QString();
    return strDir + QStringLiteral("/ｻﾝﾌﾟﾙ") + QString(nRest / 2, QChar(0x97F3)) + QString(nRest % 2, QLatin1Char('x'))
           + QStringLiteral(".wav");
}

} // namespace

// Each test builds a dialog of its own, so no test depends on the state another left in the
// controls. What they do share is the folder m_dir, where files stay from one test or data row to
// the next; a test that checks for a missing file must remove it first.
class EffectDlgTest : public QObject {
    Q_OBJECT

private:
    QString Path(const QString& strName) const { return m_dir.filePath(strName); }

    // One folder for the whole run, deleted with its contents when the test object is destroyed.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void StartUp()
    {
        auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Kilnmoor"));
        QVERIFY(!dlg.windowIcon().isNull());
        // Equal minimum and maximum sizes mean that the user can't resize the window.
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());

        QCOMPARE(EntryTexts(dlg.m_comboEffect), EFFECT_NAMES);
        // The item data holds the effect's slot number, which here equals the entry's position.
        // NoEffectSelected relies on the dialog going by this data and not by the position.
        for (int n = 0; n < dlg.m_comboEffect->count(); ++n)
            QCOMPARE(dlg.m_comboEffect->itemData(n).toLongLong(), n);
        QCOMPARE(dlg.m_comboEffect->currentIndex(), 0);
        QCOMPARE(Labels(dlg), (QStringList{QStringLiteral("ドライブ"), QStringLiteral("トーン"), QString()}));

        // The path is still empty, so what needs a source is disabled, while the effect can
        // already be chosen. Stop is disabled too, as nothing is playing.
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
        // The order matches anPositions, so that one index serves both arrays.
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
        auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        // The numbers below are dialog units, not pixels. Converting them with the dialog's own
        // font makes the expected pixels follow the font in use, so the test doesn't depend on one
        // font size.
        const CDialogUnits units = CDialogUnits::FromFont(DialogFont());
        QCOMPARE(dlg.size(), units.Size(230, 183));
        // The rows stand in tab order, not in order of position: the loop below expects each
        // control to follow the one in the row before it. A row moved here changes what the test
        // demands.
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
                // The focus chain also contains widgets that the Tab key passes over, such as
                // labels, so these are skipped before the comparison. The chain is a ring, so the
                // walk comes to an end at the next control that takes Tab.
                QWidget* pNext = pPrevious->nextInFocusChain();
                while (!(pNext->focusPolicy() & Qt::TabFocus))
                    pNext = pNext->nextInFocusChain();
                QCOMPARE(pNext, item.pControl);
            }
            pPrevious = item.pControl;
        }
        // The progress bar, hidden but for long renders, sits between Play and
        // Stop above and Save below, on no other control.
        const QRect progress = dlg.m_progressRender->geometry();
        QCOMPARE(progress, units.Rect(173, 122, 50, 8));
        QVERIFY(!dlg.m_progressRender->isVisible());
        QVERIFY(dlg.rect().contains(progress));
        // The effect list is left out because its rectangle in the table has the height of the
        // dropped-down list, not that of the closed field.
        for (const auto& item : aItems) {
            if (item.pControl != dlg.m_comboEffect)
                QVERIFY(!item.rect.intersects(progress));
        }

        const QLabel* pStatic = dlg.findChild<QLabel*>();
        QVERIFY(pStatic != nullptr);
        QCOMPARE(pStatic->text(), QStringLiteral("効果の種類："));
        QCOMPARE(pStatic->geometry(), units.Rect(7, 34, 39, 8));
        // The text has to fit the width fixed by the template, or its end would be cut off.
        QVERIFY(pStatic->fontMetrics().horizontalAdvance(pStatic->text()) <= pStatic->width());
    }

    // BYPASS pressed in looks unlike BYPASS out at a glance, enabled or not,
    // and keeps its place and size.
    void BypassLooksPressed()
    {
        auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        QPushButton* pBypass = pDlg->m_checkBypass;
        // Taken before the button is touched, to compare with after each press.
        const QRect rect = pBypass->geometry();
        for (const bool bEnabled : {true, false}) {
            pBypass->setEnabled(bEnabled);
            // Set explicitly because the second pass starts with the button still checked from the
            // first.
            pBypass->setChecked(false);
            const QImage off = pBypass->grab().toImage();
            pBypass->setChecked(true);
            const QImage on = pBypass->grab().toImage();
            QCOMPARE(pBypass->geometry(), rect);
            QCOMPARE(on.size(), off.size());
            // The sizes were compared just before, as the function requires. The limit of 64 is a
            // quarter of the full range of 255, an average over the whole button, so a changed
            // border alone would hardly reach it.
            const double dDistance = LuminanceDistance(on, off);
            QVERIFY2(dDistance >= 64, qPrintable(QStringLiteral("enabled %1: %2").arg(bEnabled).arg(dDistance)));
            QCOMPARE(pBypass->text(), QStringLiteral("BYPASS"));
        }
    }

    // The effect list drops down under its field to the template's height,
    // in whole entries, with a scroll bar only when they do not all fit.
    void EffectListDropsDown_data()
    {
        QTest::addColumn<int>("nEntries");
        // The cast matters: QFETCH needs the row's value to have exactly the column's type.
        QTest::newRow("every effect") << int(EFFECT_COUNT);
        QTest::newRow("three entries") << 3;
    }

    void EffectListDropsDown()
    {
        QFETCH(int, nEntries);
        auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        QComboBox* pCombo = pDlg->m_comboEffect;
        // Entries are removed from the end, so those that remain keep their positions and slot
        // numbers.
        while (pCombo->count() > nEntries)
            pCombo->removeItem(pCombo->count() - 1);
        const CDialogUnits units = CDialogUnits::FromFont(DialogFont());
        // The template's 154 units cover the closed field and the list together, so the list may
        // use what the field leaves.
        const int nListHeight = units.Y(154) - pCombo->height();

        pCombo->showPopup();
        QAbstractItemView* pView = pCombo->view();
        QWidget* pPopup = pView->window();
        // The popup may take a few rounds of the event loop to appear; its sizes are worth reading
        // only after that.
        QTRY_VERIFY(pPopup->isVisible());
        const int nRow = pView->visualRect(pView->model()->index(0, 0)).height();
        QVERIFY(nRow > 0);
        // The popup's height less the viewport's is what its frame takes. Three rows of 20 pixels
        // and a frame of 2 need 62.
        const int nNeeded = nEntries * nRow + (pPopup->height() - pView->viewport()->height());
        const bool bAllFit = nNeeded <= nListHeight;
        QVERIFY2(pPopup->height() <= nListHeight, qPrintable(QString::number(pPopup->height())));
        QCOMPARE(pView->verticalScrollBar()->isVisible(), !bAllFit);
        // When the entries fit, the popup has exactly the needed height. Otherwise it must be so
        // full that no further whole row would fit: with 200 pixels of room, rows of 20 and a
        // frame of 2, nine rows make 182, which is more than 180.
        if (bAllFit)
            QCOMPARE(pPopup->height(), nNeeded);
        else
            QVERIFY(pPopup->height() > nListHeight - nRow);
        // Under the field, not over it.
        QVERIFY(pPopup->geometry().top() >= pCombo->mapToGlobal(QPoint(0, pCombo->height())).y() - 1);
        pCombo->hidePopup();
        // Fifteen entries do not fit the template's height in this font.
        QVERIFY(nEntries < int(EFFECT_COUNT) || !bAllFit);
    }

    // Every effect's slider labels fit their fields.
    void LabelsFit()
    {
        auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        for (int n = 0; n < dlg.m_comboEffect->count(); ++n) {
            // setCurrentIndex() doesn't send activated(), which Qt keeps for a choice made by the
            // user. The dialog updates its labels on that signal, so the test sends it by hand.
            dlg.m_comboEffect->setCurrentIndex(n);
            Q_EMIT dlg.m_comboEffect->activated(n);
            for (const QLineEdit* pField : {dlg.m_editLabel1, dlg.m_editLabel2, dlg.m_editLabel3}) {
                // The field keeps a two-pixel margin on each side.
                const int nRoom = pField->width() - 4;
                QVERIFY2(pField->fontMetrics().horizontalAdvance(pField->text()) <= nRoom, qPrintable(pField->text()));
            }
        }
    }

    // Each slider's tool tip: its level as the command line takes it, and
    // the catalogue's help line, following the slider and the effect.
    void SliderToolTips()
    {
        auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        // Builds the expected tip: the level alone, or the level, the separator and the help text
        // where the catalogue has one. The help is a string_view, which need not end in a zero, so
        // its length is passed along.
        const auto tip = [](int nLevel, std::string_view strHelp) {
            QString strTip = QString::number(nLevel);
            if (!strHelp.empty())
                strTip += QString::fromUtf8(TEXT_LEVEL_HELP_SEPARATOR)
                    + QString::fromUtf8(strHelp.data(), static_cast<qsizetype>(strHelp.size()));
            return strTip;
        };
        const CEffectInfo& overdrive = EffectCatalogue()[0];
        // The level is 100 less the slider's position. The left slider starts at position 100 and
        // shows 0, the others start at 0 and show 100. The first effect doesn't use the third
        // slider, so its tip is the bare number.
        QCOMPARE(dlg.m_sliderParam1->toolTip(), tip(0, overdrive.aSliders[0].strHelp));
        QCOMPARE(dlg.m_sliderParam2->toolTip(), tip(100, overdrive.aSliders[1].strHelp));
        QCOMPARE(dlg.m_sliderParam3->toolTip(), QStringLiteral("100"));
        // Position 20 gives level 80, and moving the slider is enough to renew the tip.
        dlg.m_sliderParam1->SetPos(20);
        QCOMPARE(dlg.m_sliderParam1->toolTip(), tip(80, overdrive.aSliders[0].strHelp));
        // A change of effect replaces the help text but doesn't move the sliders, so the level of
        // 80 from above is still there.
        dlg.m_comboEffect->setCurrentIndex(7);
        Q_EMIT dlg.m_comboEffect->activated(7);
        const CEffectInfo& wow = EffectCatalogue()[7];
        QCOMPARE(dlg.m_sliderParam1->toolTip(), tip(80, wow.aSliders[0].strHelp));
        QCOMPARE(dlg.m_sliderParam3->toolTip(), tip(100, wow.aSliders[2].strHelp));
    }

    void SelectingAnEffectSetsTheLabels()
    {
        auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        // The file isn't created anywhere: a path that isn't empty is enough to enable the
        // controls, and nothing is rendered here.
        dlg.OnDropFiles({Path(QStringLiteral("any.wav"))});
        dlg.m_sliderParam2->SetPos(40);
        // Down the list with the keyboard to "LoPassFilter", then to "WOW".
        dlg.m_comboEffect->setFocus();
        // Six steps down from entry 0 reach entry 6. A key press counts as the user's choice, so
        // Qt sends activated() by itself, unlike after setCurrentIndex().
        for (int n = 0; n < 6; ++n)
            QTest::keyClick(dlg.m_comboEffect, Qt::Key_Down);
        QCOMPARE(dlg.m_comboEffect->currentText(), QStringLiteral("LoPassFilter"));
        QCOMPARE(Labels(dlg), (QStringList{QStringLiteral("カットオフ"), QString(), QString()}));
        QTest::keyClick(dlg.m_comboEffect, Qt::Key_Down);
        QCOMPARE(Labels(dlg), (QStringList{QStringLiteral("SENSE"), QStringLiteral("BIAS"), QStringLiteral("PEAK")}));
        // Choosing an effect leaves the sliders where they were: the first at its starting
        // position, the second at the 40 set above.
        QCOMPARE(dlg.m_sliderParam1->GetPos(), 100);
        QCOMPARE(dlg.m_sliderParam2->GetPos(), 40);
    }

    // An entry whose item data names no effect, or no entry at all, is
    // refused with a message, both when chosen and when rendering.
    void NoEffectSelected()
    {
        auto pDlg = MakeDialogWithSample(m_dir.path());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strOut = Path(QStringLiteral("out.wav"));
        // The checks below want this file to be missing, so one left in the shared folder must go
        // first.
        QFile::remove(strOut);

        // Slot 17 exists but is empty; 20 is past the last slot.
        for (const qlonglong nItemData : {17LL, 20LL, -1LL}) {
            // It is the entry's data that is spoilt, not the catalogue: the list still shows a
            // name at position 3, but the number behind it leads to no effect.
            dlg.m_comboEffect->setItemData(3, nItemData);
            dlg.m_comboEffect->setCurrentIndex(3);
            Q_EMIT dlg.m_comboEffect->activated(3);
            QCOMPARE(watcher.m_boxes.size(), size_t{1});
            QCOMPARE(watcher.m_boxes[0].strText, MSG_NO_EFFECT);
            // The refused choice changes nothing, so the labels are still those of the first
            // effect.
            QCOMPARE(Labels(dlg), (QStringList{QStringLiteral("ドライブ"), QStringLiteral("トーン"), QString()}));

            // Save must refuse on its own account, even though the choice was already refused with
            // the same message. The target is given anew each time because an answer is used up by
            // one question.
            dlg.m_astrSaveAnswers = {strOut};
            dlg.m_buttonSave->click();
            QCOMPARE(watcher.m_boxes.size(), size_t{2});
            QCOMPARE(watcher.m_boxes[1].strText, MSG_NO_EFFECT);
            QVERIFY(!QFile::exists(strOut));
            // Emptied so that the next value counts its boxes from one again.
            watcher.m_boxes.clear();
        }

        // With no current entry and no activated() sent, the one box expected comes from Save,
        // which shows that Save looks at the list's present state and not at the last choice
        // accepted.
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
        auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        dlg.m_editPath->setFocus();
        // A single character is enough to enable the controls. The path isn't checked while it is
        // typed.
        QTest::keyClicks(dlg.m_editPath, QStringLiteral("a"));
        QVERIFY(AllEnabled(WorkingGroup(dlg), true));
        QCOMPARE(dlg.m_strPath, QStringLiteral("a"));
        QTest::keyClick(dlg.m_editPath, Qt::Key_Backspace);
        // Deleting the last character must undo this completely. Stop is checked separately
        // because it isn't in the working group: it stays disabled even while that group is
        // enabled.
        QVERIFY(AllEnabled(WorkingGroup(dlg), false));
        QVERIFY(!dlg.m_buttonStop->isEnabled());
        QVERIFY(AllEnabled({dlg.m_buttonFile, dlg.m_editPath, dlg.m_buttonOK}, true));
        QCOMPARE(dlg.m_strPath, QString());
        // Even a folder is accepted as text here; whether it can be rendered shows later.
        QTest::keyClicks(dlg.m_editPath, QStringLiteral("/"));
        QVERIFY(AllEnabled(WorkingGroup(dlg), true));
        QCOMPARE(dlg.m_strPath, QStringLiteral("/"));
    }

    void ChoosingAFile()
    {
        auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        // No answer has been prepared, which stands for a cancelled file dialog: the question is
        // counted, but the path stays empty and Save disabled.
        dlg.m_buttonFile->click();
        QCOMPARE(dlg.m_nSourceQuestions, 1);
        QCOMPARE(dlg.m_strPath, QString());
        QVERIFY(!dlg.m_buttonSave->isEnabled());

        // The file doesn't exist, and its name isn't ASCII. The dialog takes the path over
        // unchanged and moves the focus to Play, ready for listening.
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
        auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        const QString strFirst = Path(QStringLiteral("first.wav"));
        const QString strSecond = Path(QStringLiteral("notes.txt"));

        // Two files at once are refused as soon as the drag enters, although one of them alone
        // would be taken.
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

        // A new file replaces the one before it, while the refused pair that follows must leave
        // this path in place.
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
        auto pDlg = MakeDialogWithSample(m_dir.path());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strSource = dlg.m_strPath;
        const QByteArray original = ReadBytes(strSource);
        // On Unix QFile::link() makes a symbolic link, whose target can be found by resolving the
        // path.
        QVERIFY(QFile::link(strSource, Path(QStringLiteral("link.wav"))));
        // A hard link is a full name of its own that resolves to nothing else, so comparing paths
        // can't reveal it; the files themselves have to be compared. Qt has no call to make one,
        // hence the system's link().
        QCOMPARE(link(QFile::encodeName(strSource).constData(), QFile::encodeName(Path(QStringLiteral("hard.wav"))).constData()),
                 0);
        const QString strOld = QDir::currentPath();
        // The bare name "demo.wav" in the list below means the source just while this is the
        // current folder. The old folder is restored further down, as it belongs to the whole
        // process and would carry over into later tests.
        QVERIFY(QDir::setCurrent(m_dir.path()));

        const QStringList astrSameFile = {strSource, Path(QStringLiteral("./demo.wav")), Path(QStringLiteral("link.wav")),
                                          QStringLiteral("demo.wav"), Path(QStringLiteral("hard.wav"))};
        for (const QString& strTarget : astrSameFile) {
            dlg.m_astrSaveAnswers = {strTarget};
            dlg.m_buttonSave->click();
            QCOMPARE(watcher.m_boxes.back().strText, MSG_NO_OVERWRITE);
            QCOMPARE(watcher.m_boxes.back().strDetail, QString());
        }
        // One message for each target and no more; the bytes then show that none of the attempts
        // wrote to the source.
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
        // No answer is prepared, so the save dialog counts as cancelled: one more question, but no
        // further box.
        dlg.m_buttonSave->click();
        QCOMPARE(dlg.m_nSaveQuestions, nQuestions + 1);
        QCOMPARE(watcher.m_boxes.size(), size_t(astrSameFile.size()));
        QCOMPARE(watcher.m_nUnexpected, 0);
    }

    // Save writes what kilnmoor-cli writes for the same effect and slider
    // positions, BYPASS or not.
    void SaveMatchesTheCommandLine()
    {
        auto pDlg = MakeDialogWithSample(m_dir.path());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        for (int nSlot = 0; nSlot < static_cast<int>(EFFECT_COUNT); ++nSlot) {
            // The remainder of a division by 101 keeps the positions between 0 and 100, while the
            // different factors give each slot its own mix: slot 0 gets 30, 10 and 70, slot 1 gets
            // 47, 39 and 10.
            const int anPositions[] = {(nSlot * 17 + 30) % 101, (nSlot * 29 + 10) % 101, (nSlot * 41 + 70) % 101};
            dlg.m_comboEffect->setCurrentIndex(nSlot);
            Q_EMIT dlg.m_comboEffect->activated(nSlot);
            dlg.m_sliderParam1->SetPos(anPositions[0]);
            dlg.m_sliderParam2->SetPos(anPositions[1]);
            dlg.m_sliderParam3->SetPos(anPositions[2]);
            // Odd slots are saved with BYPASS pressed. The command line below is given no word of
            // it, so equal files show that BYPASS has no effect on Save.
            dlg.m_checkBypass->setChecked(nSlot % 2 == 1);
            const QString strSaved = Path(QStringLiteral("saved-%1.wav").arg(nSlot));
            dlg.m_astrSaveAnswers = {strSaved};
            dlg.m_buttonSave->click();

            const QString strExpected = Path(QStringLiteral("cli-%1.wav").arg(nSlot));
            QProcess cli;
            // The program takes levels where the sliders have positions, and the two run in
            // opposite directions: position 30 becomes --p1 70.
            cli.start(QStringLiteral(KILNMOOR_CLI),
                      {QStringLiteral("render"), dlg.m_strPath, strExpected, QStringLiteral("--effect"),
                       QString::number(nSlot), QStringLiteral("--p1"), QString::number(100 - anPositions[0]),
                       QStringLiteral("--p2"), QString::number(100 - anPositions[1]), QStringLiteral("--p3"),
                       QString::number(100 - anPositions[2]), QStringLiteral("--quiet")});
            QVERIFY(cli.waitForFinished(60000));
            QCOMPARE(cli.exitCode(), 0);
            const QByteArray expected = ReadBytes(strExpected);
            // Two empty files would also be equal, so the expected one must have a minimum size
            // before the comparison means anything.
            QVERIFY(expected.size() > 44);
            // QVERIFY2 rather than QCOMPARE, so that a failure names the effect instead of
            // printing sound data.
            QVERIFY2(ReadBytes(strSaved) == expected, qPrintable(EFFECT_NAMES[nSlot]));
        }
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
        QCOMPARE(watcher.m_nUnexpected, 0);
    }

    // The engine's explanation of a failed render comes as the program's
    // message box over the dialog: the fixed text, and under it the file and
    // the reason. The chosen file is left alone.
    void RenderErrorsAreShown_data()
    {
        // The details are written with names relative to the test folder, which is not known until
        // the run; the test puts the folder in front of them.
        QTest::addColumn<QString>("strSource");
        QTest::addColumn<QString>("strTarget");
        QTest::addColumn<uint32_t>("nId");
        QTest::addColumn<QString>("strDetail");
        QTest::newRow("not a sound") << QStringLiteral("memo.wav") << QStringLiteral("kept.wav") << ERROR_NOT_WAVE
                                     << QStringLiteral("memo.wav: not a RIFF file of form WAVE");
        QTest::newRow("no source") << QStringLiteral("gone.wav") << QStringLiteral("kept.wav") << ERROR_OPEN_SOURCE
                                   << QStringLiteral("gone.wav: No such file or directory");
        // The source in this row is no sound either, yet the expected error is the target's. The
        // row thus also fixes which of the two is reported.
        QTest::newRow("no folder") << QStringLiteral("memo.wav") << QStringLiteral("無い/kept.wav")
                                   << ERROR_CREATE_DEST << QStringLiteral("無い/kept.wav: No such file or directory");
    }

    void RenderErrorsAreShown()
    {
        QFETCH(QString, strSource);
        QFETCH(QString, strTarget);
        QFETCH(uint32_t, nId);
        QFETCH(QString, strDetail);
        auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        bool bIdleUnderTheBox = false;
        // The state is noted from the watcher's callback, because a modal box is gone again by the
        // time click() returns. The controls must already be usable while the message is showing.
        watcher.m_onBox = [&](const CShownBox&) { bIdleUnderTheBox = AllEnabled(WorkingGroup(dlg), true); };
        // The files are set up afresh for each row. The target has known contents, so that a
        // failed render which emptied or replaced it would be noticed.
        WriteBytes(Path(QStringLiteral("memo.wav")), QByteArrayLiteral("just some notes, not a sound\n"));
        QFile::remove(Path(QStringLiteral("gone.wav")));
        WriteBytes(Path(QStringLiteral("kept.wav")), QByteArrayLiteral("previous contents"));
        dlg.OnDropFiles({Path(strSource)});
        dlg.m_comboEffect->setCurrentIndex(5);
        dlg.m_astrSaveAnswers = {Path(strTarget)};
        dlg.m_buttonSave->click();

        QCOMPARE(watcher.m_boxes.size(), size_t{1});
        const CShownBox& box = watcher.m_boxes[0];
        QCOMPARE(box.strText, QString::fromStdString(ErrorText(nId)));
        // The expected detail begins with a file name, so Path() can put the folder in front of
        // the whole text.
        QCOMPARE(box.strDetail, Path(strDetail));
        QVERIFY(bIdleUnderTheBox);
        QCOMPARE(box.strTitle, QStringLiteral("Kilnmoor"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.nButtons, 1);
        QVERIFY(box.bOkButton);
        QCOMPARE(box.pParent, static_cast<QWidget*>(&dlg));
        QVERIFY(box.bModal);
        QCOMPARE(ReadBytes(Path(QStringLiteral("kept.wav"))), QByteArrayLiteral("previous contents"));
        // The missing folder mustn't be created on the way to the error.
        QVERIFY(!QFile::exists(Path(QStringLiteral("無い"))));
        // The dialog carries on as it was.
        QVERIFY(AllEnabled(WorkingGroup(dlg), true));
        QCOMPARE(dlg.m_strPath, Path(strSource));
    }

    // Saving over a file keeps its permissions, a private one private.
    void SaveKeepsTheModeOfAReplacedFile_data()
    {
        QTest::addColumn<int>("nMode");
        // The modes are octal, and none of them is 0644, which a new file gets under the common
        // umask of 022. A save that merely created a new file would therefore be caught.
        QTest::newRow("0600") << 0600;
        QTest::newRow("0640") << 0640;
        QTest::newRow("0604") << 0604;
        QTest::newRow("0755") << 0755;
    }

    void SaveKeepsTheModeOfAReplacedFile()
    {
        QFETCH(int, nMode);
        auto pDlg = MakeDialogWithSample(m_dir.path());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        const QString strTarget = Path(QStringLiteral("mode.wav"));
        WriteBytes(strTarget, QByteArrayLiteral("previous contents"));
        // Set with chmod() after writing, since the mode given when a file is created is cut down
        // by the umask.
        QCOMPARE(chmod(QFile::encodeName(strTarget).constData(), static_cast<mode_t>(nMode)), 0);
        dlg.m_astrSaveAnswers = {strTarget};
        dlg.m_buttonSave->click();
        QCOMPARE(watcher.m_boxes.size(), size_t{0});
        // Shows that the file really was replaced; otherwise the mode would be right simply
        // because nothing had happened.
        QVERIFY(ReadBytes(strTarget).startsWith("RIFF"));
        QCOMPARE(FileMode(strTarget), nMode);
    }

    // However a path arrives (the file dialog, a drop, the command line),
    // the same rule measures it: at most 127 bytes in the Japanese code page,
    // so a Japanese path longer than that in UTF-8 is still taken. The save
    // target is measured the same way.
    void PathsAreMeasuredInTheJapaneseCodePage_data()
    {
        QTest::addColumn<QString>("strWay");
        QTest::addColumn<int>("nBytes");
        // Each way is tried on both sides of the limit: 127 bytes is the longest path accepted,
        // 128 the shortest refused.
        for (const char* pszWay : {"file dialog", "drop", "command line", "save target"}) {
            QTest::addRow("%s, 127 bytes", pszWay) << QString::fromLatin1(pszWay) << 127;
            QTest::addRow("%s, 128 bytes", pszWay) << QString::fromLatin1(pszWay) << 128;
        }
    }

    void PathsAreMeasuredInTheJapaneseCodePage()
    {
        QFETCH(QString, strWay);
        QFETCH(int, nBytes);
        const QString strLong = PathOfLength(m_dir.path(), nBytes);
        if (strLong.isEmpty())
            QSKIP("The temporary folder's path is too long to build the paths in.");
        // Even the shorter path is over 127 bytes in UTF-8, so a program that counted those bytes
        // would refuse it and fail the test.
        QVERIFY(strLong.toUtf8().size() > 127);
        // QFile::copy() doesn't overwrite, and rows of equal length build the same path, so the
        // copy from an earlier row has to go.
        QFile::remove(strLong);
        const QString strSample = QStringLiteral(KILNMOOR_SOURCE_DIR "/examples/demo.wav");
        const QString strShort = Path(QStringLiteral("short.wav"));
        QFile::remove(strShort);
        // For the save target the roles are exchanged: the source gets a short name and the long
        // path is where the result goes.
        const bool bLongTarget = strWay == QStringLiteral("save target");
        if (!bLongTarget)
            QVERIFY(QFile::copy(strSample, strLong));
        else
            QVERIFY(QFile::copy(strSample, strShort));
        const QString strSource = bLongTarget ? strShort : strLong;
        const QString strTarget = bLongTarget ? strLong : Path(QStringLiteral("saved.wav"));
        QFile::remove(strTarget);

        auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        if (strWay == QStringLiteral("file dialog")) {
            dlg.m_astrSourceAnswers = {strSource};
            dlg.m_buttonFile->click();
        } else if (strWay == QStringLiteral("drop")) {
            QVERIFY(Drop(dlg, {strSource}));
        } else {
            // As kilnmoor takes its argument, relative to where it starts.
            const QString strOld = QDir::currentPath();
            // The bare file name is made absolute during parsing, so the folder has to be current
            // at that moment and can be restored right after. The row for the save target comes
            // through this branch too, with its short source.
            QVERIFY(QDir::setCurrent(m_dir.path()));
            const CCommandLine commandLine = ParseCommandLine({QFileInfo(strSource).fileName()});
            QVERIFY(QDir::setCurrent(strOld));
            QCOMPARE(commandLine.astrFiles, QStringList{strSource});
            dlg.OnDropFiles(commandLine.astrFiles);
        }
        // The path is taken at either length. One that is too long isn't refused until Save is
        // pressed.
        QCOMPARE(dlg.m_strPath, strSource);
        dlg.m_astrSaveAnswers = {strTarget};
        dlg.m_buttonSave->click();

        if (nBytes <= 127) {
            QCOMPARE(watcher.m_boxes.size(), size_t{0});
            QCOMPARE(ReadBytes(strTarget).size(), ReadBytes(strSample).size());
        } else {
            QCOMPARE(watcher.m_boxes.size(), size_t{1});
            QCOMPARE(watcher.m_boxes[0].strText, QString::fromStdString(ErrorText(ERROR_PATH_TOO_LONG)));
            // The detail names the offending path, whether source or target, followed by the
            // length measured in the code page.
            QVERIFY(watcher.m_boxes[0].strDetail.startsWith(strLong + QStringLiteral(": 128")));
            QVERIFY(!QFile::exists(strTarget));
        }
    }

    // Each effect is deleted exactly once, whichever way the dialog closes,
    // and nothing stays open.
    void ClosingReleasesTheEffectsOnce_data()
    {
        // The numbers are the cases of the switch in the test of the same name without "_data". Qt
        // pairs the two by name, so another test may stand between them.
        QTest::addColumn<int>("nWay");
        QTest::newRow("end button") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("Escape") << 2;
    }

    // A screen reader finds a name on every control the user can reach: ▶
    // and ■ by what they do, the path as the file, each slider by its label
    // or, where the effect gives none, by its place, as the field under it;
    // the list is labelled by the text beside it.
    void ControlsHaveAccessibleNames()
    {
        auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        const auto name = [](QWidget* pWidget) {
            // A widget without an accessible interface gives an empty name, which the check below
            // reports like a missing one.
            QAccessibleInterface* pAccessible = QAccessible::queryAccessibleInterface(pWidget);
            return pAccessible == nullptr ? QString() : pAccessible->text(QAccessible::Name);
        };
        int nReachable = 0;
        // The focus chain is a ring, so the walk starts behind the dialog and ends on coming back
        // to it. Disabled controls are included, as the focus policy and the visibility decide,
        // not whether a control is usable at the moment.
        for (QWidget* pWidget = dlg.nextInFocusChain(); pWidget != &dlg; pWidget = pWidget->nextInFocusChain()) {
            if ((pWidget->focusPolicy() & Qt::TabFocus) == 0 || !pWidget->isVisibleTo(&dlg))
                continue;
            ++nReachable;
            QVERIFY2(!name(pWidget).isEmpty(), pWidget->metaObject()->className());
        }
        // The same fourteen controls as in the table of Layout(). The exact number keeps the loop
        // from passing because it skipped too much; a new control changes it.
        QCOMPARE(nReachable, 14);
        QCOMPARE(name(dlg.m_buttonPlay), QStringLiteral("再生"));
        QCOMPARE(name(dlg.m_buttonStop), QStringLiteral("停止"));
        QCOMPARE(name(dlg.m_editPath), QStringLiteral("ファイル"));
        const QStringList astrPlaces = {QStringLiteral("左のスライダー"), QStringLiteral("中央のスライダー"),
                                        QStringLiteral("右のスライダー")};
        QCOMPARE((QStringList{name(dlg.m_editLabel1), name(dlg.m_editLabel2), name(dlg.m_editLabel3)}), astrPlaces);

        // Asks for the names anew at each call, since they are to change with the effect.
        const auto sliderNames = [&] {
            return QStringList{name(dlg.m_sliderParam1), name(dlg.m_sliderParam2), name(dlg.m_sliderParam3)};
        };
        // The first effect labels two sliders, so the third goes by its place.
        QCOMPARE(sliderNames(), (QStringList{QStringLiteral("ドライブ"), QStringLiteral("トーン"), astrPlaces[2]}));
        dlg.OnDropFiles({Path(QStringLiteral("any.wav"))});
        dlg.m_comboEffect->setFocus();
        for (int n = 0; n < 6; ++n)
            QTest::keyClick(dlg.m_comboEffect, Qt::Key_Down);
        // The low-pass filter labels just the first slider, so the other two must give up the
        // names they had and fall back to their places.
        QCOMPARE(sliderNames(), (QStringList{QStringLiteral("カットオフ"), astrPlaces[1], astrPlaces[2]}));
        QTest::keyClick(dlg.m_comboEffect, Qt::Key_Down);
        QCOMPARE(sliderNames(), (QStringList{QStringLiteral("SENSE"), QStringLiteral("BIAS"), QStringLiteral("PEAK")}));

        QStringList astrListLabels;
        for (const auto& [pLabel, relation] :
             QAccessible::queryAccessibleInterface(dlg.m_comboEffect)->relations(QAccessible::Label))
            astrListLabels.append(pLabel->text(QAccessible::Name));
        QCOMPARE(astrListLabels, QStringList{QStringLiteral("効果の種類：")});
    }

    void ClosingReleasesTheEffectsOnce()
    {
        QFETCH(int, nWay);
        // The counters are global and keep their values between rows, so they start from zero
        // here, before the dialog and its effects exist.
        g_anDeleted.fill(0);
        auto pDlg = MakeDialog(StandInCatalogue());
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        switch (nWay) {
        case 0:
            dlg.m_buttonOK->click();
            // The end button is the one way checked for its result code; for the other two,
            // closing is what counts.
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
        // The effects must be gone as soon as the dialog is closed, while the dialog object itself
        // still exists.
        for (const int nDeleted : g_anDeleted)
            QCOMPARE(nDeleted, 1);
        QCOMPARE(dlg.m_effects.GetSize(), size_t{0});
        // Destroying the dialog must not delete the effects a second time: the counters have to
        // stay at one, which is why they are read again.
        pDlg.reset();
        for (const int nDeleted : g_anDeleted)
            QCOMPARE(nDeleted, 1);
    }
};

// The class is declared in a source file and uses Q_OBJECT, so the code that moc generates for it
// is included below, where the class is already complete.
KILNMOOR_APP_TEST_MAIN(EffectDlgTest)
#include "EffectDlgTest.moc"
