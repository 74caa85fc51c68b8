// Live mode in the desktop program as a listener meets it: how long a
// slider's move takes to reach the sound server, and how often the output
// runs dry. The window plays a file of the song in live mode to the default
// sound output while a key press moves a slider every 300 to 700 ms; the
// latency of a move runs from the key event to the moment the audio output
// has handed the sound server the first block with the new level. Prints the
// shortest, median, 95th percentile and longest latency and the underruns.
// Usage: bench_live_latency [SECONDS] (default 60; bench/live-latency.sh runs
// it on a sound server of its own, idle, under stress-ng and beside a build)

#include "app/EffectApp.h"
#include "app/EffectDlg.h"
#include "app/SliderCtrl.h"
#include "bench/SongWav.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using CClock = std::chrono::steady_clock;

// When each settings key was first handed to the sound server.
class CKeyClock final : public ILiveTap {
public:
    void OnBlock(uint64_t /*nFirst*/, const uint8_t* /*pData*/, size_t /*nFrames*/, uint32_t nKey,
                 bool /*bRender*/) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (nKey != m_nLastKey) {
            m_nLastKey = nKey;
            m_seen.emplace_back(nKey, CClock::now());
        }
    }

    // The first time nKey was handed over at or after since.
    std::optional<CClock::time_point> First()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen.empty() ? std::nullopt : std::optional<CClock::time_point>(m_seen.front().second);
    }

    std::optional<CClock::time_point> SeenAfter(uint32_t nKey, CClock::time_point since)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [nSeen, time] : m_seen) {
            if (nSeen == nKey && time >= since)
                return time;
        }
        return std::nullopt;
    }

private:
    std::mutex m_mutex;
    uint32_t m_nLastKey = 0;
    std::vector<std::pair<uint32_t, CClock::time_point>> m_seen;
};

double Percentile(std::vector<double> values, double dShare)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(dShare * static_cast<double>(values.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    const int nSeconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    QApplication app(argc, argv);
    SetUpApplication(app);
    QTemporaryDir dir;
    const QString strFile = dir.filePath(QStringLiteral("song.wav"));
    {
        QFile file(strFile);
        const std::vector<uint8_t> wav = SongWav(static_cast<size_t>(nSeconds + 10) * 44100, 2);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char*>(wav.data()), static_cast<qint64>(wav.size()))
                   != static_cast<qint64>(wav.size()))
            return 1;
    }

    CEffectDlg dlg;
    dlg.OnDropFiles({strFile});
    dlg.SetLiveMode(true);
    CKeyClock clock;
    dlg.m_livePlayer.SetTap(&clock);
    const CClock::time_point played = CClock::now();
    dlg.m_buttonPlay->click();
    if (!dlg.m_livePlayer.IsOpen()) {
        std::fprintf(stderr, "bench_live_latency: no sound output to play to\n");
        return 1;
    }

    // A move at pseudo-random times, up and down the left slider, once the
    // sound has been going for three seconds: a null sink takes its first
    // blocks and then nothing for up to two seconds, until the latency the
    // stream asks for has reached it.
    std::vector<std::pair<uint32_t, CClock::time_point>> moves;
    uint32_t nRandom = 1;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer mover;
    mover.setSingleShot(true);
    QObject::connect(&mover, &QTimer::timeout, [&] {
        if (!clock.First() || CClock::now() < *clock.First() + std::chrono::seconds(3)) {
            mover.start(50);
            return;
        }
        if (elapsed.elapsed() > (nSeconds + 3) * 1000) {
            app.quit();
            return;
        }
        CSliderCtrl& slider = *dlg.m_sliderParam1;
        const Qt::Key key = slider.GetPos() > 50 ? Qt::Key_Up : Qt::Key_Down;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        const CClock::time_point now = CClock::now();
        QApplication::sendEvent(&slider, &press);
        QApplication::sendEvent(&slider, &release);
        const int nLevel = LEVEL_MAX - slider.GetPos();
        moves.emplace_back(CLiveSettings{static_cast<size_t>(dlg.m_comboEffect->currentIndex()),
                                         {nLevel, LEVEL_MAX - dlg.m_sliderParam2->GetPos(),
                                          LEVEL_MAX - dlg.m_sliderParam3->GetPos()}}
                               .Key(),
                           now);
        nRandom = nRandom * 1664525u + 1013904223u;
        mover.start(300 + static_cast<int>(nRandom >> 16) % 400);
    });
    mover.start(500);
    app.exec();
    // The last moves reach the sound server a little later.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const int nUnderruns = dlg.m_livePlayer.Underruns();
    dlg.m_livePlayer.Stop();
    dlg.m_livePlayer.SetTap(nullptr);

    std::vector<double> adLatency;
    size_t nMissed = 0;
    for (const auto& [nKey, time] : moves) {
        if (const auto seen = clock.SeenAfter(nKey, time)) {
            adLatency.push_back(std::chrono::duration<double, std::milli>(*seen - time).count());
        } else {
            ++nMissed;
        }
    }
    if (adLatency.empty())
        return 1;
    std::printf("▶ to the first block at the sound server %.1f ms; %zu moves over %d s: slider to sound server "
                "%.1f ms shortest, %.1f median, %.1f at 95 %%, %.1f longest; %zu not heard; %d underruns\n",
                std::chrono::duration<double, std::milli>(*clock.First() - played).count(), moves.size(), nSeconds,
                Percentile(adLatency, 0), Percentile(adLatency, 0.5), Percentile(adLatency, 0.95),
                Percentile(adLatency, 1.0), nMissed, nUnderruns);
    return 0;
}
