/*
 * Keeps the source, the stream, the background render and the player in step as files, settings
 * and positions change. Prepare has to succeed before Seek or Show uses the stream. The player and
 * the renderer work on the same stream and source, so both are stopped before either is replaced
 * or destroyed.
 */
#include "app/LiveMode.h"

#include "app/FileStrip.h"
#include "engine/Texts.h"

#include <QFile>

namespace {

// Keeps a reading's messages for the dialog to show.
class CMessages final : public IRenderObserver {
public:
    explicit CMessages(std::vector<CLiveMode::CMessage>& messages) : m_messages(messages) {}

    void OnMessage(uint32_t /*nId*/, const std::string& strText, const std::string& strDetail) override
    {
        m_messages.emplace_back(QString::fromStdString(strText), QFile::decodeName(strDetail.c_str()));
    }

private:
    std::vector<CLiveMode::CMessage>& m_messages;
};

} // namespace

CLiveMode::CLiveMode(CLivePlayer& player) : m_player(player) {}

CLiveMode::~CLiveMode()
{
    // Both must have let go of the stream and source before the members are destroyed.
    m_player.Stop();
    m_renderer.Stop();
}

bool CLiveMode::Prepare(const QString& strPath, const CLiveSettings& settings, bool bBypass, size_t nColumns,
                        std::vector<CMessage>& messages)
{
    // Returns without applying settings, bypass or nColumns: on a file already prepared, changes
    // go through ChangeSettings and SetBypass.
    if (m_bPrepared && m_strRead == strPath)
        return true;
    m_player.Stop();
    m_renderer.Stop();
    m_bPrepared = false;
    // Set before reading, so PathRead also names a file that failed. With m_bPrepared still false,
    // the same path is tried again on the next call.
    m_strRead = strPath;
    CMessages observer(messages);
    if (strPath.isEmpty() || m_source.ReadFile(QFile::encodeName(strPath).toStdString(), observer) != 0)
        return false;
    if (const uint32_t nId = m_stream.Prepare(m_source, settings, nColumns)) {
        messages.emplace_back(QString::fromStdString(ErrorText(nId)), QString());
        return false;
    }
    m_stream.SetBypass(bBypass);
    m_bPrepared = true;
    // The handler is looked up when a render fails, so one set after this call is used too.
    m_renderer.Start(m_source, m_stream, [this](const QString& strText, const QString& strDetail) {
        if (m_onRenderFailure)
            m_onRenderFailure(strText, strDetail);
    });
    // Has to follow Start, which drops any waiting request.
    m_renderer.Request(settings);
    return true;
}

void CLiveMode::ChangeSettings(const CLiveSettings& settings)
{
    m_stream.ChooseEffect(settings.nEffect);
    for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider)
        m_stream.MoveLevel(nSlider, settings.aLevels[nSlider]);
    if (m_bPrepared)
        m_renderer.Request(settings);
}

void CLiveMode::Seek(uint64_t nFrame)
{
    if (!m_bPrepared)
        return;
    // Play resumes an open player, so closing it here makes Play start a new output at the new
    // place.
    if (m_player.IsPaused())
        m_player.Stop();
    m_stream.Seek(nFrame);
}

uint32_t CLiveMode::Play(QWidget* pNotify)
{
    if (m_player.IsOpen()) {
        m_player.Resume();
        return 0;
    }
    if (m_stream.AtEnd())
        m_stream.Seek(0);
    return m_player.Start(pNotify, m_stream, m_source);
}

void CLiveMode::Show(CFileStrip& strip, uint32_t nKey) const
{
    if (!m_bPrepared) {
        strip.Show(nullptr, nullptr, 0, 0);
        return;
    }
    // While sound runs, the line follows what is heard, which trails the stream by the buffer.
    // Paused or closed, it shows where the stream stands.
    const uint64_t nFrame =
        m_player.IsOpen() && !m_player.IsPaused() ? m_player.HeardFrame() : m_stream.Position();
    strip.Show(&m_source, &m_stream.Track(), nKey, nFrame);
}
