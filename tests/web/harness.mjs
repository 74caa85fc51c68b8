// Headless Chromium and Firefox ESR with the page open, for the page's tests,
// its benchmark and its screenshot; WAV files to give it, and kilnmoor-cli's
// renders of them to compare with.

import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import {
    closeSync,
    existsSync,
    mkdirSync,
    mkdtempSync,
    openSync,
    readdirSync,
    readFileSync,
    readSync,
    rmSync,
    statSync,
    writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const PAGE = process.env.KILNMOOR_PAGE ?? path.join(ROOT, 'build-web', 'kilnmoor.html');
const CLI = process.env.KILNMOOR_CLI ?? path.join(ROOT, 'build', 'kilnmoor-cli');
// Which browsers the tests run in: both unless KILNMOOR_BROWSERS names some.
export const BROWSERS = (process.env.KILNMOOR_BROWSERS ?? 'chromium,firefox').split(',').filter(Boolean);

// A PulseAudio server of the test's own (scripts/sound-server.sh): start()
// gives its runtime folder, which a browser given it as XDG_RUNTIME_DIR plays
// through; stop() ends it, as a sound server that goes away.
export const soundServer = {
    start: () => execFileSync(path.join(ROOT, 'scripts', 'sound-server.sh'), ['start'], { encoding: 'utf8' }).trim(),
    stop: (folder) => execFileSync(path.join(ROOT, 'scripts', 'sound-server.sh'), ['stop', folder]),
};

export function temporaryFolder(prefix) {
    return mkdtempSync(path.join(tmpdir(), prefix));
}

// Debian's Chromium on a profile of its own; as root it needs --no-sandbox,
// and the other switches keep it off the network, as there is none to reach.
function chromiumOptions(profile, width, height) {
    return {
        browser: 'chrome',
        executablePath: '/usr/bin/chromium',
        headless: true,
        userDataDir: profile,
        args: [
            '--no-sandbox',
            '--disable-gpu',
            '--disable-dev-shm-usage',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
            '--no-first-run',
            '--autoplay-policy=no-user-gesture-required',
            `--window-size=${width},${height}`,
            '--lang=ja',
        ],
    };
}

// Debian's Firefox ESR over WebDriver BiDi, saving downloads without asking,
// letting the page make sound, and reaching for nothing on the network.
function firefoxOptions(downloads) {
    return {
        browser: 'firefox',
        executablePath: '/usr/bin/firefox-esr',
        headless: true,
        extraPrefsFirefox: {
            'browser.download.dir': downloads,
            'browser.download.folderList': 2,
            'browser.download.useDownloadDir': true,
            'browser.download.always_ask_before_handling_new_types': false,
            'browser.download.start_downloads_in_tmp_dir': false,
            'browser.helperApps.neverAsk.saveToDisk': 'audio/wav,audio/x-wav',
            'media.autoplay.default': 0,
            'media.autoplay.block-webaudio': false,
            'media.block-autoplay-until-in-foreground': false,
            'intl.accept_languages': 'ja',
            'network.dns.disableIPv6': true,
            'app.normandy.enabled': false,
            'messaging-system.rsexperimentloader.enabled': false,
            'browser.safebrowsing.malware.enabled': false,
            'browser.safebrowsing.phishing.enabled': false,
        },
    };
}

// A browser with one page, its own profile and download folder, all removed
// by close(). env: the browser's environment (a sound server, or none);
// audible: Chromium's sound not muted, as headless Chromium has it, for
// what listens at the sound server.
export async function launch(name, { width = 800, height = 600, env = process.env, audible = false } = {}) {
    const folder = temporaryFolder(`kilnmoor-${name}-`);
    const downloads = path.join(folder, 'downloads');
    const profile = path.join(folder, 'profile');
    mkdirSync(downloads);
    mkdirSync(profile);
    const options = name === 'chromium' ? chromiumOptions(profile, width, height) : firefoxOptions(downloads);
    let browser;
    try {
        browser = await puppeteer.launch({
            ...options,
            ...(audible && name === 'chromium' ? { ignoreDefaultArgs: ['--mute-audio'] } : {}),
            env,
            defaultViewport: { width, height },
            protocolTimeout: 600000,
        });
    } catch (error) {
        rmSync(folder, { recursive: true, force: true });
        throw error;
    }
    const page = (await browser.pages())[0] ?? (await browser.newPage());
    if (name === 'chromium') {
        const session = await browser.target().createCDPSession();
        await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    }
    return new Session(name, browser, page, downloads, folder);
}

class Session {
    constructor(name, browser, page, downloads, folder) {
        this.name = name;
        this.browser = browser;
        this.page = page;
        this.downloads = downloads;
        this.folder = folder;
    }

    async open(url = pathToFileURL(PAGE).href) {
        await this.page.goto(url);
    }

    async close() {
        await this.browser.close().catch(() => {});
        rmSync(this.folder, { recursive: true, force: true });
    }

    // The process ids of the browser and every process under it.
    processes() {
        const root = this.browser.process()?.pid;
        const children = new Map();
        for (const entry of readdirSync('/proc')) {
            if (!/^\d+$/.test(entry)) {
                continue;
            }
            try {
                const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
                const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
                children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
            } catch {
                // gone already
            }
        }
        const out = [];
        const walk = (pid) => {
            out.push(pid);
            (children.get(pid) ?? []).forEach(walk);
        };
        if (root !== undefined) {
            walk(root);
        }
        return out;
    }

    // The memory of all the browser's processes in bytes, counting each
    // shared page once (the sum of their proportional set sizes).
    memory() {
        let total = 0;
        for (const pid of this.processes()) {
            try {
                const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
                total += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)[1]) * 1024;
            } catch {
                // gone already
            }
        }
        return total;
    }

    clearDownloads() {
        for (const entry of readdirSync(this.downloads)) {
            rmSync(path.join(this.downloads, entry), { force: true });
        }
    }

    downloadsList() {
        return readdirSync(this.downloads);
    }

    // The bytes of a finished download, waiting for it to finish.
    async downloaded(name, timeout = 120000) {
        const file = path.join(this.downloads, name);
        await waitFor(
            () => {
                const names = readdirSync(this.downloads);
                return (
                    existsSync(file) &&
                    !names.some((entry) => entry.endsWith('.crdownload') || entry.endsWith('.part')) &&
                    statSync(file).size > 0
                );
            },
            timeout,
            `no download ${name} in ${this.downloads}: ${readdirSync(this.downloads)}`,
        );
        // The browser writes the file before it renames its partial one.
        let size = -1;
        while (size !== statSync(file).size) {
            size = statSync(file).size;
            await sleep(100);
        }
        return readFileSync(file);
    }
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(condition, timeout = 20000, message = 'timed out') {
    const end = Date.now() + timeout;
    for (;;) {
        if (await condition()) {
            return;
        }
        if (Date.now() > end) {
            throw new Error(message);
        }
        await sleep(50);
    }
}

// ---- WAV files

export function chunk(tag, payload) {
    const header = Buffer.alloc(8);
    header.write(tag, 0, 'latin1');
    header.writeUInt32LE(payload.length, 4);
    return Buffer.concat([header, payload, payload.length % 2 ? Buffer.alloc(1) : Buffer.alloc(0)]);
}

function formatChunk(tag, channels, rate, bits) {
    const fmt = Buffer.alloc(16);
    const width = bits / 8;
    fmt.writeUInt16LE(tag, 0);
    fmt.writeUInt16LE(channels, 2);
    fmt.writeUInt32LE(rate, 4);
    fmt.writeUInt32LE(rate * channels * width, 8);
    fmt.writeUInt16LE(channels * width, 12);
    fmt.writeUInt16LE(bits, 14);
    return chunk('fmt ', fmt);
}

// A RIFF/WAVE file of the given samples (values of the given width), with
// any extra chunks before its "fmt " and "data" chunks.
export function waveFile(samples, channels, rate, bits, { beforeFmt = Buffer.alloc(0), beforeData = Buffer.alloc(0), tag = 1 } = {}) {
    const width = bits / 8;
    const data = Buffer.alloc(samples.length * width);
    samples.forEach((value, index) => {
        if (bits === 8) {
            data.writeUInt8(value, index);
        } else {
            data.writeIntLE(value, index * width, width);
        }
    });
    return riff([beforeFmt, formatChunk(tag, channels, rate, bits), beforeData, chunk('data', data)]);
}

export function riff(chunks) {
    const body = Buffer.concat([Buffer.from('WAVE'), ...chunks]);
    const header = Buffer.alloc(8);
    header.write('RIFF', 0, 'latin1');
    header.writeUInt32LE(body.length, 4);
    return Buffer.concat([header, body]);
}

// A WAV file as a tool writing into a pipe leaves it when saved: its sizes
// are placeholders for "up to the end", dataSize 0xFFFFFFFF as ffmpeg writes
// and 0x7FFFF000 as sox does (with the RIFF size to match).
export function pipeSaved(wave, dataSize) {
    const out = Buffer.from(wave);
    out.writeUInt32LE(dataSize === 0xffffffff ? dataSize : dataSize + 36, 4);
    out.writeUInt32LE(dataSize, out.indexOf('data', 12, 'latin1') + 4);
    return out;
}

// A small seeded generator, so that every run gives the same files.
function random(seed) {
    let state = seed >>> 0;
    return () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

// Something like music, in [-1, 1]: a few notes that swell and fade, with a
// little noise, different on every channel.
export function music(frames, channels, rate, seed) {
    const next = random(seed);
    const uniform = (low, high) => low + (high - low) * next();
    const notes = Array.from({ length: 5 }, () => [uniform(80, 2000), uniform(0.1, 0.4)]);
    const out = [];
    for (let frame = 0; frame < frames; ++frame) {
        const t = frame / rate;
        const swell = 0.5 - 0.5 * Math.cos(2 * Math.PI * t * 1.3);
        for (let channel = 0; channel < channels; ++channel) {
            let value = 0;
            for (const [pitch, level] of notes) {
                value += level * Math.sin(2 * Math.PI * pitch * t + channel);
            }
            out.push(Math.max(-1, Math.min(1, value * swell + uniform(-0.05, 0.05))));
        }
    }
    return out;
}

const pcm16 = (values) => values.map((value) => Math.max(-32768, Math.min(32767, Math.trunc(value * 32767))));
export const pcm8 = (values) => values.map((value) => Math.max(0, Math.min(255, 128 + Math.trunc(value * 127))));

export function stereo16(frames = 26000, rate = 44100) {
    return waveFile(pcm16(music(frames, 2, rate, 1)), 2, rate, 16);
}

// 8-bit mono with an odd number of samples (a pad byte) and chunks that the
// reader skips before and after the format.
export function mono8(frames = 9001, rate = 11025) {
    return waveFile(pcm8(music(frames, 1, rate, 2)), 1, rate, 8, {
        beforeFmt: chunk('LIST', Buffer.from('INFOISFT\x06\0\0\0test\0\0', 'latin1')),
        beforeData: chunk('junk', Buffer.alloc(37)),
    });
}

// 8-bit silence, made without a list of its samples: long files are quick.
export function silence(seconds, rate = 8000, channels = 1) {
    const samples = Math.trunc(seconds * rate) * channels;
    return riff([formatChunk(1, channels, rate, 8), chunk('data', Buffer.alloc(samples, 0x80))]);
}

// An order-sensitive 32-bit hash of bytes, a word at a time, to be carried
// on over the next bytes from h: for files too large to hand between the
// page and the test. Standalone, so that the page can be given its source.
export function wordHash(bytes, h = 0x811c9dc5) {
    const words = new Uint32Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 4));
    for (let i = 0; i < words.length; ++i) {
        h = Math.imul(h ^ words[i], 16777619) >>> 0;
    }
    for (let i = words.length * 4; i < bytes.length; ++i) {
        h = Math.imul(h ^ bytes[i], 16777619) >>> 0;
    }
    return h;
}

// wordHash of a whole file, read in pieces.
export function fileHash(file) {
    const piece = Buffer.alloc(64 * 1024 * 1024);
    const fd = openSync(file, 'r');
    let h;
    try {
        for (let read; (read = readSync(fd, piece, 0, piece.length, null)) > 0; ) {
            h = wordHash(piece.subarray(0, read), h);
        }
    } finally {
        closeSync(fd);
    }
    return h;
}

export function sha256(data) {
    return createHash('sha256').update(data).digest('hex');
}

function renderArguments(effect, levels) {
    const args = ['--effect', effect];
    levels.forEach((level, index) => {
        if (level !== null) {
            args.push(`--p${index + 1}=${level}`);
        }
    });
    return args;
}

// ---- kilnmoor-cli, which speaks as the page does: its fixed Japanese texts alone

export class Cli {
    constructor() {
        this.folder = temporaryFolder('kilnmoor-web-cli-');
        this.count = 0;
    }

    close() {
        rmSync(this.folder, { recursive: true, force: true });
    }

    // Renders the bytes source: {status, output (or null), stderr}.
    run(source, ...args) {
        this.count += 1;
        const src = path.join(this.folder, `in${this.count}.wav`);
        const dst = path.join(this.folder, `out${this.count}.wav`);
        writeFileSync(src, source);
        this.lastSource = src;
        const done = spawnSync(CLI, ['render', src, dst, '--quiet', ...args], {
            encoding: 'utf8',
            env: { ...process.env, LC_ALL: 'ja_JP.UTF-8' },
        });
        const output = existsSync(dst) ? readFileSync(dst) : null;
        rmSync(src, { force: true });
        rmSync(dst, { force: true });
        return { status: done.status, output, stderr: done.stderr };
    }

    render(source, effect, levels) {
        const { status, output, stderr } = this.run(source, ...renderArguments(effect, levels));
        if (status !== 0) {
            throw new Error(`kilnmoor-cli failed on ${effect} ${levels}: ${stderr}`);
        }
        return output;
    }

    // Renders the file at path into a file of this folder, without holding
    // either in memory: the rendered file's path.
    renderFile(file, effect, levels) {
        this.count += 1;
        const dst = path.join(this.folder, `out${this.count}.wav`);
        const done = spawnSync(CLI, ['render', file, dst, '--quiet', ...renderArguments(effect, levels)], {
            encoding: 'utf8',
        });
        if (done.status !== 0) {
            throw new Error(`kilnmoor-cli failed on ${file}: ${done.stderr}`);
        }
        return dst;
    }

    // The failure the command line reports for source: {id, text, reason},
    // from its fixed text and the line that names the file and the reason.
    error(source) {
        const { status, stderr } = this.run(source, '--effect', 'overdrive');
        if (status !== 1 || !stderr.startsWith('error ')) {
            throw new Error(`kilnmoor-cli did not fail as expected: status ${status}, ${stderr}`);
        }
        const lines = stderr.replace(/\n$/, '').split('\n');
        const named = lines.findIndex((line) => line.startsWith(`${this.lastSource}: `));
        if (named < 0) {
            throw new Error(`kilnmoor-cli's message names no file: ${stderr}`);
        }
        const head = lines.slice(0, named).join('\n');
        const colon = head.indexOf(': ');
        return {
            id: Number(head.slice(0, colon).split(' ')[1]),
            text: head.slice(colon + 2),
            reason: lines[named].slice(this.lastSource.length + 2),
        };
    }

    list() {
        const done = spawnSync(CLI, ['list'], { encoding: 'utf8', env: { ...process.env, LC_ALL: 'ja_JP.UTF-8' } });
        return done.stdout
            .split('\n')
            .filter(Boolean)
            .map((line) => line.trim().split(/\s+/));
    }
}
