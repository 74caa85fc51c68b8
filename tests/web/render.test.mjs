// Kilnmoor.render and Kilnmoor.effects against kilnmoor-cli, in each
// browser: the same catalogue, the same bytes, the same failures.

import assert from 'node:assert/strict';
import { closeSync, openSync, rmSync, statSync, writeSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
    BROWSERS,
    Cli,
    chunk,
    fileHash,
    launch,
    mono8,
    music,
    pcm8,
    riff,
    sha256,
    stereo16,
    temporaryFolder,
    waveFile,
    wordHash,
} from './harness.mjs';

// Base64 in, SHA-256 of every render (or its rejection) out: the files stay
// in the page.
async function renderAll(page, sources, jobs) {
    const encoded = Object.fromEntries(Object.entries(sources).map(([name, data]) => [name, data.toString('base64')]));
    return page.evaluate(
        async (texts, list) => {
            const bytes = Object.fromEntries(
                Object.entries(texts).map(([name, text]) => [name, Uint8Array.from(atob(text), (c) => c.charCodeAt(0))]),
            );
            const hex = async (data) =>
                Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', data)), (b) =>
                    b.toString(16).padStart(2, '0'),
                ).join('');
            const out = {};
            for (const [key, source, effect, levels] of list) {
                try {
                    out[key] = await hex(await Kilnmoor.render(bytes[source], effect, levels));
                } catch (error) {
                    out[key] = error instanceof Error ? error.name : error;
                }
            }
            return out;
        },
        encoded,
        jobs,
    );
}

// An 8-bit mono file of dataBytes of samples, without the pad byte an odd
// size asks for: sparse, but for a second of music every 256 MiB and at its
// end, so that a piece of it out of place shows.
function largeWave(file, dataBytes) {
    const header = waveFile([], 1, 44100, 8);
    header.writeUInt32LE(36 + dataBytes + (dataBytes % 2), 4);
    header.writeUInt32LE(dataBytes, 40);
    const tune = Buffer.from(pcm8(music(44100, 1, 44100, 4)));
    const fd = openSync(file, 'w');
    try {
        writeSync(fd, header, 0, header.length, 0);
        for (let at = 0; at < dataBytes; at += 256 * 1024 * 1024) {
            writeSync(fd, tune, 0, Math.min(tune.length, dataBytes - at), header.length + at);
        }
        writeSync(fd, tune, 0, tune.length, header.length + dataBytes - tune.length);
    } finally {
        closeSync(fd);
    }
}

const SETTINGS = [
    [0, 100, 100],
    [100, 0, 0],
    [37, 64, 81],
];

for (const name of BROWSERS) {
    describe(`Kilnmoor.render in ${name}`, () => {
        let session, page, cli;
        const sources = { stereo16: stereo16(), mono8: mono8() };

        before(async () => {
            session = await launch(name);
            page = session.page;
            await session.open();
            cli = new Cli();
        });
        after(async () => {
            await session?.close();
            cli?.close();
        });

        it('lists the command line\'s catalogue', async () => {
            const effects = await page.evaluate(() => Kilnmoor.effects());
            const listed = cli.list();
            assert.deepEqual(
                effects.map((effect, position) => [String(position), effect.id, effect.name]),
                listed.map((row) => row.slice(0, 3)),
            );
            for (const effect of effects) {
                assert.equal(effect.labels.length, 3);
                assert.equal(effect.reads.length, 3);
            }
            const byId = Object.fromEntries(effects.map((effect) => [effect.id, effect]));
            assert.deepEqual(byId.lowpass.labels, ['カットオフ', '', '']);
            assert.deepEqual(byId.lowpass.reads, [false, false, false]);
            assert.deepEqual(byId.monster.labels, ['モジュレーション', 'ベースピッチ', '']);
            assert.deepEqual(byId.monster.reads, [true, true, true]);
            // A copy: what a script does to it does not reach the page.
            assert.equal(
                await page.evaluate(() => {
                    Kilnmoor.effects()[0].labels[0] = 'x';
                    return Kilnmoor.effects()[0].labels[0];
                }),
                'ドライブ',
            );
        });

        it('gives the command line\'s bytes for every effect', async () => {
            const jobs = [];
            const expected = {};
            for (const [source, data] of Object.entries(sources)) {
                for (const [, effect] of cli.list()) {
                    for (const levels of SETTINGS) {
                        const key = `${source} ${effect} ${levels}`;
                        jobs.push([key, source, effect, levels]);
                        expected[key] = sha256(cli.render(data, effect, levels));
                    }
                }
            }
            assert.deepEqual(await renderAll(page, sources, jobs), expected);
        });

        it('gives the command line\'s chorus at every depth', async () => {
            // The chorus's delay table comes from sin(), whose last bit
            // differs between glibc and Emscripten's libm for some arguments;
            // the table is sized by the depth slider, so every level makes
            // another one. At the top speed the oscillators pass over every
            // entry of the table within this file.
            const jobs = [];
            const expected = {};
            for (let level = 0; level <= 100; ++level) {
                jobs.push([String(level), 'stereo16', 'chorus', [level, 100, 0]]);
                expected[level] = sha256(cli.render(sources.stereo16, 'chorus', [level, 100, 0]));
            }
            assert.deepEqual(await renderAll(page, { stereo16: sources.stereo16 }, jobs), expected);
        });

        it('takes the effect by id or position and the source in every form', async () => {
            const expected = sha256(cli.render(sources.mono8, 'wow', [null, null, null]));
            const hashes = await page.evaluate(async (text) => {
                const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
                const hex = async (data) =>
                    Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', data)), (b) =>
                        b.toString(16).padStart(2, '0'),
                    ).join('');
                const forms = {
                    ArrayBuffer: () => bytes.buffer.slice(0),
                    'Uint8Array at an offset': () => {
                        const all = new Uint8Array(bytes.length + 3);
                        all.set(bytes, 3);
                        return all.subarray(3);
                    },
                    DataView: () => new DataView(bytes.buffer),
                    Blob: () => new Blob([bytes]),
                };
                const out = {};
                for (const [name, make] of Object.entries(forms)) {
                    for (const effect of ['wow', 'WoW', 7]) {
                        const source = make();
                        out[`${name} ${effect}`] = await hex(await Kilnmoor.render(source, effect));
                        // The caller's bytes stay theirs.
                        if ((source.byteLength ?? source.size) !== bytes.length) {
                            throw new Error(`${name}: the source was taken`);
                        }
                    }
                }
                return out;
            }, sources.mono8.toString('base64'));
            const names = ['ArrayBuffer', 'Uint8Array at an offset', 'DataView', 'Blob'];
            assert.deepEqual(
                hashes,
                Object.fromEntries(names.flatMap((form) => ['wow', 'WoW', 7].map((effect) => [`${form} ${effect}`, expected]))),
            );
        });

        it('writes files longer, as long as and shorter than their sources', async () => {
            // The worker writes the file over the source's own bytes as it
            // reads them: the file must come out whole however its length
            // compares with the source's.
            const plain = waveFile(pcm8(music(4001, 1, 8000, 3)), 1, 8000, 8);
            const cases = {
                // odd data at the end of the file without its pad byte: one byte longer
                unpadded: plain.subarray(0, plain.length - 1),
                'same length': stereo16(3000),
                // chunks the file does not keep, and bytes after the RIFF file
                shorter: Buffer.concat([sources.mono8, Buffer.alloc(100)]),
            };
            const jobs = [];
            const expected = {};
            for (const [caseName, data] of Object.entries(cases)) {
                for (const effect of ['wavefold', 'chorus']) {
                    jobs.push([`${caseName} ${effect}`, caseName, effect, [37, 64, 81]]);
                    expected[`${caseName} ${effect}`] = sha256(cli.render(data, effect, [37, 64, 81]));
                }
            }
            assert.equal(cli.render(cases.unpadded, 'wavefold', [37, 64, 81]).length, plain.length);
            assert.deepEqual(await renderAll(page, cases, jobs), expected);
        });

        it('fails as the command line does', async () => {
            const stereo = sources.stereo16;
            const fmt = chunk('fmt ', Buffer.from('01000100401f0000803e000002001000', 'hex'));
            const dataHeader = Buffer.from('data\xf0\xff\xff\xff', 'latin1');
            const bad = {
                empty: Buffer.alloc(0),
                short: Buffer.from('RIFF'),
                text: Buffer.from('これは音のファイルではありません。\n'.repeat(4)),
                'not WAVE': Buffer.concat([Buffer.from('RIFF\x24\0\0\0AVI ', 'latin1'), stereo.subarray(12, 44)]),
                'no format': riff([chunk('data', Buffer.alloc(2))]),
                'short format': riff([chunk('fmt ', Buffer.from([1, 0, 1, 0]))]),
                '24-bit': waveFile([0, 1, -1, 7], 1, 8000, 24),
                compressed: waveFile([0, 1, -1, 7], 1, 8000, 16, { tag: 2 }),
                'no data': riff([fmt]),
                '4 GiB of data': Buffer.concat([Buffer.from('RIFF\x24\0\0\0WAVE', 'latin1'), fmt, dataHeader]),
                'data cut short': stereo.subarray(0, stereo.length / 2),
            };
            const expected = {};
            for (const [caseName, data] of Object.entries(bad)) {
                const { id, text, reason } = cli.error(data);
                // The page names bytes it is given "memory".
                expected[caseName] = { id, text, detail: `memory: ${reason}` };
            }
            const jobs = Object.keys(bad).map((caseName) => [caseName, caseName, 'overdrive', []]);
            assert.deepEqual(await renderAll(page, bad, jobs), expected);
            assert.equal(expected.text.id, 1002);
            assert.equal(expected['4 GiB of data'].id, 1007);
        });

        // The limit of 2 GiB at once is Chromium's; Firefox goes through the
        // same pieces, which the other tests here cover.
        it('renders a chosen file of 2 GiB and more', { skip: name !== 'chromium' }, async () => {
            const folder = temporaryFolder('kilnmoor-web-large-');
            try {
                const file = path.join(folder, 'large.wav');
                largeWave(file, 2 ** 31 + 1001);
                const rendered = cli.renderFile(file, 'wavefold', [37, 64, 81]);
                const expected = { length: statSync(rendered).size, hash: fileHash(rendered) };
                rmSync(rendered);
                await (await page.$('#file')).uploadFile(file);
                await page.evaluate(`window.wordHash = ${wordHash}`);
                const got = await page.evaluate(async () => {
                    const bytes = await Kilnmoor.render(document.getElementById('file').files[0], 'wavefold', [37, 64, 81]);
                    return { length: bytes.length, hash: window.wordHash(bytes) };
                });
                assert.deepEqual(got, expected);
            } finally {
                rmSync(folder, { recursive: true, force: true });
            }
        });

        it('throws on arguments that are not an effect and levels', async () => {
            const cases = [
                ['no such effect', 'reverb', [], 'RangeError'],
                ['position past the list', 15, [], 'RangeError'],
                ['level above the top', 'wow', [101], 'RangeError'],
                ['level between steps', 'wow', [50.5], 'RangeError'],
                ['four levels', 'wow', [1, 2, 3, 4], 'TypeError'],
                ['levels not an array', 'wow', '80', 'TypeError'],
            ];
            const jobs = cases.map(([caseName, effect, levels]) => [caseName, 'mono8', effect, levels]);
            assert.deepEqual(
                await renderAll(page, { mono8: sources.mono8 }, jobs),
                Object.fromEntries(cases.map(([caseName, , , error]) => [caseName, error])),
            );
            assert.equal(
                await page.evaluate(() => Kilnmoor.render('RIFF', 'wow').then(() => 'rendered', (error) => error.name)),
                'TypeError',
            );
        });
    });
}
