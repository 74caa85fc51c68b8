#include "tests/app/AppTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>

#include <utility>

namespace kilnmoor::apptest {

namespace {

QString TakeAnswer(QStringList& astrAnswers)
{
    return astrAnswers.isEmpty() ? QString() : astrAnswers.takeFirst();
}

class CStandIn : public CEffect {
public:
    explicit CStandIn(size_t nSlot) : m_nSlot(nSlot) {}
    ~CStandIn() override { ++g_anDeleted[m_nSlot]; }
    void ProcessSample() override {}

private:
    size_t m_nSlot;
};

template <size_t N>
CEffect* CreateStandIn()
{
    return new CStandIn(N);
}

template <size_t... N>
constexpr std::array<CEffect* (*)(), EFFECT_COUNT> StandInFactories(std::index_sequence<N...>)
{
    return {CreateStandIn<N>...};
}

} // namespace

std::array<int, EFFECT_COUNT> g_anDeleted{};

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

CModalWatcher::CModalWatcher()
{
    connect(&m_timer, &QTimer::timeout, this, &CModalWatcher::Poll);
    m_timer.start(10);
}

void CModalWatcher::Poll()
{
    QWidget* pWidget = QApplication::activePopupWidget();
    if (pWidget == nullptr)
        pWidget = QApplication::activeModalWidget();
    if (pWidget == nullptr || !pWidget->isVisible())
        return;
    if (auto* pBox = qobject_cast<QMessageBox*>(pWidget)) {
        CShownBox shown;
        shown.strTitle = pBox->windowTitle();
        shown.strText = pBox->text();
        shown.icon = pBox->icon();
        shown.nButtons = pBox->buttons().size();
        shown.bOkButton = pBox->button(QMessageBox::Ok) != nullptr;
        shown.pParent = pBox->parentWidget();
        shown.bModal = pBox->isModal();
        m_boxes.push_back(shown);
        if (QAbstractButton* pOk = pBox->button(QMessageBox::Ok))
            pOk->click();
        else
            pBox->reject();
        return;
    }
    if (!m_handlers.empty()) {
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
    static constexpr std::array<CEffect* (*)(), EFFECT_COUNT> s_apfnStandIns =
        StandInFactories(std::make_index_sequence<EFFECT_COUNT>());
    std::array<CEffectInfo, EFFECT_COUNT> catalogue = EffectCatalogue();
    for (size_t nSlot = 0; nSlot < EFFECT_COUNT; ++nSlot) {
        catalogue[nSlot].pfnCreate = s_apfnStandIns[nSlot];
    }
    return catalogue;
}

QByteArray ReadBytes(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void WriteBytes(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(strPath));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList EntryTexts(const QComboBox* pCombo)
{
    QStringList astrTexts;
    for (int n = 0; n < pCombo->count(); ++n)
        astrTexts.append(pCombo->itemText(n));
    return astrTexts;
}

} // namespace kilnmoor::apptest
