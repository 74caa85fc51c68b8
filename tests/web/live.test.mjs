// Live playback in the page: its path (the worklet and the live module as
// the page embeds them) through an OfflineAudioContext in each browser,
// against kilnmoor-cli and the engine's block-wise reference; its process()
// under V8, which obtains no memory; and live mode as a user meets it in the
// dialog, in each browser.

import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';
import { after, before, describe, it } from 'node:test';
import { IDLE, LIVE_PLAYING, PLAYING, Dialog } from './dialog.mjs';
import { BROWSERS, Cli, PAGE, launch, mono8, music, sleep, stereo16, temporaryFolder, waitFor, waveFile } from './harness.mjs';
import { blockReference, formatOf, playLive, samplesOf } from './live.mjs';

const pcm16 = (values) => values.map((value) => Math.max(-32768, Math.min(32767, Math.trunc(value * 32767))));
// 16-bit stereo; 8-bit mono with chunks the reader skips and a pad byte;
// three channels, where a frame is not a whole number of channel pairs;
// 24-bit stereo, which the live stream holds as the 16 bits a render reads.
const FILES = {
    stereo16: stereo16(),
    mono8: mono8(),
    three16: waveFile(pcm16(music(6000, 3, 48000, 4)), 3, 48000, 16),
    stereo24: waveFile(pcm16(music(6000, 2, 44100, 6)).map((value, n) => value * 256 + ((n * 37) % 256)), 2, 44100, 24),
};

describe('the live worklet under V8', () => {
    it('obtains no memory in process(), in the module or in JavaScript, before and after compiling', () => {
        const folder = path.dirname(fileURLToPath(import.meta.url));
        // The compilers this Node's V8 has, to turn off.
        const options = spawnSync(process.execPath, ['--v8-options'], { encoding: 'utf8' }).stdout;
        const off = ['opt', 'sparkplug', 'maglev'].filter((compiler) => options.includes(`  --${compiler} `));
        for (const compilers of [[], off.map((compiler) => `--no-${compiler}`)]) {
            const run = spawnSync(process.execPath, ['--expose-gc', '--no-liftoff', ...compilers, 'worklet-probe.mjs', PAGE], {
                cwd: folder,
                encoding: 'utf8',
            });
            assert.equal(run.status, 0, run.stderr);
            const stretches = JSON.parse(run.stdout);
            const counted = stretches.filter((stretch) => 'js' in stretch);
            assert.equal(counted.length, 2 * 21);
            assert.deepEqual(counted.filter(({ js, module }) => js !== 0 || module !== 0), [], compilers.join(' '));
            assert.deepEqual(counted.filter(({ played }) => !(played > 0)), [], 'stretches that played nothing');
            // The stretches played what they are named after.
            for (const { name, playsRender, ended } of stretches.filter((stretch) => !('js' in stretch))) {
                assert.ok(playsRender && ended, name);
            }
        }
    });

    it('asks its host for nothing but the end of the process and word of grown memory', () => {
        const html = readFileSync(PAGE, 'utf8');
        const wasm = /<script type="text\/plain" id="kilnmoor-live-wasm">([^<]*)</.exec(html)[1].trim();
        const module = new WebAssembly.Module(Buffer.from(wasm, 'base64'));
        assert.deepEqual(
            WebAssembly.Module.imports(module).map((entry) => `${entry.module}.${entry.name}`).sort(),
            ['env.emscripten_notify_memory_growth', 'wasi_snapshot_preview1.proc_exit'],
        );
        // Its memory is its own: nothing to wait on, no lock to take.
        const { memory } = new WebAssembly.Instance(module, {
            env: { emscripten_notify_memory_growth: () => {} },
            wasi_snapshot_preview1: { proc_exit: () => {} },
        }).exports;
        assert.ok(!(memory.buffer instanceof SharedArrayBuffer));
    });
});

for (const name of BROWSERS) {
    describe(`the live path in ${name}`, () => {
        let session, page, cli, effects;

        before(async () => {
            session = await launch(name);
            page = session.page;
            await session.open();
            cli = new Cli();
            effects = cli.list().map(([, id]) => id);
        });
        after(async () => {
            await session?.close();
            cli?.close();
        });

        it('plays the command line\'s samples with the sliders set once', async () => {
            const cases = [
                ...effects.map((id) => ['stereo16', id, [37, 64, 81]]),
                ...effects.map((id) => ['mono8', id, [0, 100, 100]]),
                ['three16', 'overdrive', [70, 30, 100]],
                ['three16', 'deesser', [20, 80, 100]],
                ['three16', 'chorus', [90, 100, 0]],
                ['stereo24', 'fuzz', [60, 60, 100]],
                ['stereo24', 'wow', [80, 20, 50]],
            ];
            for (const [file, id, levels] of cases) {
                const played = await playLive(page, FILES[file], effects.indexOf(id), levels);
                assert.ok(played.equals(samplesOf(cli.render(FILES[file], id, levels))), `${file} ${id} ${levels}`);
            }
        });

        it('hears a slider from the quantum it moves at, as the engine does block by block', async () => {
            // File, effect, levels, and the moves [frame, levels].
            const cases = [
                ['stereo16', 'wow', [30, 60, 90], [[40 * 128, [80, 20, 50]]]],
                ['stereo16', 'chorus', [50, 100, 0], [[10 * 128, [90, 40, 0]], [150 * 128, [20, 100, 0]]]],
                ['mono8', 'compressor', [0, 100, 100], [[3 * 128, [100, 40, 60]]]],
                ['three16', 'monster', [20, 50, 100], [[20 * 128, [90, 10, 30]]]],
            ];
            for (const [file, id, levels, moves] of cases) {
                const effect = effects.indexOf(id);
                const expected = blockReference(FILES[file], effect, levels, moves);
                // The moves are heard: the reference is not the levels left as they were.
                assert.ok(!expected.equals(samplesOf(cli.render(FILES[file], id, levels))), `${file} ${id}`);
                assert.ok((await playLive(page, FILES[file], effect, levels, { moves })).equals(expected), `${file} ${id}`);
            }
        });

        it('plays the command line\'s samples with the new levels once their render is in the track', async () => {
            // The render comes in chunks of odd sizes, split inside samples;
            // from the quantum the sliders reach its levels on, it plays.
            // Effects whose counters or envelopes make the live sound differ
            // from the render's there, so that only the track gives it.
            const cases = [
                ['stereo16', 'wow', [30, 60, 90], [80, 20, 50], 50 * 128, 1001],
                ['mono8', 'chorus', [50, 100, 0], [90, 40, 0], 20 * 128, 333],
                ['three16', 'monster', [10, 20, 30], [90, 80, 70], 12 * 128, 4097],
            ];
            for (const [file, id, levels, moved, frame, chunk] of cases) {
                const effect = effects.indexOf(id);
                const track = { effect, levels: moved, bytes: cli.render(FILES[file], id, moved), chunk };
                const played = await playLive(page, FILES[file], effect, levels, { moves: [[frame, moved]], track });
                const { channels, bits } = formatOf(FILES[file]);
                const split = frame * channels * (bits / 8);
                const expected = Buffer.concat([
                    samplesOf(cli.render(FILES[file], id, levels)).subarray(0, split),
                    samplesOf(track.bytes).subarray(split),
                ]);
                assert.ok(!expected.equals(blockReference(FILES[file], effect, levels, [[frame, moved]])), `${file} ${id}`);
                assert.ok(played.equals(expected), `${file} ${id}`);
            }
        });

        it('plays the file under BYPASS, delayed as the effect delays it', async () => {
            for (const [file, id] of [['stereo16', 'overdrive'], ['mono8', 'deesser'], ['three16', 'lowpass']]) {
                const played = await playLive(page, FILES[file], effects.indexOf(id), [0, 100, 100], { bypass: true });
                const { output } = cli.run(FILES[file], '--effect', id, '--mix', '0');
                assert.ok(played.equals(samplesOf(output)), `${file} ${id}`);
            }
        });
    });
}

const folder = temporaryFolder('kilnmoor-web-live-');
const takes = {
    // Eight seconds of stereo music, and a file of ADPCM (format tag 2),
    // which the engine does not read.
    'take.wav': waveFile(pcm16(music(8 * 44100, 2, 44100, 5)), 2, 44100, 16),
    'deep.wav': waveFile(Array.from({ length: 16000 }, (_, n) => [0, 1000, -1000, 7][n % 4]), 1, 8000, 16, { tag: 2 }),
};
const takeFiles = {};
for (const [file, data] of Object.entries(takes)) {
    takeFiles[file] = path.join(folder, file);
    writeFileSync(takeFiles[file], data);
}
const TAKE_TIME = '0:08.00';

const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// The serious and critical violations axe-core finds on the page as it is.
async function violations(page) {
    if (!(await page.evaluate(() => 'axe' in window))) {
        await page.evaluate(AXE);
    }
    const found = await page.evaluate(async () => {
        const results = await window.axe.run(document, { resultTypes: ['violations'] });
        return results.violations.map(({ id, impact, nodes }) => ({ id, impact, nodes: nodes.map((node) => node.target.join(' ')) }));
    });
    return found.filter(({ impact }) => impact === 'serious' || impact === 'critical');
}

// "m:ss.cc / m:ss.cc" as seconds heard.
const secondsOf = (time) => {
    const [minutes, seconds] = time.split(' / ')[0].split(':');
    return Number(minutes) * 60 + Number(seconds);
};

for (const name of BROWSERS) {
    describe(`live mode in ${name}`, () => {
        let session, page, dialog, cli, texts;

        before(async () => {
            session = await launch(name);
            page = session.page;
            dialog = new Dialog(session);
            cli = new Cli();
        });
        after(async () => {
            await session?.close();
            cli?.close();
        });

        const menuEntry = () =>
            page.$eval('#menu-live', (entry) => ({ hidden: entry.hidden, checked: entry.getAttribute('aria-checked'), text: entry.textContent }));
        const clientHeight = () => page.$eval('#client', (client) => client.getBoundingClientRect().height);
        // Live mode on, a file chosen, and the strip showing it.
        async function liveWith(file) {
            await session.open();
            ({ texts } = await dialog.catalogue());
            await dialog.choose(file);
            await page.keyboard.press('F2');
            await waitFor(async () => (await dialog.strip()).time !== '', 30000, 'the strip shows no file');
        }

        it('turns on and off by F2 and the window\'s menu, and is off as the page opens', async () => {
            await session.open();
            ({ texts } = await dialog.catalogue());
            const height = await clientHeight();
            // With no file, the menu holds the version box alone; F2 works all the same.
            assert.equal((await menuEntry()).hidden, true);
            assert.equal((await dialog.strip()).hidden, true);
            await page.keyboard.press('F2');
            assert.deepEqual(await menuEntry(), { hidden: false, checked: 'true', text: 'ライブ再生(L)' });
            assert.deepEqual(await dialog.strip(), {
                hidden: false, time: '', format: texts.stripNoFile, level: '', frame: 0, playsRender: false,
            });
            assert.ok((await clientHeight()) > height);
            await page.keyboard.press('F2');
            assert.deepEqual(await menuEntry(), { hidden: true, checked: 'false', text: 'ライブ再生(L)' });
            assert.equal((await dialog.strip()).hidden, true);
            assert.equal(await clientHeight(), height);

            // With a file, from the menu: the strip shows its length and format.
            await dialog.choose(takeFiles['take.wav']);
            await page.click('#client', { button: 'right' });
            assert.equal((await menuEntry()).hidden, false);
            await dialog.click('menu-live');
            assert.equal(await page.$eval('#menu', (menu) => menu.hidden), true);
            await waitFor(async () => (await dialog.strip()).time !== '', 30000, 'the strip shows no file');
            const strip = await dialog.strip();
            assert.equal(strip.time, `0:00.00 / ${TAKE_TIME}`);
            assert.equal(strip.format, '44100 Hz・16 ビット・ステレオ');
            assert.deepEqual(await dialog.state(), IDLE);
        });

        it('plays with the sliders, the list and BYPASS free; ■ holds it and ▶ goes on', async () => {
            await liveWith(takeFiles['take.wav']);
            await dialog.click('play');
            await dialog.waitForState(LIVE_PLAYING);
            assert.equal(await dialog.focused(), 'stop');
            await waitFor(async () => secondsOf((await dialog.strip()).time) > 0.5, 20000, 'the time stands still');
            await dialog.setSliders([80, 30, 60]);
            await dialog.selectEffect('コーラス');
            await dialog.click('bypass');
            await dialog.click('bypass');
            await sleep(300);
            assert.deepEqual(await dialog.state(), LIVE_PLAYING);
            assert.equal(await dialog.message(), null);

            await dialog.click('stop');
            assert.deepEqual(await dialog.state(), IDLE);
            assert.equal(await dialog.focused(), 'play');
            await sleep(300);
            const held = secondsOf((await dialog.strip()).time);
            await sleep(500);
            assert.equal(secondsOf((await dialog.strip()).time), held);
            await dialog.click('play');
            await dialog.waitForState(LIVE_PLAYING);
            await waitFor(async () => secondsOf((await dialog.strip()).time) > held, 20000, 'it does not go on');
            assert.ok(secondsOf((await dialog.strip()).time) < held + 2, 'it went on from elsewhere');
            await dialog.click('stop');
        });

        it('goes over to the render of the settings that play, which 保存... writes', async () => {
            await liveWith(takeFiles['take.wav']);
            await dialog.selectEffect('WOW');
            await dialog.click('play');
            await dialog.waitForState(LIVE_PLAYING);
            await dialog.setSliders([80, 20, 50]);
            await waitFor(async () => (await dialog.strip()).playsRender, 30000, 'the render never plays');
            assert.match((await dialog.strip()).level, /^音量 [+-]?\d+\.\d dB$/);
            // Saved while it plays, with the same settings: the same render.
            await dialog.click('save');
            const saved = await session.downloaded('take-wow.wav');
            assert.ok(saved.equals(cli.render(takes['take.wav'], 'wow', [80, 20, 50])));
            await dialog.waitForState(LIVE_PLAYING);
            await dialog.click('stop');
        });

        it('seeks where the strip is clicked or by its keys, and plays to the end', async () => {
            await liveWith(takeFiles['take.wav']);
            const box = await page.$eval('#strip canvas', (canvas) => {
                const { left, top, width, height } = canvas.getBoundingClientRect();
                return { left, top, width, height };
            });
            await page.mouse.click(box.left + box.width / 2, box.top + box.height / 2);
            await waitFor(async () => Math.abs(secondsOf((await dialog.strip()).time) - 4) < 0.1, 10000, 'no seek to the middle');
            await page.focus('#strip');
            await page.keyboard.press('ArrowLeft');
            await waitFor(async () => Math.abs(secondsOf((await dialog.strip()).time) - 3) < 0.1, 10000, 'no second back');
            await page.keyboard.press('End');
            await dialog.click('play');
            await dialog.waitForState(IDLE);
            assert.equal(await dialog.focused(), 'play');
            assert.equal((await dialog.strip()).time, `${TAKE_TIME} / ${TAKE_TIME}`);
            // ▶ after the end plays from the start.
            await dialog.click('play');
            await dialog.waitForState(LIVE_PLAYING);
            await waitFor(async () => secondsOf((await dialog.strip()).time) < 4, 10000, 'not from the start');
            await dialog.click('stop');
        });

        it('plays through the worklet under a policy that allows its data: address, and as ▶ always did under one that does not', async () => {
            const policy = (scripts) =>
                `default-src 'none'; script-src ${scripts}; worker-src blob:; style-src 'unsafe-inline'; img-src data:`;
            const cases = [
                ["'unsafe-inline' 'wasm-unsafe-eval' data:", LIVE_PLAYING],
                ["'unsafe-inline' 'wasm-unsafe-eval'", PLAYING],
            ];
            for (const [scripts, playing] of cases) {
                const html = readFileSync(PAGE, 'utf8').replace(
                    '<head>',
                    `<head>\n<meta http-equiv="Content-Security-Policy" content="${policy(scripts)}">`,
                );
                const file = path.join(folder, 'policy.html');
                writeFileSync(file, html);
                await session.open(pathToFileURL(file).href);
                await dialog.choose(takeFiles['take.wav']);
                await page.keyboard.press('F2');
                await dialog.click('play');
                await dialog.waitForState(playing);
                assert.equal(await dialog.message(), null, scripts);
                await dialog.click('stop');
            }
        });

        it('has no serious or critical violation of access in live mode, idle or playing', async () => {
            await liveWith(takeFiles['take.wav']);
            const seen = { idle: await violations(page) };
            await dialog.click('play');
            await dialog.waitForState(LIVE_PLAYING);
            seen.playing = await violations(page);
            await dialog.click('stop');
            await page.click('#client', { button: 'right' });
            seen['menu open'] = await violations(page);
            assert.deepEqual(seen, { idle: [], playing: [], 'menu open': [] });
        });

        it('plays at the sound server what the command line writes, with the new levels once the render has come', async () => {
            // A sink of floats of its own, so that the sound server keeps the
            // browser's samples as they are, recorded at its monitor.
            const sink = `kilnmoor_live_${name}`;
            const module = spawnSync('pactl', ['load-module', 'module-null-sink', `sink_name=${sink}`, 'format=float32le', 'rate=44100', 'channels=2'], { encoding: 'utf8' });
            assert.equal(module.status, 0, module.stderr);
            const recorder = spawn('parec', [`--device=${sink}.monitor`, '--format=float32le', '--rate=44100', '--channels=2', '--raw']);
            const pieces = [];
            recorder.stdout.on('data', (piece) => pieces.push(piece));
            const audible = await launch(name, { audible: true, env: { ...process.env, PULSE_SINK: sink } });
            try {
                const heard = new Dialog(audible);
                await audible.open();
                await heard.choose(takeFiles['take.wav']);
                await audible.page.keyboard.press('F2');
                await waitFor(async () => (await heard.strip()).time !== '', 30000, 'the strip shows no file');
                await heard.selectEffect('WOW');
                await heard.click('play');
                // Once the sound flows, the sliders move.
                await waitFor(async () => secondsOf((await heard.strip()).time) > 1, 30000, 'the time stands still');
                await heard.setSliders([80, 20, 50]);
                await waitFor(async () => (await heard.strip()).playsRender, 30000, 'the render never plays');
                await heard.waitForState(IDLE);
                await sleep(500);
            } finally {
                await audible.close();
                recorder.kill();
                spawnSync('pactl', ['unload-module', module.stdout.trim()]);
            }
            const recorded = Buffer.concat(pieces);
            const floats = new Float32Array(recorded.buffer, recorded.byteOffset, Math.floor(recorded.length / 4));
            const played = Int16Array.from(floats, (value) => value * 32768);
            assert.ok(floats.every((value, index) => value * 32768 === played[index]), 'samples that are not 16-bit ones');
            const samples = (wav) => {
                const data = samplesOf(wav);
                return new Int16Array(data.buffer, data.byteOffset, data.length / 2);
            };
            const before = samples(cli.render(takes['take.wav'], 'wow', [0, 100, 100]));
            const after = samples(cli.render(takes['take.wav'], 'wow', [80, 20, 50]));
            // Where the file's frame 0 is in the recording, by the render's
            // last second, which must be there whole.
            const last = after.subarray(after.length - 2 * 44100);
            const start = played.findIndex((_, at) => last.every((value, index) => played[at + index] === value)) - (after.length - last.length);
            assert.ok(start > -after.length, 'the render\'s last second is not at the sound server');
            const at = (index) => played[start + index];
            // Before the move (under a second of the file in), the old levels.
            const moved = 44100 * 2;
            const from = Math.max(0, -start) + 2 * 1000;
            assert.ok(before.subarray(from, moved).every((value, index) => at(from + index) === value), 'not the old levels before the move');
            // From some point after it on, the new levels' render, to the end.
            let switched = after.length;
            while (switched > 0 && at(switched - 1) === after[switched - 1]) {
                --switched;
            }
            assert.ok(switched < after.length - 5 * 44100 * 2, `the render plays from frame ${switched / 2} on only`);
        });

        it('plays as ▶ always did a file the live stream does not take', async () => {
            await liveWith(takeFiles['take.wav']);
            await dialog.choose(takeFiles['deep.wav']);
            await dialog.click('play');
            const { text } = await dialog.waitForMessage();
            assert.equal(text, (await dialog.catalogue()).errors['1004']);
            await dialog.closeMessage();
            assert.deepEqual(await dialog.state(), IDLE);
            assert.equal((await dialog.strip()).format, texts.stripNoFile);
        });
    });
}
