// Live playback in the page: its path (the worklet and the live module as
// the page embeds them) through an OfflineAudioContext in each browser,
// against kilnmoor-cli and the engine's block-wise reference; its process()
// under V8, which obtains no memory; and live mode as a user meets it in the
// dialog, in each browser.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { IDLE, Dialog } from './dialog.mjs';
import { BROWSERS, Cli, PAGE, launch, mono8, music, sleep, stereo16, temporaryFolder, waitFor, waveFile } from './harness.mjs';
import { blockReference, formatOf, playLive, samplesOf } from './live.mjs';

const pcm16 = (values) => values.map((value) => Math.max(-32768, Math.min(32767, Math.trunc(value * 32767))));
// 16-bit stereo; 8-bit mono with chunks the reader skips and a pad byte;
// three channels, where a frame is not a whole number of channel pairs.
const FILES = {
    stereo16: stereo16(),
    mono8: mono8(),
    three16: waveFile(pcm16(music(6000, 3, 48000, 4)), 3, 48000, 16),
};

describe('the live worklet under V8', () => {
    it('obtains no memory in process(), in the module or in JavaScript, before and after compiling', () => {
        const folder = path.dirname(fileURLToPath(import.meta.url));
        for (const compilers of [[], ['--no-opt', '--no-sparkplug', '--no-maglev']]) {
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
