#!/usr/bin/env bash
# The browser page's benchmark, in two parts.
#
# Usage: bench/compare-web.sh [ROUNDS] [MINUTES]     (defaults 3 and 60)
#
# 1. Render time beside the native one, for every effect, on the generated
#    10-minute 44.1 kHz 16-bit stereo file of bench/compare.sh, in headless
#    Chromium. Per effect, the minimum wall time over ROUNDS rounds of:
#      native  kilnmoor-cli rendering the file on disk into a file on disk;
#      page    Kilnmoor.render, from the file's bytes in the page's memory to
#              the rendered bytes there;
#      +read   the same from the chosen file, which the browser reads;
#    and the ratios of the page's times to the native one, then the worst
#    ratio and the total ratio (the sums of the times) of each; expect at
#    most 2.5 for the page. ROUNDS 0 skips this part.
# 2. The dialog on a generated MINUTES-minute file of the same kind, in
#    headless Chromium and Firefox ESR, each on a browser of its own for:
#      ▶        from the click to the first sound, with the render;
#      ▶ again  the same with nothing changed, which plays the last render;
#      保存...   from the click to the whole download on the disk;
#    each with the longest stall of the page's main thread (the longest a
#    10 ms timer came late, which on a busy machine includes the time the
#    thread waited for a core) and, where the browser tells (Chromium), the
#    longest task the main thread ran; and for ▶ and 保存..., the peak memory of all
#    the browser's processes (their proportional set sizes, sampled every
#    100 ms) above what they used before the file was chosen, also as a
#    multiple of the file's size. Expect no stall over 200 ms and at most
#    twice the file's size. Before choosing the file the benchmark clicks the
#    page once, as a user's click on 「ファイル...」 does, which starts the
#    sound output. Then an MP3 file of the same sound (ffmpeg's, at its
#    default bit rate) chosen, from the choice to the note that the browser
#    has decoded it: the time, the longest stall and the peak memory, also as
#    a multiple of the 16-bit WAV file. MINUTES 0 skips this part.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/common.sh"
rounds=${1:-3}
long_minutes=${2:-60}

ensure_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}" ffmpeg
ensure_web_test_modules
build_kilnmoor kilnmoor-cli bench_make_signal
"$root/scripts/build-web.sh" >/dev/null

data="$root/bench/data"
mkdir -p "$data"

# Firefox plays through a sound server.
if [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]; then
    trap '"$root/scripts/sound-server.sh" stop "${own_sound_dir:-}"' EXIT
    own_sound_dir=$("$root/scripts/sound-server.sh" start)
    export XDG_RUNTIME_DIR=$own_sound_dir
fi

short=$([ "$rounds" -gt 0 ] && bench_signal 10 || true)
long=$([ "$long_minutes" -gt 0 ] && bench_signal "$long_minutes" || true)
mp3=
if [ -n "$long" ]; then
    mp3="${long%.wav}.mp3"
    [ -f "$mp3" ] || ffmpeg -nostdin -loglevel error -i "$long" "$mp3"
fi
node --input-type=module - "$root" "$KILNMOOR_BUILD/kilnmoor-cli" "$short" "$long" "$data/out.wav" "$rounds" "$mp3" <<'JS'
import { spawnSync } from 'node:child_process';
import { statSync } from 'node:fs';

const [root, cli, short, long, out, roundsText, mp3] = process.argv.slice(2);
const rounds = Number(roundsText);
const { launch, sleep } = await import(`${root}/tests/web/harness.mjs`);

async function renderTimes() {
    const effects = spawnSync(cli, ['list'], { encoding: 'utf8' })
        .stdout.split('\n')
        .filter(Boolean)
        .map((line) => line.trim().split(/\s+/)[1]);
    const session = await launch('chromium');
    let pageTimes;
    try {
        await session.open();
        await (await session.page.$('#file')).uploadFile(short);
        pageTimes = await session.page.evaluate(
            async (list, count) => {
                const file = document.getElementById('file').files[0];
                const bytes = new Uint8Array(await file.arrayBuffer());
                await Kilnmoor.render(bytes, list[0]);
                const best = async (effect, source) => {
                    let time = Infinity;
                    for (let round = 0; round < count; ++round) {
                        const start = performance.now();
                        await Kilnmoor.render(source, effect);
                        time = Math.min(time, (performance.now() - start) / 1000);
                    }
                    return time;
                };
                const times = {};
                for (const effect of list) {
                    times[effect] = [await best(effect, bytes), await best(effect, file)];
                }
                return times;
            },
            effects,
            rounds,
        );
    } finally {
        await session.close();
    }
    const native = (effect) => {
        let time = Infinity;
        for (let round = 0; round < rounds; ++round) {
            const start = performance.now();
            spawnSync(cli, ['render', short, out, '--effect', effect, '--quiet']);
            time = Math.min(time, (performance.now() - start) / 1000);
        }
        return time;
    };
    const pad = (text, width) => String(text).padStart(width);
    console.log(`${'effect'.padEnd(12)} ${pad('native s', 9)} ${pad('page s', 9)} ${pad('ratio', 7)} ${pad('+read s', 9)} ${pad('ratio', 7)}`);
    const totals = [0, 0, 0];
    const worst = [0, 0];
    for (const effect of effects) {
        const ours = native(effect);
        const [page, withRead] = pageTimes[effect];
        [ours, page, withRead].forEach((value, n) => {
            totals[n] += value;
        });
        worst[0] = Math.max(worst[0], page / ours);
        worst[1] = Math.max(worst[1], withRead / ours);
        console.log(
            `${effect.padEnd(12)} ${pad(ours.toFixed(3), 9)} ${pad(page.toFixed(3), 9)} ${pad((page / ours).toFixed(2), 7)} ${pad(withRead.toFixed(3), 9)} ${pad((withRead / ours).toFixed(2), 7)}`,
        );
    }
    console.log(`page: worst ratio ${worst[0].toFixed(2)}, total ratio ${(totals[1] / totals[0]).toFixed(2)}`);
    console.log(`page reading the file: worst ratio ${worst[1].toFixed(2)}, total ratio ${(totals[2] / totals[0]).toFixed(2)}`);
}

// The page's main thread is watched by a 10 ms timer: how late it comes is
// how long the thread could do nothing else.
function watchMainThread(page) {
    return page.evaluate(() => {
        window.benchStall = 0;
        window.benchTask = null;
        let last = performance.now();
        setInterval(() => {
            const now = performance.now();
            window.benchStall = Math.max(window.benchStall, now - last - 10);
            last = now;
        }, 10);
        if (PerformanceObserver.supportedEntryTypes.includes('longtask')) {
            window.benchTask = 0;
            new PerformanceObserver((list) => {
                for (const entry of list.getEntries()) {
                    window.benchTask = Math.max(window.benchTask, entry.duration);
                }
            }).observe({ type: 'longtask' });
        }
    });
}

// The longest stall and the longest task (null where the browser does not
// tell) since the last call.
const takeStall = (page) =>
    page.evaluate(() => {
        const stall = { late: window.benchStall, task: window.benchTask };
        window.benchStall = 0;
        window.benchTask = window.benchTask === null ? null : 0;
        return stall;
    });

const stallText = ({ late, task }) =>
    `longest stall ${late.toFixed(0)} ms${task === null ? '' : ` (longest task ${task.toFixed(0)} ms)`}`;

// Samples the browser's memory until stopped; the peak above the baseline.
function memoryWatch(session) {
    let peak = 0;
    let running = true;
    const done = (async () => {
        while (running) {
            peak = Math.max(peak, session.memory());
            await sleep(100);
        }
    })();
    return async () => {
        running = false;
        await done;
        return peak;
    };
}

async function baselineMemory(session) {
    await sleep(2000);
    const samples = [];
    for (let n = 0; n < 10; ++n) {
        samples.push(session.memory());
        await sleep(100);
    }
    return samples.sort((a, b) => a - b)[5];
}

// Clicks a control in the page and gives how long, in seconds, until the
// stop button is enabled: playback has started.
function clickToPlaying(page) {
    return page.evaluate(
        () =>
            new Promise((resolve) => {
                const stop = document.getElementById('stop');
                const start = performance.now();
                const observer = new MutationObserver(() => {
                    if (!stop.disabled) {
                        observer.disconnect();
                        resolve((performance.now() - start) / 1000);
                    }
                });
                observer.observe(stop, { attributes: true });
                document.getElementById('play').click();
            }),
    );
}

async function dialogFigures(browser) {
    const size = statSync(long).size;
    const figures = {};
    const play = await launch(browser);
    try {
        await play.open();
        await watchMainThread(play.page);
        await play.page.click('#path');
        const baseline = await baselineMemory(play);
        const peak = memoryWatch(play);
        await (await play.page.$('#file')).uploadFile(long);
        await takeStall(play.page);
        const toSound = await clickToPlaying(play.page);
        await sleep(5000);
        figures.play = { toSound, stall: await takeStall(play.page), memory: (await peak()) - baseline };
        await play.page.click('#stop');
        await sleep(1000);
        await takeStall(play.page);
        const again = await clickToPlaying(play.page);
        await sleep(3000);
        figures.again = { toSound: again, stall: await takeStall(play.page) };
        await play.page.click('#stop');
    } finally {
        await play.close();
    }
    const save = await launch(browser);
    try {
        await save.open();
        await watchMainThread(save.page);
        await save.page.click('#path');
        const baseline = await baselineMemory(save);
        const peak = memoryWatch(save);
        await (await save.page.$('#file')).uploadFile(long);
        await takeStall(save.page);
        const start = performance.now();
        await save.page.click('#save');
        await save.downloaded(`${long.split('/').pop().replace(/\.wav$/, '')}-overdrive.wav`, 600000);
        figures.save = {
            toFile: (performance.now() - start) / 1000,
            stall: await takeStall(save.page),
            memory: (await peak()) - baseline,
        };
    } finally {
        await save.close();
    }
    return { size, ...figures };
}

// The MP3 chosen, until the note that the browser has decoded it.
async function decodeFigures(browser) {
    const session = await launch(browser);
    try {
        await session.open();
        await watchMainThread(session.page);
        await session.page.click('#path');
        const baseline = await baselineMemory(session);
        const peak = memoryWatch(session);
        await takeStall(session.page);
        const start = performance.now();
        await (await session.page.$('#file')).uploadFile(mp3);
        await session.page.waitForFunction(() => document.getElementById('message').open, { timeout: 600000 });
        const seconds = (performance.now() - start) / 1000;
        return { seconds, stall: await takeStall(session.page), memory: (await peak()) - baseline };
    } finally {
        await session.close();
    }
}

if (rounds > 0) {
    await renderTimes();
    console.log();
}
const mib = (bytes) => (bytes / 2 ** 20).toFixed(0);
for (const browser of long ? ['chromium', 'firefox'] : []) {
    const { size, play, again, save } = await dialogFigures(browser);
    console.log(`${browser}, ${long.split('/').pop()} (${mib(size)} MiB):`);
    console.log(
        `  ▶        ${play.toSound.toFixed(2)} s to sound, ${stallText(play.stall)}, peak memory +${mib(play.memory)} MiB (${(play.memory / size).toFixed(2)}× the file)`,
    );
    console.log(`  ▶ again  ${again.toSound.toFixed(2)} s to sound, ${stallText(again.stall)}`);
    console.log(
        `  保存...   ${save.toFile.toFixed(2)} s to the file, ${stallText(save.stall)}, peak memory +${mib(save.memory)} MiB (${(save.memory / size).toFixed(2)}× the file)`,
    );
    const decoded = await decodeFigures(browser);
    console.log(
        `  MP3      ${decoded.seconds.toFixed(2)} s to decoded, ${stallText(decoded.stall)}, peak memory +${mib(decoded.memory)} MiB (${(decoded.memory / size).toFixed(2)}× the WAV file)`,
    );
}
JS
rm -f "$data/out.wav"
