// The page as a user meets it, in each browser: choosing and dropping files,
// the effect list, the sliders, 保存..., ▶ and ■, BYPASS, messages and the
// version box, with the control states of the desktop program.

import assert from 'node:assert/strict';
import { readFileSync, rmSync, unlinkSync, utimesSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, beforeEach, describe, it } from 'node:test';
import { IDLE, PLAYING, PLAYING_NEW_FILE, START, Dialog } from './dialog.mjs';
import {
    BROWSERS,
    Cli,
    PAGE,
    launch,
    mono8,
    pipeSaved,
    silence,
    sleep,
    soundServer,
    stereo16,
    temporaryFolder,
    waitFor,
    waveFile,
} from './harness.mjs';

const SHORT_SECONDS = 26000 / 44100;

const folder = temporaryFolder('kilnmoor-web-files-');
const contents = {
    'take2.wav': stereo16(),
    'voice.wav': mono8(),
    'long.wav': silence(30),
    'deep.wav': waveFile(Array.from({ length: 16000 }, (_, n) => [0, 1000, -1000, 7][n % 4]), 1, 8000, 24),
    'notes.txt': Buffer.from('これは音のファイルではありません。\n'.repeat(4)),
    // Saved from pipes: the data runs to the end of the file.
    'piped.wav': pipeSaved(stereo16(), 0xffffffff),
    'sox-piped.wav': pipeSaved(stereo16(), 0x7ffff000),
    // Cut inside its samples, and one with no channels.
    'cut.wav': stereo16().subarray(0, 20000),
    'no-channels.wav': waveFile([1, 2, 3, 4], 0, 8000, 16),
    'zero-rate.wav': waveFile(Array.from({ length: 8000 }, (_, n) => (n % 50) * 100), 1, 0, 16),
};
const files = {};
for (const [name, data] of Object.entries(contents)) {
    files[name] = path.join(folder, name);
    writeFileSync(files[name], data);
}

// The page under a Content-Security-Policy that allows nothing it does not
// need: no network, no eval; WebAssembly only where wasm is true.
function pageUnderPolicy(wasm) {
    const policy = [
        "default-src 'none'",
        `script-src 'unsafe-inline'${wasm ? " 'wasm-unsafe-eval'" : ''}`,
        'worker-src blob:',
        "style-src 'unsafe-inline'",
        'img-src data:',
    ].join('; ');
    const html = readFileSync(PAGE, 'utf8').replace(
        '<head>',
        `<head>\n<meta http-equiv="Content-Security-Policy" content="${policy}">`,
    );
    return pathToFileURL(fileCopy(`policy-${wasm}.html`, html)).href;
}

function fileCopy(name, data) {
    const file = path.join(folder, name);
    writeFileSync(file, data);
    return file;
}

for (const name of BROWSERS) {
    describe(`the page in ${name}`, () => {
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

        it('starts with no file and the first effect, and a file makes it ready', async () => {
            assert.deepEqual(await dialog.state(), START);
            const effects = await page.evaluate(() => Kilnmoor.effects());
            assert.deepEqual(
                await page.$$eval('#effect option', (options) => options.map((option) => option.text)),
                effects.map((effect) => effect.name),
            );
            assert.equal(await page.$eval('#effect', (list) => list.selectedOptions[0].text), 'OverDrive');
            assert.deepEqual(
                await page.$$eval('output.label', (labels) => labels.map((label) => label.value)),
                ['ドライブ', 'トーン', ''],
            );
            assert.deepEqual(
                await page.$$eval('input[type=range]', (sliders) => sliders.map((slider) => slider.value)),
                ['0', '100', '100'],
            );
            await dialog.choose(files['take2.wav']);
            assert.deepEqual(await dialog.state(), IDLE);
            assert.equal(await page.$eval('#path', (path) => path.value), 'take2.wav');
            assert.equal(await dialog.focused(), 'play');
        });

        it('shows each slider\'s level and help as its tooltip, and labels follow the effect', async () => {
            const { effects, texts: { levelHelpSeparator } } = await dialog.catalogue();
            const tips = () => page.$$eval('input[type=range]', (sliders) => sliders.map((slider) => slider.title));
            assert.deepEqual(await tips(), [
                `0${levelHelpSeparator}${effects[0].help[0]}`,
                `100${levelHelpSeparator}${effects[0].help[1]}`,
                '100',
            ]);
            await dialog.choose(files['take2.wav']);
            await dialog.setSliders([30, 40, 50]);
            for (const effect of [...effects].reverse()) {
                await dialog.selectEffect(effect.name);
                assert.deepEqual(
                    await page.$$eval('output.label', (labels) => labels.map((label) => label.value)),
                    effect.labels,
                    effect.id,
                );
                assert.deepEqual(
                    await tips(),
                    [30, 40, 50].map((level, index) =>
                        effect.help[index] ? `${level}${levelHelpSeparator}${effect.help[index]}` : String(level),
                    ),
                    effect.id,
                );
            }
            assert.deepEqual(
                await page.$$eval('input[type=range]', (sliders) => sliders.map((slider) => slider.value)),
                ['30', '40', '50'],
            );
            // The arrow keys move a slider, and its tooltip with it.
            await page.focus('#p1');
            await page.keyboard.press('ArrowUp');
            assert.match((await tips())[0], /^31/);
        });

        it('saves the command line\'s bytes', async () => {
            const cases = [
                ['take2.wav', 'WOW', 'wow', [80, 20, 50], false],
                // BYPASS plays the source; saving renders all the same.
                ['voice.wav', '怪獣ボイス', 'monster', [10, 90, 30], true],
                ['piped.wav', 'WOW', 'wow', [80, 20, 50], false],
                ['sox-piped.wav', 'ローファイ', 'lofi', [60, 30, 100], false],
            ];
            for (const [file, effectName, effectId, levels, bypass] of cases) {
                await session.open();
                await dialog.choose(files[file]);
                await dialog.selectEffect(effectName);
                await dialog.setSliders(levels);
                if (bypass) {
                    await dialog.click('bypass');
                }
                await dialog.click('save');
                const saved = await session.downloaded(`${path.parse(file).name}-${effectId}.wav`);
                assert.ok(saved.equals(cli.render(contents[file], effectId, levels)), file);
                await dialog.waitForState(IDLE);
                assert.equal(await dialog.message(), null);
            }
        });

        it('plays to the end and returns to idle', async () => {
            // Files saved from pipes play to their end too, rendered or not.
            const cases = [
                ['take2.wav', false],
                ['piped.wav', false],
                ['sox-piped.wav', true],
            ];
            for (const [file, bypass] of cases) {
                await session.open();
                await dialog.choose(files[file]);
                if (bypass) {
                    await dialog.click('bypass');
                }
                await dialog.click('play');
                await dialog.waitForState(PLAYING);
                const started = Date.now();
                assert.equal(await dialog.focused(), 'stop');
                await dialog.waitForState(IDLE);
                // It played the file, rather than failing at once.
                assert.ok(Date.now() - started > SHORT_SECONDS * 800, `${file} ${bypass}`);
                assert.equal(await dialog.focused(), 'play');
                assert.equal(await dialog.message(), null);
            }
        });

        it('stops early on ■, for good', async () => {
            await dialog.choose(files['long.wav']);
            await dialog.click('play');
            await dialog.waitForState(PLAYING);
            await dialog.click('stop');
            assert.deepEqual(await dialog.state(), IDLE);
            assert.equal(await dialog.focused(), 'play');
            // The stopped playback's end does not come back later as a notice.
            await dialog.click('play');
            await dialog.waitForState(PLAYING);
            await sleep(1000);
            assert.deepEqual(await dialog.state(), PLAYING);
        });

        it('plays the last render again when nothing has changed', async () => {
            // The file leaves the disk after the first ▶: only a render kept
            // from it can play again, and only a new render can fail.
            const file = fileCopy('again.wav', contents['long.wav']);
            await dialog.choose(file);
            await dialog.click('play');
            await dialog.waitForState(PLAYING);
            await dialog.click('stop');
            unlinkSync(file);
            await dialog.click('play');
            await dialog.waitForState(PLAYING);
            assert.equal(await dialog.message(), null);
            await dialog.click('stop');
            // Another level is another render: the file is gone.
            await dialog.setSliders([1]);
            await dialog.click('play');
            const { text } = await dialog.waitForMessage();
            assert.equal(text, (await dialog.catalogue()).errors['1000']);
            await dialog.closeMessage();
            assert.deepEqual(await dialog.state(), IDLE);
        });

        it('tells why a file cannot be rendered or played', async () => {
            const { errors } = await dialog.catalogue();
            // File, button, BYPASS, the message.
            const cases = [
                ['notes.txt', 'save', false, errors['1002']],
                ['notes.txt', 'play', false, errors['1002']],
                ['deep.wav', 'save', false, errors['1004']],
                ['deep.wav', 'play', false, errors['1004']],
                // Neither the engine nor the browser can play it.
                ['notes.txt', 'play', true, texts.cannotPlay],
                // Rendered, but no time passes in it.
                ['zero-rate.wav', 'play', false, texts.cannotPlay],
                ['zero-rate.wav', 'play', true, texts.cannotPlay],
            ];
            for (const [file, button, bypass, expected] of cases) {
                await session.open();
                await dialog.choose(files[file]);
                if (bypass) {
                    await dialog.click('bypass');
                }
                await dialog.click(button);
                const { text, detail } = await dialog.waitForMessage();
                assert.equal(text, expected, `${file} ${button} ${bypass}`);
                assert.ok(detail.startsWith(`${file}: `), detail);
                await dialog.closeMessage();
                assert.deepEqual(await dialog.state(), IDLE);
            }
            assert.deepEqual(session.downloadsList(), []);
        });

        it('saves the file as it is on the disk, not the render ▶ kept of it', async () => {
            // The file changes after ▶, keeping its size. Chromium then
            // refuses to read it at all; Firefox reads what it now holds.
            const changing = fileCopy('changing.wav', contents['take2.wav']);
            const changed = stereo16();
            changed.fill(0x11, 44);
            await dialog.choose(changing);
            await dialog.click('play');
            await dialog.waitForState(PLAYING);
            await dialog.click('stop');
            writeFileSync(changing, changed);
            const later = new Date(Date.now() + 10000);
            utimesSync(changing, later, later);
            await dialog.click('save');
            if (name === 'chromium') {
                const { text, detail } = await dialog.waitForMessage();
                assert.equal(text, (await dialog.catalogue()).errors['1000']);
                assert.ok(detail.startsWith('changing.wav: '), detail);
                await dialog.closeMessage();
                assert.deepEqual(session.downloadsList(), []);
            } else {
                const saved = await session.downloaded('changing-overdrive.wav');
                assert.ok(saved.equals(cli.render(changed, 'overdrive', [0, 100, 100])));
            }
            await dialog.waitForState(IDLE);
        });

        it('tells of a file gone from the disk', async () => {
            const gone = fileCopy('gone.wav', contents['take2.wav']);
            await dialog.choose(gone);
            unlinkSync(gone);
            await dialog.click('save');
            const { text, detail } = await dialog.waitForMessage();
            assert.equal(text, (await dialog.catalogue()).errors['1000']);
            assert.match(detail, /^gone\.wav: (No such file or directory|I\/O error)$/);
            await dialog.closeMessage();
            assert.deepEqual(await dialog.state(), IDLE);
        });

        it('plays the file as it is with BYPASS, even one the engine does not take', async () => {
            await dialog.choose(files['deep.wav']);
            await dialog.click('bypass');
            assert.equal(await page.$eval('#bypass', (button) => button.getAttribute('aria-pressed')), 'true');
            await dialog.click('play');
            await dialog.waitForState(PLAYING);
            assert.equal(await dialog.message(), null);
            await dialog.click('stop');
            assert.deepEqual(await dialog.state(), IDLE);
            assert.equal(await page.$eval('#bypass', (button) => button.getAttribute('aria-pressed')), 'true');
        });

        it('takes a single dropped file, also while it plays', async () => {
            const voice = ['voice.wav', contents['voice.wav']];
            const take2 = ['take2.wav', contents['take2.wav']];
            await dialog.drop([voice, take2]);
            assert.deepEqual(await dialog.state(), START);
            await dialog.drop([voice]);
            assert.deepEqual(await dialog.state(), IDLE);
            assert.equal(await page.$eval('#path', (path) => path.value), 'voice.wav');
            assert.equal(await dialog.focused(), 'play');

            // During playback a drop takes the file and enables the working
            // group; playback goes on, and ▶ first stops it.
            await dialog.choose(files['long.wav']);
            await dialog.click('play');
            await dialog.waitForState(PLAYING);
            await dialog.drop([take2]);
            assert.equal(await page.$eval('#path', (path) => path.value), 'take2.wav');
            assert.deepEqual(await dialog.state(), PLAYING_NEW_FILE);
            await dialog.click('save');
            const saved = await session.downloaded('take2-overdrive.wav');
            assert.ok(saved.equals(cli.render(take2[1], 'overdrive', [0, 100, 100])));
            // The preview goes on past all it had taken in before the save.
            await dialog.waitForState(PLAYING_NEW_FILE);
            await sleep(5000);
            assert.deepEqual(await dialog.state(), PLAYING_NEW_FILE);
            await dialog.click('play');
            await dialog.waitForState(PLAYING);
            await dialog.waitForState(IDLE);
        });

        it('shows a progress bar while a long file renders, up to its download', async () => {
            // Past the 16 MiB from which the page shows its progress bar.
            const longTake = fileCopy('long-take.wav', silence(200, 44100, 2));
            await dialog.choose(longTake);
            await page.evaluate(() => {
                const bar = document.getElementById('progress');
                window.progressSeen = [];
                new MutationObserver(() => window.progressSeen.push([bar.hidden, bar.value])).observe(bar, {
                    attributes: true,
                });
            });
            assert.equal(await page.$eval('#progress', (bar) => bar.hidden), true);
            await dialog.click('save');
            await session.downloaded('long-take-overdrive.wav');
            const seen = await page.evaluate(() => window.progressSeen);
            const shown = seen.filter(([hidden]) => !hidden).map(([, value]) => value);
            assert.ok(shown.length > 2, JSON.stringify(seen));
            assert.deepEqual(shown, [...shown].sort((a, b) => a - b));
            assert.equal(shown[shown.length - 1], 1);
            assert.equal(await page.$eval('#progress', (bar) => bar.hidden), true);
            rmSync(longTake);
        });

        it('opens the version box from a right click and from the caption\'s menu', async () => {
            await page.click('#client', { button: 'right' });
            assert.equal(await page.$eval('#menu', (menu) => menu.hidden), false);
            assert.equal(await page.$eval('#menu-about', (entry) => entry.textContent), 'ﾊﾞｰｼﾞｮﾝ情報(Quillmere) (A)...');
            await dialog.click('menu-about');
            const text = await page.$eval('#about', (box) => (box.open ? box.textContent : ''));
            assert.match(text, /ﾊﾞｰｼﾞｮﾝ情報 Quillmere/);
            assert.match(text, /Kilnmoor Version x\.x/);
            assert.match(text, /ファイルバージョン \d+\.\d+\.\d+\.\d+/);
            await dialog.click('about-ok');
            await waitFor(() => page.$eval('#about', (box) => !box.open), 10000, 'the version box stays');
            assert.equal(await page.$eval('#menu', (menu) => menu.hidden), true);

            // By keys alone: the caption's icon, its menu, the entry. Firefox
            // takes keys from WebDriver BiDi, but Enter there does not press
            // a button, so this part runs in Chromium.
            if (name !== 'chromium') {
                return;
            }
            // The first entry is the first effect's first preset; the
            // version box's is the last.
            await page.focus('#system-menu');
            await page.keyboard.press('Enter');
            assert.equal(await page.evaluate(() => document.activeElement.textContent), 'クランチ');
            await page.keyboard.press('End');
            assert.equal(await dialog.focused(), 'menu-about');
            await page.keyboard.press('Enter');
            await waitFor(() => page.$eval('#about', (box) => box.open), 10000, 'no version box');
            await page.keyboard.press('Escape');
            await waitFor(() => page.$eval('#about', (box) => !box.open), 10000, 'the version box stays');
        });

        it('reaches every control in a window 320 pixels wide', async () => {
            await page.setViewport({ width: 320, height: 640 });
            try {
                await session.open();
                await dialog.choose(files['take2.wav']);
                const boxes = await page.evaluate(() =>
                    Array.from(document.querySelectorAll('#window button, #window input, #window select, #window label')).map(
                        (control) => {
                            const box = control.getBoundingClientRect();
                            return { id: control.id, left: box.left, right: box.right, width: box.width, height: box.height };
                        },
                    ),
                );
                const width = await page.evaluate(() => document.documentElement.clientWidth);
                for (const box of boxes) {
                    assert.ok(box.left >= 0 && box.right <= width, `${box.id} at ${box.left}..${box.right} of ${width}`);
                }
                // The sliders stand upright.
                for (const box of boxes.filter(({ id }) => /^p\d$/.test(id))) {
                    assert.ok(box.height > 2 * box.width, JSON.stringify(box));
                }
                // And they work there: a click on 保存... saves.
                await dialog.click('save');
                await session.downloaded('take2-overdrive.wav');
            } finally {
                await page.setViewport({ width: 800, height: 600 });
            }
        });

        it('makes no request to anywhere', async () => {
            const requests = [];
            const listener = (request) => {
                if (!/^(file|blob|data):/.test(request.url())) {
                    requests.push(request.url());
                }
            };
            page.on('request', listener);
            try {
                await session.open();
                await dialog.choose(files['voice.wav']);
                await dialog.click('save');
                await session.downloaded('voice-overdrive.wav');
                await dialog.click('play');
                await dialog.waitForState(PLAYING);
                await dialog.click('stop');
                await page.evaluate(() => Kilnmoor.render(new Uint8Array(44), 'wow').catch(() => null));
            } finally {
                page.off('request', listener);
            }
            assert.deepEqual(requests, []);
        });
    });

    describe(`the page in ${name} under a strict policy`, () => {
        let session, page, dialog, cli;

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

        it('renders, saves and plays', async () => {
            await session.open(pageUnderPolicy(true));
            await dialog.choose(files['voice.wav']);
            await dialog.click('save');
            const saved = await session.downloaded('voice-overdrive.wav');
            assert.ok(saved.equals(cli.render(contents['voice.wav'], 'overdrive', [0, 100, 100])));
            await dialog.click('play');
            await dialog.waitForState(PLAYING);
            await dialog.click('stop');
            assert.equal(await dialog.message(), null);
        });

        it('says why nothing renders where WebAssembly is not allowed', async () => {
            await session.open(pageUnderPolicy(false));
            const { texts } = await dialog.catalogue();
            await dialog.choose(files['voice.wav']);
            await dialog.click('save');
            const { text, detail } = await dialog.waitForMessage();
            assert.equal(text, texts.noWebAssembly);
            assert.notEqual(detail, '');
            await dialog.closeMessage();
            assert.deepEqual(await dialog.state(), IDLE);
            const rejection = await page.evaluate(() => Kilnmoor.render(new Uint8Array(44), 'wow').catch((error) => error));
            assert.equal(rejection.id, 1001);
            assert.equal(rejection.text, texts.noWebAssembly);
            // BYPASS plays all the same: the browser reads the file.
            await dialog.click('bypass');
            await dialog.click('play');
            await dialog.waitForState(PLAYING);
            await dialog.click('stop');
        });
    });

    describe(`the page in ${name} with no sound output`, () => {
        let session, dialog, runtime;

        before(async () => {
            // Firefox finds no sound server; Chromium would play to a silent
            // output of its own, so there an output that never starts stands
            // in for the missing one.
            runtime = temporaryFolder('kilnmoor-no-sound-');
            session = await launch(name, {
                env: { ...process.env, XDG_RUNTIME_DIR: runtime, PULSE_SERVER: `unix:${runtime}/none` },
            });
            if (name === 'chromium') {
                await session.page.evaluateOnNewDocument(() => {
                    Object.defineProperty(AudioContext.prototype, 'state', { get: () => 'suspended' });
                    AudioContext.prototype.resume = () => new Promise(() => {});
                });
            }
            dialog = new Dialog(session);
            await session.open();
        });
        after(async () => {
            await session?.close();
            rmSync(runtime, { recursive: true, force: true });
        });

        it('says so on ▶ and stays idle', async () => {
            const { texts } = await dialog.catalogue();
            for (const bypass of [false, true]) {
                await dialog.choose(files['take2.wav']);
                if (bypass) {
                    await dialog.click('bypass');
                }
                await dialog.click('play');
                const { text } = await dialog.waitForMessage();
                assert.equal(text, texts.noSoundOutput);
                await dialog.closeMessage();
                assert.deepEqual(await dialog.state(), IDLE);
                assert.equal(await dialog.focused(), 'play');
            }
        });

        it('says why a file cannot be rendered, before it looks for an output', async () => {
            await session.open();
            const { errors } = await dialog.catalogue();
            // File, the message, whether it leaves the disk once chosen.
            const cases = [
                ['notes.txt', errors['1002'], false],
                ['deep.wav', errors['1004'], false],
                ['cut.wav', errors['1000'], false],
                ['no-channels.wav', errors['1001'], false],
                ['gone.wav', errors['1000'], true],
            ];
            for (const [file, expected, gone] of cases) {
                await dialog.choose(gone ? fileCopy(file, contents['take2.wav']) : files[file]);
                if (gone) {
                    unlinkSync(path.join(folder, file));
                }
                await dialog.click('play');
                const { text, detail } = await dialog.waitForMessage();
                assert.equal(text, expected, file);
                assert.ok(detail.startsWith(`${file}: `), detail);
                await dialog.closeMessage();
                assert.deepEqual(await dialog.state(), IDLE);
            }
        });
    });

    describe(`the page in ${name} when the sound server goes away`, () => {
        let session, dialog, server;

        before(async () => {
            server = soundServer.start();
            session = await launch(name, { env: { ...process.env, XDG_RUNTIME_DIR: server } });
            dialog = new Dialog(session);
            await session.open();
        });
        after(async () => {
            await session?.close();
            if (server !== undefined) {
                soundServer.stop(server);
            }
        });

        it('ends the preview and says so, and so does the next ▶', async () => {
            const { texts } = await dialog.catalogue();
            await dialog.choose(files['long.wav']);
            await dialog.click('play');
            await dialog.waitForState(PLAYING);
            await sleep(1000);
            soundServer.stop(server);
            server = undefined;
            for (const when of ['while it plays', 'on the next ▶']) {
                const { text } = await dialog.waitForMessage();
                assert.equal(text, texts.noSoundOutput, when);
                await dialog.closeMessage();
                assert.deepEqual(await dialog.state(), IDLE);
                if (when === 'while it plays') {
                    await dialog.click('play');
                }
            }
        });
    });
}
