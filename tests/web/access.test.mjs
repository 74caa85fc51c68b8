// The page for people who use it by screen reader or keys, in each browser:
// axe-core finds no serious or critical fault in any of the dialog's states,
// and a pressed BYPASS stands out from an unpressed one.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { PLAYING, Dialog } from './dialog.mjs';
import { BROWSERS, launch, silence, temporaryFolder, waitFor } from './harness.mjs';

const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const folder = temporaryFolder('kilnmoor-web-access-');
const longFile = path.join(folder, 'long.wav');
writeFileSync(longFile, silence(30));

// Relative luminance and contrast ratio, as WCAG defines them.
function luminance(rgb) {
    const [r, g, b] = rgb.map((value) => {
        const c = value / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function contrast(a, b) {
    const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (light + 0.05) / (dark + 0.05);
}

const colours = (text) => Array.from(text.matchAll(/rgba?\((\d+), (\d+), (\d+)/g), (m) => m.slice(1, 4).map(Number));

for (const name of BROWSERS) {
    describe(`access to the page in ${name}`, () => {
        let session, page, dialog;

        before(async () => {
            session = await launch(name);
            page = session.page;
            dialog = new Dialog(session);
            await session.open();
        });
        after(async () => {
            await session?.close();
        });

        // The serious and critical violations axe-core finds on the page as it is.
        async function violations() {
            if (!(await page.evaluate(() => 'axe' in window))) {
                await page.evaluate(AXE);
            }
            const found = await page.evaluate(async () => {
                const results = await window.axe.run(document, { resultTypes: ['violations'] });
                return results.violations.map(({ id, impact, nodes }) => ({
                    id,
                    impact,
                    nodes: nodes.map((node) => node.target.join(' ')),
                }));
            });
            return found.filter(({ impact }) => impact === 'serious' || impact === 'critical');
        }

        it('has no serious or critical violation in any state', async () => {
            const seen = {};
            seen['no file'] = await violations();
            await dialog.choose(longFile);
            seen.idle = await violations();
            await dialog.click('play');
            await dialog.waitForState(PLAYING);
            seen.playing = await violations();
            await dialog.click('stop');
            // A message: a render without an effect selected.
            await page.evaluate(() => {
                document.getElementById('effect').selectedIndex = -1;
            });
            await dialog.click('save');
            await dialog.waitForMessage();
            seen['message open'] = await violations();
            await dialog.closeMessage();
            await page.click('#client', { button: 'right' });
            await dialog.click('menu-about');
            await waitFor(() => page.$eval('#about', (box) => box.open), 10000, 'no version box');
            seen['version box open'] = await violations();
            assert.deepEqual(seen, {
                'no file': [],
                idle: [],
                playing: [],
                'message open': [],
                'version box open': [],
            });
        });

        it('names the controls without words of their own and describes a message by its text', async () => {
            await session.open();
            const { texts } = await dialog.catalogue();
            // By the names the desktop program gives them too.
            const names = { 'system-menu': texts.systemMenu, play: texts.playName, stop: texts.stopName, path: texts.pathName };
            for (const [id, expected] of Object.entries(names)) {
                assert.equal(await page.$eval(`#${id}`, (control) => control.getAttribute('aria-label')), expected, id);
            }
            assert.deepEqual(
                await page.$eval('#message', (box) =>
                    box
                        .getAttribute('aria-describedby')
                        .split(' ')
                        .map((id) => document.getElementById(id) !== null),
                ),
                [true, true],
            );
        });

        it('lights a pressed BYPASS at least 3:1 against an unpressed one', async () => {
            await session.open();
            await dialog.choose(longFile);
            const look = () =>
                page.$eval('#bypass', (button) => {
                    const style = getComputedStyle(button);
                    return `${style.backgroundColor} ${style.backgroundImage}`;
                });
            const unpressed = colours(await look()).filter((rgb, index, all) => index > 0 || all.length === 1);
            await dialog.click('bypass');
            const [pressed] = colours(await look());
            for (const face of unpressed) {
                assert.ok(contrast(pressed, face) >= 3, `${pressed} against ${face}: ${contrast(pressed, face)}`);
            }
        });
    });
}
