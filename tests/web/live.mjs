// The page's live path as the live tests drive it: its worklet and module,
// as the page embeds them, in an OfflineAudioContext, and the engine's
// block-wise reference to hold it against.

import { spawnSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { temporaryFolder } from './harness.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const REFERENCE = process.env.KILNMOOR_LIVE_REFERENCE ?? path.join(ROOT, 'build', 'tests', 'kilnmoor_live_reference');

// The format and length of a WAV file of harness.mjs: {channels, rate,
// bits, frames}.
export function formatOf(wav) {
    const chunks = {};
    for (let at = 12; at + 8 <= wav.length; at += 8 + wav.readUInt32LE(at + 4) + (wav.readUInt32LE(at + 4) % 2)) {
        chunks[wav.toString('latin1', at, at + 4)] = { at: at + 8, size: wav.readUInt32LE(at + 4) };
    }
    const fmt = chunks['fmt '].at;
    const format = { channels: wav.readUInt16LE(fmt + 2), rate: wav.readUInt32LE(fmt + 4), bits: wav.readUInt16LE(fmt + 14) };
    return { ...format, frames: Math.floor(chunks.data.size / (format.channels * (format.bits / 8))) };
}

// The samples of a rendered file (44-byte header), as its data chunk holds them.
export function samplesOf(rendered) {
    return rendered.subarray(44, 44 + rendered.readUInt32LE(40));
}

// The engine's samples of wav through effect (a position) from its first
// frame with levels, each move [frame, levels] made at its frame.
export function blockReference(wav, effect, levels, moves = []) {
    const folder = temporaryFolder('kilnmoor-live-reference-');
    try {
        writeFileSync(path.join(folder, 'in.wav'), wav);
        const args = [path.join(folder, 'in.wav'), path.join(folder, 'out'), String(effect), ...levels.map(String)];
        let last = 0;
        for (const [frame, moved] of moves) {
            args.push(String(frame - last), ...moved.map(String));
            last = frame;
        }
        const run = spawnSync(REFERENCE, args, { encoding: 'utf8' });
        if (run.status !== 0) {
            throw new Error(`kilnmoor_live_reference failed: ${run.stderr}`);
        }
        return readFileSync(path.join(folder, 'out'));
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
}

// Plays wav through the page's live path in an OfflineAudioContext at the
// file's rate, from its start, with effect (a position) and levels, and
// returns what comes out as the file's own samples (a Buffer), checking
// that every float is exactly such a sample. Options: moves, [frame,
// levels] pairs, each automated on the sliders' parameters to land at the
// quantum that starts at frame; bypass, BYPASS pressed from the start; and
// track, {effect, levels, bytes, chunk}, a render of the whole file handed
// to the worklet's track chunk bytes at a time before playback starts.
export async function playLive(page, wav, effect, levels, { moves = [], bypass = false, track = null } = {}) {
    const { channels, rate, bits, frames } = formatOf(wav);
    const answer = await page.evaluate(
        async (text, options) => {
            const bytesOf = (base64) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
            const live = (id) => document.getElementById(id).textContent;
            const context = new OfflineAudioContext({
                numberOfChannels: options.channels,
                length: options.frames,
                sampleRate: options.rate,
            });
            await context.audioWorklet.addModule(`data:text/javascript;charset=utf-8,${encodeURIComponent(live('kilnmoor-live-worklet'))}`);
            const [p1, p2, p3] = options.levels;
            const node = new AudioWorkletNode(context, 'kilnmoor-live', {
                numberOfInputs: 0,
                numberOfOutputs: 1,
                outputChannelCount: [options.channels],
                parameterData: { p1, p2, p3 },
                processorOptions: { module: await WebAssembly.compile(bytesOf(live('kilnmoor-live-wasm').trim())) },
            });
            node.connect(context.destination);
            const answers = [];
            node.port.onmessage = ({ data }) => answers.shift()?.(data);
            const ask = (message, transfer = []) => {
                const answered = new Promise((resolve) => answers.push(resolve));
                node.port.postMessage(message, transfer);
                return answered;
            };
            const ready = new Promise((resolve) => answers.push(resolve));
            if ((await ready).kind !== 'ready') {
                throw new Error('the worklet did not start');
            }
            const file = bytesOf(text);
            const loaded = await ask({ kind: 'load', bytes: file.buffer, effect: options.effect, levels: options.levels, columns: 64 }, [file.buffer]);
            if (loaded.result !== 0) {
                throw new Error(`the worklet did not take the file: ${loaded.result}`);
            }
            if (options.bypass) {
                node.port.postMessage({ kind: 'bypass', on: true });
            }
            if (options.track !== null) {
                const render = bytesOf(options.track.bytes);
                for (let at = 0; at < render.length; at += options.track.chunk) {
                    const bytes = render.slice(at, at + options.track.chunk).buffer;
                    const { effect, levels } = options.track;
                    await ask({ kind: 'track', render: 1, effect, levels, first: at === 0, bytes }, [bytes]);
                }
            }
            // A k-rate value set half a quantum before a quantum starts is
            // the value of that quantum, and of no earlier one.
            for (const [frame, moved] of options.moves) {
                moved.forEach((level, slider) => node.parameters.get(`p${slider + 1}`).setValueAtTime(level, (frame - 64) / options.rate));
            }
            node.port.postMessage({ kind: 'play' });
            await ask({ kind: 'status' });
            const played = await context.startRendering();
            const planes = Array.from({ length: options.channels }, (_, channel) => played.getChannelData(channel));
            // As a render writes them: 8 bits stay 8, wider samples are 16.
            const width = options.bits === 8 ? 1 : 2;
            const out = new Uint8Array(options.frames * options.channels * width);
            let inexact = 0;
            for (let frame = 0; frame < options.frames; ++frame) {
                for (let channel = 0; channel < options.channels; ++channel) {
                    const at = (frame * options.channels + channel) * width;
                    if (width === 1) {
                        const value = planes[channel][frame] * 128 + 128;
                        inexact += Number.isInteger(value) ? 0 : 1;
                        out[at] = value;
                    } else {
                        const value = planes[channel][frame] * 32768;
                        inexact += Number.isInteger(value) ? 0 : 1;
                        out[at] = value & 0xff;
                        out[at + 1] = (value >> 8) & 0xff;
                    }
                }
            }
            let binary = '';
            for (let at = 0; at < out.length; at += 0x8000) {
                binary += String.fromCharCode(...out.subarray(at, at + 0x8000));
            }
            return { samples: btoa(binary), inexact };
        },
        wav.toString('base64'),
        {
            channels,
            rate,
            bits,
            frames,
            effect,
            levels,
            moves,
            bypass,
            track: track === null ? null : { ...track, bytes: track.bytes.toString('base64') },
        },
    );
    if (answer.inexact > 0) {
        throw new Error(`${answer.inexact} samples out of the live path are not the file's samples`);
    }
    return Buffer.from(answer.samples, 'base64');
}
