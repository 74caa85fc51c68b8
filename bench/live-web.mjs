// Live mode's benchmark in the page (bench/live-web.sh says what it gives).
// Usage: node live-web.mjs ROOT CLI SECONDS MOVES LOAD

import { spawn, spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const [root, cli, secondsText, movesText, loadText] = process.argv.slice(2);
const seconds = Number(secondsText);
const moves = Number(movesText);
const load = Number(loadText);
const { launch, music, sleep, temporaryFolder, waitFor, waveFile } = await import(`${root}/tests/web/harness.mjs`);

const RATE = 44100;
const QUANTUM = 128;
const BUDGET_US = (QUANTUM / RATE) * 1e6;
const SINK = 'kilnmoor_null';
const folder = temporaryFolder('kilnmoor-live-bench-');
const pcm16 = (values) => values.map((value) => Math.max(-32768, Math.min(32767, Math.trunc(value * 32767))));
const effects = spawnSync(cli, ['list'], { encoding: 'utf8' })
    .stdout.split('\n')
    .filter(Boolean)
    .map((line) => line.trim().split(/\s+/)[1]);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fixed = (value, digits = 1) => value.toFixed(digits).padStart(8);

// ---- 1. The worklet's cost per quantum, in each browser's offline context

// Plays the file through the page's worklet in an OfflineAudioContext, with
// the sliders still or moved at every quantum, and gives the wall time per
// quantum in µs; and the same for a context that plays nothing, whose cost
// is the context's own.
async function costs(page, wav) {
    return page.evaluate(
        async (text, effectCount, quantum) => {
            const embedded = (id) => document.getElementById(id).textContent;
            const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
            const module = await WebAssembly.compile(Uint8Array.from(atob(embedded('kilnmoor-live-wasm').trim()), (c) => c.charCodeAt(0)));
            const url = `data:text/javascript;charset=utf-8,${encodeURIComponent(embedded('kilnmoor-live-worklet'))}`;
            const frames = (bytes.length - 44) / 4;
            const quanta = Math.floor(frames / quantum);
            async function run(effect, moving) {
                const context = new OfflineAudioContext({ numberOfChannels: 2, length: quanta * quantum, sampleRate: 44100 });
                await context.audioWorklet.addModule(url);
                if (effect !== null) {
                    const node = new AudioWorkletNode(context, 'kilnmoor-live', {
                        numberOfInputs: 0,
                        outputChannelCount: [2],
                        parameterData: { p1: 50, p2: 50, p3: 50 },
                        processorOptions: { module },
                    });
                    node.connect(context.destination);
                    const answers = [];
                    node.port.onmessage = ({ data }) => answers.shift()?.(data);
                    const next = () => new Promise((resolve) => answers.push(resolve));
                    await next();
                    const file = bytes.slice();
                    node.port.postMessage({ kind: 'load', bytes: file.buffer, effect, levels: [50, 50, 50], columns: 864 }, [file.buffer]);
                    await next();
                    node.port.postMessage({ kind: 'play' });
                    node.port.postMessage({ kind: 'status' });
                    await next();
                    if (moving) {
                        const p1 = node.parameters.get('p1');
                        for (let at = 1; at < quanta; ++at) {
                            p1.setValueAtTime(at % 2 === 0 ? 30 : 70, (at * quantum - 64) / 44100);
                        }
                    }
                }
                const started = performance.now();
                await context.startRendering();
                return ((performance.now() - started) * 1000) / quanta;
            }
            const best = async (effect, moving) => Math.min(await run(effect, moving), await run(effect, moving));
            const idle = await best(null, false);
            const still = [];
            for (let effect = 0; effect < effectCount; ++effect) {
                still.push(await best(effect, false));
            }
            const heaviest = still.indexOf(Math.max(...still));
            return { idle, still, heaviest, moving: await best(heaviest, true) };
        },
        wav.toString('base64'),
        effects.length,
        QUANTUM,
    );
}

// ---- 2. From a slider's move to the changed sound at the sound server

// Records the sound server's output while the page plays a quiet tone in
// live mode through wave folding, whose left slider at the top makes it loud
// from the next sample on; for each move to the top (a key on the slider,
// End), the time from the input event to the first loud sample the sound
// server played. The recording's clock: each sample's time is the arrival
// of the earliest-delivered piece less the samples after it.
async function latencies(name, file) {
    const recorder = spawn('parec', [`--device=${SINK}.monitor`, '--format=s16le', `--rate=${RATE}`, '--channels=2', '--latency-msec=2', '--process-time-msec=1', '--raw']);
    const pieces = [];
    let received = 0;
    let origin = Infinity;
    recorder.stdout.on('data', (piece) => {
        const now = performance.timeOrigin + performance.now();
        pieces.push(piece);
        received += piece.length / 4;
        origin = Math.min(origin, now - (received / RATE) * 1000);
    });
    const session = await launch(name, { audible: true });
    try {
        const { page } = session;
        await session.open();
        await (await page.$('#file')).uploadFile(file);
        await page.keyboard.press('F2');
        await page.evaluate((position) => {
            const list = document.getElementById('effect');
            list.selectedIndex = position;
            list.dispatchEvent(new Event('change', { bubbles: true }));
            window.kilnmoorMoves = [];
            document.getElementById('p1').addEventListener('input', (event) => {
                window.kilnmoorMoves.push([performance.timeOrigin + event.timeStamp, Number(event.target.value)]);
            });
        }, effects.indexOf('wavefold'));
        await waitFor(() => page.$eval('.strip-time', (time) => time.textContent !== ''), 30000, 'the strip shows no file');
        await page.click('#play');
        await waitFor(() => page.$eval('#stop', (stop) => !stop.disabled), 30000, 'it does not play');
        await sleep(1500);
        await page.focus('#p1');
        for (let move = 0; move < moves; ++move) {
            await page.keyboard.press('End');
            await sleep(400 + 37 * (move % 5));
            await page.keyboard.press('Home');
            await sleep(400 + 23 * (move % 7));
        }
        await sleep(500);
        const events = await page.evaluate(() => window.kilnmoorMoves);
        recorder.kill();
        const samples = Buffer.concat(pieces);
        const loud = (index) => Math.abs(samples.readInt16LE(index * 4)) > 0.2 * 32768;
        const out = [];
        for (const [time, level] of events) {
            if (level !== 100) {
                continue;
            }
            const from = Math.max(0, Math.floor(((time - origin) / 1000) * RATE));
            let index = from;
            while (index < samples.length / 4 && !loud(index)) {
                ++index;
            }
            if (index < samples.length / 4) {
                out.push(origin + (index / RATE) * 1000 - time);
            }
        }
        return out;
    } finally {
        recorder.kill();
        await session.close();
    }
}

// ---- 3. Underruns over SECONDS of playback, with the machine loaded

// Plays the tone untouched for SECONDS, in live mode or as ▶ always does,
// with LOAD busy processes beside the browser on the same two cores, and
// counts the gaps in what the sound server played: runs of 8 or more silent
// samples within the tone.
async function underruns(name, file, live) {
    const recorder = spawn('parec', [`--device=${SINK}.monitor`, '--format=s16le', `--rate=${RATE}`, '--channels=2', '--raw']);
    const pieces = [];
    recorder.stdout.on('data', (piece) => pieces.push(piece));
    const busy = Array.from({ length: load }, () =>
        spawn('taskset', ['-c', '0,1', process.execPath, '-e', 'for (;;) {}'], { stdio: 'ignore' }),
    );
    const session = await launch(name, { audible: true });
    try {
        for (const pid of session.processes()) {
            spawnSync('taskset', ['-a', '-p', '-c', '0,1', String(pid)]);
        }
        const { page } = session;
        await session.open();
        await (await page.$('#file')).uploadFile(file);
        if (live) {
            await page.keyboard.press('F2');
            await waitFor(() => page.$eval('.strip-time', (time) => time.textContent !== ''), 60000, 'the strip shows no file');
        }
        await page.click('#play');
        await waitFor(() => page.$eval('#stop', (stop) => !stop.disabled), 30000, 'it does not play');
        const started = Date.now();
        await waitFor(() => page.$eval('#play', (play) => !play.disabled), (seconds + 30) * 1000, 'it does not end');
        const played = (Date.now() - started) / 1000;
        await sleep(300);
        recorder.kill();
        const samples = Buffer.concat(pieces);
        const count = samples.length / 4;
        const silent = (index) => Math.abs(samples.readInt16LE(index * 4)) < 4;
        // The tone's span in the recording: from its first sound to its last.
        let first = 0;
        while (first < count && silent(first)) {
            ++first;
        }
        let last = count - 1;
        while (last > first && silent(last)) {
            --last;
        }
        // Each gap's start, in seconds into the tone: gaps early on, while
        // the render goes to the worklet, point at its messages.
        const gaps = [];
        for (let index = first, run = 0; index <= last; ++index) {
            run = silent(index) ? run + 1 : 0;
            if (run === 8) {
                gaps.push((index - 7 - first) / RATE);
            }
        }
        return { gaps, played, heard: (last - first + 1) / RATE };
    } finally {
        recorder.kill();
        busy.forEach((process) => process.kill());
        await session.close();
    }
}

const song = path.join(folder, 'song.wav');
writeFileSync(song, waveFile(pcm16(music(60 * RATE, 2, RATE, 7)), 2, RATE, 16));
// A quiet tone of 441 Hz, 0.05 of full scale, on both channels.
const toneSeconds = Math.max(seconds, moves + 10);
const tone = path.join(folder, 'tone.wav');
writeFileSync(
    tone,
    waveFile(pcm16(Array.from({ length: toneSeconds * RATE * 2 }, (_, n) => 0.05 * Math.sin((2 * Math.PI * 441 * Math.floor(n / 2)) / RATE))), 2, RATE, 16),
);

for (const name of ['chromium', 'firefox']) {
    console.log(`\n${name}`);
    const session = await launch(name);
    let cost;
    try {
        await session.open();
        cost = await costs(session.page, readFileSync(song));
    } finally {
        await session.close();
    }
    console.log(`  the worklet in an offline context, 60 s of 44.1 kHz stereo, µs per quantum of ${BUDGET_US.toFixed(0)}:`);
    console.log(`    context alone                      ${fixed(cost.idle)}`);
    cost.still.forEach((value, effect) => {
        console.log(`    ${effects[effect].padEnd(12)} sliders still         ${fixed(value - cost.idle)}  (${fixed(((value - cost.idle) / BUDGET_US) * 100, 2)} % of the budget)`);
    });
    const heaviest = effects[cost.heaviest];
    console.log(`    ${heaviest.padEnd(12)} a move every quantum  ${fixed(cost.moving - cost.idle)}  (${fixed(((cost.moving - cost.idle) / BUDGET_US) * 100, 2)} % of the budget)`);

    if (moves > 0) {
        const times = await latencies(name, tone);
        const sorted = [...times].sort((a, b) => a - b);
        console.log(`  from a slider's move to the changed sound at the sound server, ${times.length} of ${moves} moves, ms:`);
        console.log(`    least ${fixed(sorted[0] ?? NaN)}  median ${fixed(median(sorted) ?? NaN)}  most ${fixed(sorted.at(-1) ?? NaN)}`);
    }
    if (seconds > 0) {
        console.log(`  ${toneSeconds} s of the tone played on two cores beside ${load} busy processes:`);
        for (const [how, live] of [['live mode', true], ['as ▶ always did', false]]) {
            const { gaps, played, heard } = await underruns(name, tone, live);
            const at = gaps.length > 0 ? ` (at ${gaps.map((time) => `${time.toFixed(1)} s`).join(', ')})` : '';
            console.log(`    ${how.padEnd(16)} ${String(gaps.length).padStart(4)} gaps${at}; ${played.toFixed(1)} s from ▶ to the end, ${heard.toFixed(1)} s of tone at the sound server`);
        }
    }
}
