// The page's dialog as the tests drive it: its control states, messages,
// files chosen and dropped.

import assert from 'node:assert/strict';
import { waitFor } from './harness.mjs';

export const CONTROLS = ['file', 'path', 'effect', 'p1', 'p2', 'p3', 'bypass', 'play', 'stop', 'save'];
const only = (...names) => Object.fromEntries(CONTROLS.map((name) => [name, names.includes(name)]));
// What is enabled in each state of the desktop dialog.
export const START = only('file', 'path', 'effect', 'bypass');
export const IDLE = only(...CONTROLS.filter((name) => name !== 'stop'));
export const PLAYING = only('stop');
export const PLAYING_NEW_FILE = only(...CONTROLS.filter((name) => name !== 'file' && name !== 'path'));
// Live mode playing: what changes the sound stays free, and Save.
export const LIVE_PLAYING = only('effect', 'p1', 'p2', 'p3', 'bypass', 'stop', 'save');

export class Dialog {
    constructor(session) {
        this.session = session;
        this.page = session.page;
    }

    state() {
        return this.page.evaluate(
            (ids) => Object.fromEntries(ids.map((id) => [id, !document.getElementById(id).disabled])),
            CONTROLS,
        );
    }

    async waitForState(expected, timeout = 30000) {
        try {
            await waitFor(async () => JSON.stringify(await this.state()) === JSON.stringify(expected), timeout);
        } catch {
            assert.deepEqual(await this.state(), expected);
        }
    }

    focused() {
        return this.page.evaluate(() => document.activeElement.id);
    }

    async choose(file) {
        const input = await this.page.$('#file');
        await input.uploadFile(file);
        await waitFor(async () => (await this.page.$eval('#path', (path) => path.value)) !== '', 10000, 'no file chosen');
    }

    click(id) {
        return this.page.click(`#${id}`);
    }

    setSliders(levels) {
        return this.page.evaluate((list) => {
            list.forEach((level, index) => {
                const slider = document.getElementById(`p${index + 1}`);
                slider.value = level;
                slider.dispatchEvent(new Event('input', { bubbles: true }));
                slider.dispatchEvent(new Event('change', { bubbles: true }));
            });
        }, levels);
    }

    selectEffect(name) {
        return this.page.evaluate((text) => {
            const list = document.getElementById('effect');
            list.selectedIndex = Array.from(list.options).findIndex((option) => option.text === text);
            list.dispatchEvent(new Event('change', { bubbles: true }));
        }, name);
    }

    // The text and detail of the open message box, or null.
    message() {
        return this.page.evaluate(() =>
            document.getElementById('message').open
                ? {
                      text: document.getElementById('message-text').textContent,
                      detail: document.getElementById('message-detail').textContent,
                  }
                : null,
        );
    }

    async waitForMessage(timeout = 30000) {
        await waitFor(async () => (await this.message()) !== null, timeout, 'no message box');
        return this.message();
    }

    async closeMessage() {
        await this.click('message-ok');
        await waitFor(async () => (await this.message()) === null, 10000, 'the message box stays');
    }

    // Live mode's strip as it shows: its texts, the position it tells a
    // screen reader, whether it is hidden, and whether the render plays.
    strip() {
        return this.page.evaluate(() => {
            const strip = document.getElementById('strip');
            const text = (name) => strip.querySelector(`.strip-${name}`).textContent;
            return {
                hidden: strip.hidden,
                time: text('time'),
                format: text('format'),
                level: text('level'),
                frame: Number(strip.getAttribute('aria-valuenow')),
                playsRender: strip.dataset.playsRender === 'true',
            };
        });
    }

    catalogue() {
        return this.page.evaluate(() => JSON.parse(document.getElementById('kilnmoor-catalogue').textContent));
    }

    // Drops files, [name, bytes] pairs, on the window as a file manager would.
    drop(files) {
        return this.page.evaluate((list) => {
            const transfer = new DataTransfer();
            for (const [name, text] of list) {
                transfer.items.add(new File([Uint8Array.from(atob(text), (c) => c.charCodeAt(0))], name));
            }
            document
                .getElementById('client')
                .dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        }, files.map(([name, data]) => [name, data.toString('base64')]));
    }
}
