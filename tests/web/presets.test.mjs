// The presets in the page, in each browser: the selected effect's presets in
// the window's menu, which save what kilnmoor-cli render --preset writes, and
// the current sound's line in the address's fragment, read as the page
// opens and whenever it changes, and left alone with a note when it is no
// line.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, beforeEach, describe, it } from 'node:test';
import { IDLE, START, Dialog } from './dialog.mjs';
import { BROWSERS, Cli, PAGE, launch, stereo16, temporaryFolder, waitFor } from './harness.mjs';

const folder = temporaryFolder('kilnmoor-web-presets-');
const take = stereo16();
const takeFile = path.join(folder, 'take.wav');
writeFileSync(takeFile, take);

const pageWith = (fragment) => `${pathToFileURL(PAGE).href}#${fragment}`;

for (const name of BROWSERS) {
    describe(`the presets in ${name}`, () => {
        let session, page, dialog, cli, catalogue;

        // The effect's position, the sliders' levels and the address's line.
        const shown = () =>
            page.evaluate(() => ({
                effect: Number(document.getElementById('effect').value),
                levels: ['p1', 'p2', 'p3'].map((id) => Number(document.getElementById(id).value)),
                label: document.getElementById('label1').value,
                hash: location.hash,
                note: document.getElementById('fragment-note').hidden ? null : document.getElementById('fragment-note').textContent,
            }));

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
            catalogue = await dialog.catalogue();
        });

        it('applies one preset of each effect from the menu and saves render --preset\'s bytes', async () => {
            await dialog.choose(takeFile);
            let saved = 0;
            for (const [position, effect] of catalogue.effects.entries()) {
                await dialog.selectEffect(effect.name);
                await page.click('#client', { button: 'right' });
                const entries = await page.$$eval('#menu-presets-items [role="menuitem"]', (items) =>
                    items.map((item) => item.textContent),
                );
                assert.deepEqual(entries, effect.presets.map((preset) => preset.name), effect.id);
                if (effect.presets.length === 0) {
                    assert.equal(await page.$eval('#menu-presets', (group) => group.hidden), true);
                    await page.keyboard.press('Escape');
                    continue;
                }
                const index = position % effect.presets.length;
                const preset = effect.presets[index];
                await page.click(`#menu-presets-items [role="menuitem"]:nth-child(${index + 1})`);
                assert.equal(await page.$eval('#menu', (menu) => menu.hidden), true);
                await waitFor(async () => (await shown()).hash === `#${preset.line.replaceAll(' ', '+')}`, 10000, 'no line in the address');
                const now = await shown();
                assert.equal(now.effect, position);
                assert.deepEqual(now.levels, preset.levels);
                assert.equal(now.label, effect.labels[0]);

                await dialog.click('save');
                const bytes = await session.downloaded(`take-${effect.id}.wav`);
                const expected = cli.run(take, '--preset', preset.english);
                assert.equal(expected.status, 0, expected.stderr);
                assert.ok(bytes.equals(expected.output), `${effect.id}: ${preset.english}`);
                await dialog.waitForState(IDLE);
                session.clearDownloads();
                saved += 1;
            }
            assert.equal(saved, catalogue.effects.filter((effect) => effect.presets.length > 0).length);
            assert.equal(await dialog.message(), null);
        });

        it('opens with the address\'s line, follows it and writes the sliders\' moves into it', async () => {
            const wow = catalogue.effects.findIndex((effect) => effect.id === 'wow');
            await session.open(pageWith('wow+80+20+50'));
            await waitFor(async () => (await shown()).effect === wow, 10000, 'the line is not applied');
            assert.deepEqual(await shown(), { effect: wow, levels: [80, 20, 50], label: 'SENSE', hash: '#wow+80+20+50', note: null });
            await dialog.waitForState(START);

            // A link changed in place: the new line, escaped as a browser may.
            const chorus = catalogue.effects.findIndex((effect) => effect.id === 'chorus');
            await page.evaluate(() => {
                location.hash = '#CHORUS%2065+30';
            });
            await waitFor(async () => (await shown()).effect === chorus, 10000, 'the new line is not applied');
            assert.deepEqual((await shown()).levels, [65, 30, 100]);

            // The sliders' moves and the list write the line back.
            await dialog.choose(takeFile);
            await dialog.setSliders([10, 20, 30]);
            await waitFor(async () => (await shown()).hash === '#chorus+10+20', 10000, 'the address keeps the old line');
            await dialog.selectEffect('ノイズカット');
            await waitFor(async () => (await shown()).hash === '#noisecut+10', 10000, 'the address keeps the old line');
        });

        it('leaves a line that is none alone, with a note and no message', async () => {
            const cases = [
                ['wah+80', "不明な効果です: 'wah'"],
                ['wow+80+101', "レベルは 0 から 100 の整数で指定してください: '101'"],
                ['wow+1+2+3+4', "レベルは三つまでです: '4'"],
                ['%E3%81', "不明な効果です: '%E3%81'"],
            ];
            for (const [fragment, reason] of cases) {
                await session.open(pageWith(fragment));
                await waitFor(async () => (await shown()).note !== null, 10000, `no note for #${fragment}`);
                const now = await shown();
                assert.equal(now.note, `${catalogue.texts.badFragment}${reason}`, fragment);
                assert.equal(now.effect, 0, fragment);
                assert.deepEqual(now.levels, catalogue.levels.start, fragment);
                assert.equal(await dialog.message(), null, fragment);
                await dialog.waitForState(START);
            }
            // A page opened without a line writes none.
            await session.open();
            await dialog.choose(takeFile);
            await dialog.waitForState(IDLE);
            assert.equal((await shown()).hash, '');
        });
    });
}
