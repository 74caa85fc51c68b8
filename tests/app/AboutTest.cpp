// The About box, reached from the main dialog's context menu with the mouse
// or the keyboard, or with the help key.

#include "app/SliderCtrl.h"
#include "tests/app/AppTestSupport.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace kilnmoor::apptest;

namespace {

// Filled by the queued handlers while the windows are open and compared only after they have
// closed. pParent is kept for its address alone.
struct CSeen {
    QStringList astrMenu;
    QString strTitle;
    QStringList astrTexts;
    bool bIcon = false;
    QWidget* pParent = nullptr;
    bool bModal = false;
};

// Queues the answer a user gives in the About box: OK.
void AnswerAbout(CModalWatcher& watcher, CSeen& seen)
{
    // The handler holds seen by reference, so seen must live until the watcher has run it.
    watcher.m_handlers.push_back([&seen](QWidget* pWidget) {
        seen.strTitle = pWidget->windowTitle();
        seen.pParent = pWidget->parentWidget();
        seen.bModal = pWidget->isModal();
        // The search is recursive. A label with a pixmap counts as the icon, any other adds its
        // text, so an extra label in the box changes the count that CheckAbout expects.
        for (const QLabel* pLabel : pWidget->findChildren<QLabel*>()) {
            if (!pLabel->pixmap().isNull())
                seen.bIcon = true;
            else
                seen.astrTexts.append(pLabel->text());
        }
        const QList<QPushButton*> apButtons = pWidget->findChildren<QPushButton*>();
        // A failed comparison leaves only this lambda, without the click. The watcher then finds
        // the box again with no handler queued, rejects it and counts it as unexpected, so the
        // test fails but does not hang.
        QCOMPARE(apButtons.size(), 1);
        QCOMPARE(apButtons[0]->text(), QStringLiteral("OK"));
        apButtons[0]->click();
    });
}

// Queues the answers a user gives: 'A' in the menu, OK in the About box.
void AnswerMenuAndAbout(CModalWatcher& watcher, CSeen& seen)
{
    watcher.m_handlers.push_back([&seen](QWidget* pWidget) {
        auto* pMenu = qobject_cast<QMenu*>(pWidget);
        // Guards the order of the queue: the first window to appear has to be the menu, not the
        // box.
        QVERIFY(pMenu != nullptr);
        for (const QAction* pAction : pMenu->actions())
            seen.astrMenu.append(pAction->text());
        // Later, so that the watcher is free to answer the About box.
        QTimer::singleShot(0, pMenu, [pMenu] { QTest::keyClick(pMenu, Qt::Key_A); });
    });
    // Queued second because the watcher takes handlers from the front, and the box opens only
    // after the menu has been answered.
    AnswerAbout(watcher, seen);
}

void CheckAbout(const CSeen& seen, const CTestDlg& dlg)
{
    QCOMPARE(seen.strTitle, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報 Quillmere"));
    QCOMPARE(seen.astrTexts.size(), 2);
    QCOMPARE(seen.astrTexts[0], QStringLiteral("Kilnmoor Version x.x"));
    QVERIFY(seen.astrTexts[1].contains(QStringLiteral("1.0.0.1")));
    QVERIFY(seen.bIcon);
    // QCOMPARE needs one type on both sides, hence the casts. They also make this a comparison of
    // addresses.
    QCOMPARE(static_cast<const QWidget*>(seen.pParent), static_cast<const QWidget*>(&dlg));
    QVERIFY(seen.bModal);
}

} // namespace

class AboutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ContextMenuOpensTheAboutBox_data()
    {
        QTest::addColumn<bool>("bKeyboard");
        QTest::newRow("right click on the background") << false;
        QTest::newRow("menu key on a button") << true;
    }

    void ContextMenuOpensTheAboutBox()
    {
        QFETCH(bool, bKeyboard);
        const auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        CModalWatcher watcher;
        CSeen seen;
        AnswerMenuAndAbout(watcher, seen);

        if (bKeyboard) {
            // The event goes to a child control, so this row also covers the way from a focused
            // button to the dialog's menu.
            dlg.m_buttonFile->setFocus();
            const QPoint point = dlg.m_buttonFile->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Keyboard, point, dlg.m_buttonFile->mapToGlobal(point));
            QApplication::sendEvent(dlg.m_buttonFile, &event);
        } else {
            const QPoint point(dlg.width() - 5, dlg.height() / 2);
            QContextMenuEvent event(QContextMenuEvent::Mouse, point, dlg.mapToGlobal(point));
            // sendEvent delivers at once, and the checks below count on the menu and the box both
            // having been answered by the time it returns.
            QApplication::sendEvent(&dlg, &event);
        }

        // After the presets and the copy of the line, past a separator.
        QCOMPARE(seen.astrMenu, (QStringList{QStringLiteral("プリセット"), QStringLiteral("この音の行をコピー"), QString(),
                                             QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(Quillmere) (&A)...")}));
        CheckAbout(seen, dlg);
        // An empty queue proves that both windows appeared; the zero below proves that no further
        // one did.
        QVERIFY(watcher.m_handlers.empty());
        QCOMPARE(watcher.m_nUnexpected, 0);
        // Back in the main dialog, which is as it was.
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.m_effects.GetSize(), EFFECT_SLOTS);
        QCOMPARE(dlg.m_comboEffect->currentIndex(), 0);
    }

    // F1 opens the About box wherever the focus is.
    void HelpKeyOpensTheAboutBox_data()
    {
        // An index into apFocus in the test, so the rows and that array must keep the same order.
        QTest::addColumn<int>("nFocus");
        QTest::newRow("path field") << 0;
        QTest::newRow("effect list") << 1;
        QTest::newRow("end button") << 2;
        QTest::newRow("slider") << 3;
    }

    void HelpKeyOpensTheAboutBox()
    {
        QFETCH(int, nFocus);
        const auto pDlg = MakeDialog();
        QVERIFY(pDlg);
        CTestDlg& dlg = *pDlg;
        // Choosing a file enables the slider and the list; a disabled control could not take the
        // focus. The path is compared again at the end.
        dlg.OnDropFiles({QStringLiteral("/tmp/any.wav")});
        QWidget* const apFocus[] = {dlg.m_editPath, dlg.m_comboEffect, dlg.m_buttonOK, dlg.m_sliderParam2};
        QWidget* pFocus = apFocus[nFocus];
        pFocus->setFocus();
        // The focus may arrive only after some events have run, so this retries instead of
        // comparing once.
        QTRY_COMPARE(QApplication::focusWidget(), pFocus);
        CModalWatcher watcher;
        CSeen seen;
        AnswerAbout(watcher, seen);

        QTest::keyClick(pFocus, Qt::Key_F1);
        CheckAbout(seen, dlg);
        QVERIFY(watcher.m_handlers.empty());
        QCOMPARE(watcher.m_nUnexpected, 0);
        QVERIFY(dlg.isVisible());
        // Still at the top: the key reached the About box without moving the focused slider.
        QCOMPARE(dlg.m_sliderParam2->GetPos(), 0);
        QCOMPARE(dlg.m_strPath, QStringLiteral("/tmp/any.wav"));
    }
};

KILNMOOR_APP_TEST_MAIN(AboutTest)
#include "AboutTest.moc"
