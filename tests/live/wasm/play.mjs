// Plays a WAV file through the standalone live module in 128-frame quanta,
// as an audio worklet would, and checks what comes out against the command
// line: every effect with its sliders still; one with its sliders moved at a
// quantum, against the command line's render of the new levels handed over
// as the page's worker would hand it; and the module's imports.
// Usage: node play.mjs MODULE WAV CLI
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [modulePath, wavPath, cli] = process.argv.slice(2);
const module = new WebAssembly.Module(fs.readFileSync(modulePath));
const imports = WebAssembly.Module.imports(module).map((entry) => `${entry.module}.${entry.name}`);
if (imports.join() !== 'wasi_snapshot_preview1.proc_exit') {
    console.error(`the module asks for more than a way to end: ${imports.join(', ')}`);
    process.exit(1);
}
const live = new WebAssembly.Instance(module, {
    wasi_snapshot_preview1: { proc_exit: (code) => { throw new Error(`the module ended with ${code}`); } },
}).exports;
live._initialize();

const wav = fs.readFileSync(wavPath);
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kilnmoor-live-'));
const rendered = (effect, levels) => {
    const out = path.join(folder, 'out.wav');
    execFileSync(cli, ['render', wavPath, out, '--quiet', '--effect', String(effect), '--p1', String(levels[0]),
        '--p2', String(levels[1]), '--p3', String(levels[2])], { stdio: ['ignore', 'ignore', 'ignore'] });
    return fs.readFileSync(out);
};
const file = live.LiveBuffer(wav.length);
new Uint8Array(live.memory.buffer, file, wav.length).set(wav);
const frameBytes = wav.readUInt16LE(32);
const quantum = live.LiveBuffer(128 * frameBytes);
const pull = (frames) => {
    const chunks = [];
    for (let done = 0; done < frames;) {
        const got = live.LivePull(quantum, Math.min(128, frames - done));
        if (got === 0)
            break;
        chunks.push(Buffer.from(new Uint8Array(live.memory.buffer, quantum, got * frameBytes)));
        done += got;
    }
    return Buffer.concat(chunks);
};

let failed = 0;
for (let effect = 0; effect < 15; ++effect) {
    if (live.LiveLoad(file, wav.length, effect) !== 0)
        throw new Error(`the module does not take ${wavPath}`);
    if (!pull(Infinity).equals(rendered(effect, [0, 100, 100]).subarray(44))) {
        console.error(`effect ${effect}: not the command line's samples`);
        ++failed;
    }
}

// Moved at quantum 40; the render of the new levels arrives in pieces, and
// from the next quantum on the command line's samples play.
const moved = [80, 20, 50];
live.LiveLoad(file, wav.length, 7);
pull(40 * 128);
moved.forEach((level, slider) => live.LiveMoveLevel(slider, level));
pull(128);
const render = rendered(7, moved);
live.LiveBegin(live.LiveKey(7, ...moved));
const piece = live.LiveBuffer(4096);
for (let at = 0; at < render.length; at += 4096) {
    const part = render.subarray(at, at + 4096);
    new Uint8Array(live.memory.buffer, piece, part.length).set(part);
    live.LiveWrite(piece, part.length);
}
if (!pull(Infinity).equals(render.subarray(44 + 41 * 128 * frameBytes))) {
    console.error('after the render of the moved levels: not the command line\'s samples');
    ++failed;
}
fs.rmSync(folder, { recursive: true });
process.exit(failed === 0 ? 0 : 1);
