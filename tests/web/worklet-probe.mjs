// The page's live worklet and module, as the page embeds them, run under
// Node's V8 (Chromium's engine) with what an audio worklet gives a
// processor stood in: counts what process() obtains, in the module (its
// allocations) and in JavaScript (the young generation's growth, each
// stretch started right after a collection), while the sliders move at every
// quantum, effects are chosen, BYPASS is pressed, the position moves, the
// render plays from the track and the file ends. Each stretch runs five
// times and counts the middle one: the compilers' own work on the code,
// which comes once, is not the code's. Prints the counts as JSON. Run with
// --expose-gc and --no-liftoff (the module compiled whole before it runs),
// and also with V8's compilers of JavaScript off, to count the code as it
// runs before they have taken it (--no-opt --no-sparkplug --no-maglev).
// Usage: node --expose-gc worklet-probe.mjs PAGE

import { readFileSync } from 'node:fs';
import v8 from 'node:v8';
import { Cli, stereo16 } from './harness.mjs';

const QUANTUM = 128;
const html = readFileSync(process.argv[2], 'utf8');
const embedded = (id) => new RegExp(`<script type="text/plain" id="${id}">([\\s\\S]*?)</script>`).exec(html)[1];

let Processor = null;
globalThis.AudioWorkletProcessor = class {
    constructor() {
        this.port = { answers: [], postMessage: (message) => this.port.answers.push(message), onmessage: null };
    }
};
globalThis.registerProcessor = (name, processor) => {
    Processor = processor;
};
new Function(embedded('kilnmoor-live-worklet'))();
const module = new WebAssembly.Module(Buffer.from(embedded('kilnmoor-live-wasm').trim(), 'base64'));
const processor = new Processor({ processorOptions: { module } });
const send = (data) => processor.port.onmessage({ data });

const wav = stereo16(3 * 44100);
const cli = new Cli();
const render = cli.render(wav, 'chorus', [60, 100, 0]);
cli.close();
send({ kind: 'load', bytes: Uint8Array.from(wav).buffer, effect: 0, levels: [0, 100, 100], columns: 256 });
send({ kind: 'play' });

// What process() is handed, made once: no input, the output's two channels,
// and the sliders as one value each or, as Firefox gives them, one a frame.
const inputs = [];
const outputs = [[new Float32Array(QUANTUM), new Float32Array(QUANTUM)]];
const shapes = [1, QUANTUM].map((length) => ({
    p1: new Float32Array(length),
    p2: new Float32Array(length).fill(100),
    p3: new Float32Array(length),
}));

const youngUsed = () => v8.getHeapSpaceStatistics().find(({ space_name }) => space_name === 'new_space').space_used_size;

function quanta(count, parameters, moving) {
    for (let quantum = 0; quantum < count; ++quantum) {
        // A move at every quantum: the left slider between two levels.
        if (moving) {
            parameters.p1.fill(quantum % 2 === 0 ? 30 : 70);
        }
        processor.process(inputs, outputs, parameters);
    }
}

// What the young generation grows by, what the module allocates and the
// frames played over count quanta after setUp, which plays on.
function count(setUp, parameters, quantaCount, moving) {
    setUp();
    send({ kind: 'play' });
    const position = processor.live.LivePosition();
    globalThis.gc();
    const allocations = processor.live.LiveAllocations();
    const before = youngUsed();
    quanta(quantaCount, parameters, moving);
    const grown = youngUsed() - before;
    const allocated = processor.live.LiveAllocations() - allocations;
    return { js: grown, module: allocated, played: processor.live.LivePosition() - position };
}

// Each stretch is counted beside the same stretch of no quanta, which
// counts what counting takes; of five such counts, the middle one stands.
const middle = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const windows = [];
function measure(name, setUp, parameters, quantaCount, moving = true) {
    const runs = Array.from({ length: 5 }, () => {
        const idle = count(setUp, parameters, 0, moving);
        const busy = count(setUp, parameters, quantaCount, moving);
        return { js: busy.js - idle.js, module: busy.module, played: busy.played };
    });
    windows.push({
        name,
        js: middle(runs.map(({ js }) => js)),
        module: Math.max(...runs.map(({ module }) => module)),
        played: Math.min(...runs.map(({ played }) => played)),
    });
}

// The counting's own code settled first.
for (let round = 0; round < 3; ++round) {
    count(() => send({ kind: 'seek', frame: 0 }), shapes[0], round, true);
}

for (const parameters of shapes) {
    const shape = `${parameters.p1.length} value${parameters.p1.length > 1 ? 's' : ''} a parameter`;
    const seek = (frame) => () => send({ kind: 'seek', frame });
    measure(`sliders moving, ${shape}`, seek(0), parameters, 200);
    for (let effect = 0; effect < 15; ++effect) {
        measure(`effect ${effect} chosen, ${shape}`, () => {
            send({ kind: 'seek', frame: 0 });
            send({ kind: 'effect', effect });
        }, parameters, 8);
    }
    measure(`BYPASS on, ${shape}`, () => {
        seek(0)();
        send({ kind: 'bypass', on: true });
    }, parameters, 50);
    measure(`BYPASS off, ${shape}`, () => {
        seek(0)();
        send({ kind: 'bypass', on: false });
    }, parameters, 50);
    measure(`after a seek, ${shape}`, seek(44100), parameters, 50);
    // The render of the settings that play, whole in the track.
    const track = { kind: 'track', render: shapes.indexOf(parameters) + 1, effect: 13, levels: [60, 100, 0], first: true };
    send({ ...track, bytes: Uint8Array.from(render).buffer });
    send({ kind: 'effect', effect: 13 });
    parameters.p1.fill(60);
    measure(`the render playing, ${shape}`, seek(44100), parameters, 50, false);
    send({ kind: 'status' });
    const { playsRender } = processor.port.answers.at(-1);
    measure(`the end of the file, ${shape}`, seek(3 * 44100 - 300), parameters, 5);
    send({ kind: 'status' });
    const { ended } = processor.port.answers.at(-1);
    windows.push({ name: `what played, ${shape}`, playsRender, ended });
    send({ kind: 'effect', effect: 0 });
}
console.log(JSON.stringify(windows));
