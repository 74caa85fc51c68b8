// The files musicians bring, in each browser: WAV files of 24 and 32 bits,
// float samples and the extensible format as ffmpeg and sox write them, read
// by the engine to the command line's bytes and told of when chosen; and MP3
// and FLAC files, which the browser decodes at their own rate for the engine
// to narrow, told of as decoded by this browser.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';
import { IDLE, PLAYING, PLAYING_NEW_FILE, Dialog } from './dialog.mjs';
import { BROWSERS, Cli, chunk, launch, riff, sha256, silence, sleep, temporaryFolder } from './harness.mjs';

const folder = temporaryFolder('kilnmoor-web-formats-');
const FFMPEG = ['-nostdin', '-loglevel', 'error', '-y'];
const TONES =
    'aevalsrc=0.6*sin(2*PI*440*t)*sin(2*PI*3*t)+0.3*sin(2*PI*2001*t)|0.7*sin(2*PI*330*t)+0.25*sin(2*PI*4999*t+1)' +
    ':s=44100:d=0.6';

function make(command, ...args) {
    const done = spawnSync(command, args, { cwd: folder, encoding: 'utf8' });
    assert.equal(done.status, 0, `${command} ${args.join(' ')}: ${done.stderr}`);
}

// The chunks of a RIFF file, [id, body] in order.
function chunksOf(file) {
    const out = [];
    for (let at = 12; at + 8 <= file.length; ) {
        const size = file.readUInt32LE(at + 4);
        out.push([file.toString('latin1', at, at + 4), file.subarray(at + 8, at + 8 + size)]);
        at += 8 + size + (size & 1);
    }
    return out;
}

// A Broadcast WAV file as recorders write it: "bext" and a long "iXML"
// before "fmt ", which lies past the first 4 KiB.
function broadcastWave(file) {
    const xml = `<BWFXML>${'<TRACK><NAME>boom</NAME></TRACK>'.repeat(200)}</BWFXML>`;
    const rest = chunksOf(file).map(([id, body]) => chunk(id, body));
    return riff([chunk('bext', Buffer.alloc(602)), chunk('iXML', Buffer.from(xml)), ...rest]);
}

const read = (name) => readFileSync(path.join(folder, name));

// The WAV files, what the note names of each, and an effect to save with.
const WAVES = [
    ['sox24.wav', '24-bit integer in the extensible format', 'chorus', [70, 100, 100]],
    ['float.wav', '32-bit float', 'wow', [80, 20, 50]],
    ['loud.wav', '32-bit float in the extensible format', 'lofi', [0, 30, 100]],
    ['six96.wav', '24-bit integer in the extensible format', 'monster', [40, 100, 100]],
    ['ext16.wav', '16-bit integer in the extensible format', 'fuzz', [60, 60, 100]],
    ['bwf.wav', '24-bit integer', 'overdrive', [50, 100, 100]],
];

before(() => {
    make('ffmpeg', ...FFMPEG, '-f', 'lavfi', '-i', TONES, '-c:a', 'pcm_f32le', 'tones.wav');
    make('sox', 'tones.wav', '-b', '24', 'sox24.wav');
    make('sox', 'tones.wav', '-e', 'float', '-b', '32', 'float.wav');
    make('ffmpeg', ...FFMPEG, '-f', 'lavfi', '-i', 'aevalsrc=2.5*sin(2*PI*440*t)|1.3*sin(2*PI*97*t):s=48000:d=0.5',
        '-c:a', 'pcm_f32le', 'loud.wav');
    make('ffmpeg', ...FFMPEG, '-i', 'tones.wav', '-ar', '96000', '-af', 'pan=5.1|c0=c0|c1=c1|c2=0.5*c0|c3=c1|c4=c0|c5=0.3*c1',
        '-c:a', 'pcm_s24le', 'six96.wav');
    make('ffmpeg', ...FFMPEG, '-i', 'tones.wav', '-ac', '6', '-c:a', 'pcm_s16le', 'ext16.wav');
    make('sox', 'tones.wav', '-b', '24', '-r', '48000', 'bwf0.wav');
    // sox writes 24 bits in the extensible format; a recorder, format tag 1.
    const plain = chunksOf(read('bwf0.wav')).map(([id, body]) =>
        id === 'fmt ' ? ['fmt ', Buffer.concat([Buffer.from([1, 0]), body.subarray(2, 16)])] : [id, body],
    );
    writeFileSync(path.join(folder, 'bwf.wav'), broadcastWave(riff(plain.map(([id, body]) => chunk(id, body)))));
    make('sox', 'tones.wav', '-b', '16', 'tones16.wav');
    make('ffmpeg', ...FFMPEG, '-i', 'tones16.wav', 'tones.flac');
    // A rate other than any audio context's own, where resampling would show.
    make('ffmpeg', ...FFMPEG, '-i', 'tones16.wav', '-ar', '96000', 'tones96.flac');
    make('ffmpeg', ...FFMPEG, '-i', 'tones16.wav', '-ar', '96000', '-c:a', 'pcm_s16le', 'tones96.wav');
    make('ffmpeg', ...FFMPEG, '-i', 'tones16.wav', '-ar', '22050', '-ac', '1', 'voice.mp3');
    writeFileSync(path.join(folder, 'long.wav'), silence(30));
});

after(() => rmSync(folder, { recursive: true, force: true }));

for (const name of BROWSERS) {
    describe(`files of every kind in ${name}`, () => {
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
        beforeEach(async () => {
            session.clearDownloads();
            await session.open();
            ({ texts } = await dialog.catalogue());
        });

        it('renders the WAV files the command line reads to its bytes', async () => {
            const sources = Object.fromEntries(WAVES.map(([file]) => [file, read(file).toString('base64')]));
            const rendered = await page.evaluate(
                async (list, settings) => {
                    const out = {};
                    for (const [file, bytes] of Object.entries(list)) {
                        const [effect, levels] = settings[file];
                        const wav = await Kilnmoor.render(Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0)), effect, levels);
                        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', wav));
                        out[file] = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
                    }
                    return out;
                },
                sources,
                Object.fromEntries(WAVES.map(([file, , effect, levels]) => [file, [effect, levels]])),
            );
            for (const [file, , effect, levels] of WAVES) {
                assert.equal(rendered[file], sha256(cli.render(read(file), effect, levels)), file);
            }
        });

        it('tells what a WAV file is written as when it is chosen, and saves the command line\'s bytes', async () => {
            for (const [file, samples, effect, levels] of WAVES) {
                await session.open();
                await dialog.choose(path.join(folder, file));
                const { text, detail } = await dialog.waitForMessage();
                assert.equal(text, texts.formatConverted, file);
                assert.equal(detail, `${file}: ${samples}, written as 16-bit PCM (format tag 1)`);
                await dialog.closeMessage();
                await page.$eval('#effect', (list, id) => {
                    list.selectedIndex = Kilnmoor.effects().findIndex((entry) => entry.id === id);
                    list.dispatchEvent(new Event('change'));
                }, effect);
                await dialog.setSliders(levels);
                await dialog.click('save');
                const saved = await session.downloaded(`${path.parse(file).name}-${effect}.wav`);
                assert.ok(saved.equals(cli.render(read(file), effect, levels)), file);
                await dialog.waitForState(IDLE);
                assert.equal(await dialog.message(), null, file);
            }
        });

        it('plays a wide WAV file as it is with BYPASS', async () => {
            await dialog.choose(path.join(folder, 'six96.wav'));
            await dialog.waitForMessage();
            await dialog.closeMessage();
            await dialog.click('bypass');
            await dialog.click('play');
            await dialog.waitForState(PLAYING);
            assert.equal(await dialog.message(), null);
            await dialog.click('stop');
            await dialog.waitForState(IDLE);
        });

        it('decodes FLAC and MP3 at their own rate, and a FLAC file saves its WAV file\'s bytes', async () => {
            const cases = [
                ['tones.flac', 'tones16.wav', 'FLAC', 44100, 2],
                ['tones96.flac', 'tones96.wav', 'FLAC', 96000, 2],
                ['voice.mp3', null, 'MP3', 22050, 1],
            ];
            for (const [file, wave, format, rate, channels] of cases) {
                await session.open();
                await dialog.choose(path.join(folder, file));
                const { text, detail } = await dialog.waitForMessage();
                assert.equal(text, texts.decodedByBrowser, file);
                assert.equal(
                    detail,
                    `${file}: decoded by this browser (${format}), ${rate} Hz, ${channels} ` +
                        `${channels === 1 ? 'channel' : 'channels'}, written as 16-bit PCM (format tag 1)`,
                );
                await dialog.closeMessage();
                await dialog.waitForState(IDLE);
                await dialog.setSliders([30, 70, 100]);
                await dialog.click('save');
                const saved = await session.downloaded(`${path.parse(file).name}-overdrive.wav`);
                if (wave !== null) {
                    assert.ok(saved.equals(cli.render(read(wave), 'overdrive', [30, 70, 100])), file);
                } else {
                    // A lossy decoder's samples are the browser's own: the
                    // file's rate and channels, 16-bit PCM, its length.
                    assert.equal(saved.readUInt16LE(20), 1);
                    assert.equal(saved.readUInt16LE(22), channels);
                    assert.equal(saved.readUInt32LE(24), rate);
                    assert.equal(saved.readUInt16LE(34), 16);
                    const seconds = saved.readUInt32LE(40) / 2 / channels / rate;
                    assert.ok(Math.abs(seconds - 0.6) < 0.1, `${seconds} s`);
                }
                await dialog.waitForState(IDLE);
            }
            // ▶ plays what was decoded, with the effect or without.
            for (const bypass of [false, true]) {
                if (bypass) {
                    await dialog.click('bypass');
                }
                await dialog.click('play');
                await dialog.waitForState(PLAYING);
                await dialog.click('stop');
                await dialog.waitForState(IDLE);
            }
            assert.equal(await dialog.message(), null);
        });

        it('decodes a file dropped during a preview, which plays on, and saves it', async () => {
            await dialog.choose(path.join(folder, 'long.wav'));
            await dialog.click('play');
            await dialog.waitForState(PLAYING);
            await dialog.drop([['tones.flac', read('tones.flac')]]);
            const { text } = await dialog.waitForMessage();
            assert.equal(text, texts.decodedByBrowser);
            await dialog.closeMessage();
            await dialog.waitForState(PLAYING_NEW_FILE);
            await dialog.click('save');
            const saved = await session.downloaded('tones-overdrive.wav');
            assert.ok(saved.equals(cli.render(read('tones16.wav'), 'overdrive', [0, 100, 100])));
            // The preview goes on past all it had taken in before.
            await sleep(5000);
            assert.deepEqual(await dialog.state(), PLAYING_NEW_FILE);
            await dialog.click('stop');
        });
    });
}
