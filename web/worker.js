// The page's worker: renders, reads WAV files and hands the player their
// samples, so that no file-sized work ever runs where the page is drawn. It
// runs after the engine's script and the streams (streams.js) in the same
// worker, so createKilnmoorEngine and the streams are defined, and the page
// puts the engine module's bytes, in base64, in self.kilnmoorWasm before
// them all. Requests are answered in the order they come: a render runs to
// its end before the next message is read.
//
// Every request carries a ticket, which its answers repeat. Requests:
//   {kind: 'render', source, effect, levels}: Kilnmoor.render. source is an
//       ArrayBuffer, handed over, or a Blob such as a chosen File. Answer:
//       {result, messages}, with bytes (the rendered file, an ArrayBuffer)
//       when result is 0. For a Blob the file comes before it instead, as
//       {piece} answers (ArrayBuffers, in order), and the answer gives its
//       length.
//   {kind: 'inspect', file, size}: what the engine makes of a chosen file.
//       Answer: {result, messages, note}, note naming what a render converts
//       ("24-bit integer, written as 16-bit PCM (format tag 1)"), empty
//       where nothing is.
//   {kind: 'decoded', name, channels, rate, frames, from, samples}: the
//       browser's decoding of the chosen file name, a piece at a time in
//       order: samples holds frames [from, ...) as interleaved floats. The
//       engine narrows them to 16 bits as it narrows a float WAV file's,
//       into a 16-bit WAV file. Answer: {result, messages}, and with the
//       last piece {blob}, the file.
//   {kind: 'prepare', file, size, effect, levels, key, save}: the dialog's
//       ▶ and 保存..., for file, size bytes long when it was chosen (or the
//       file the browser's decoding of it became). effect null plays the file
//       as it is (BYPASS). Otherwise ▶ renders the file, unless the last
//       render has the same key (same file, effect and levels), and 保存...
//       always does: the file may have changed on the disk since, which a
//       chosen File does not tell (it keeps the size and time it had when it
//       was chosen). Answer: {result, messages}, and then for ▶ {wave:
//       {channels, rate, frames}} to play, or for 保存... {blob}. A file the
//       engine cannot read as it is gives {result, messages, unreadable:
//       true}: the player may still decode it. ▶ ends what the last ▶
//       opened; 保存... does too, so the dialog asks for it only where
//       nothing plays.
//   {kind: 'samples', from, frames}: frames of what the last ▶ opened, from
//       frame from on, as one Float32Array per channel. Answer: {channels}.
//   {kind: 'format', file, size}: the format of file as the engine reads
//       it, for live playback. Answer: {result, messages, wave: {channels,
//       rate, bits}}.
//   {kind: 'live', file, size, effect, levels, key}: live playback's render,
//       kept as ▶'s is (and made unless it is kept already). Answer:
//       {result, messages, id, size}: the render's number and the bytes of
//       the rendered file.
//   {kind: 'chunk', id, at, size}: up to size bytes of render number id from
//       byte at on, while it is the one kept. Answer: {bytes}, an
//       ArrayBuffer, or {} when it is not.
//   {kind: 'readLine', line}: a preset's line read as the catalogue reads it.
//       Answer: {preset: {effect, levels}} or {preset: {fault}}, the reason
//       in Japanese.
//   {kind: 'writeLine', effect, levels}: the line of that effect at those
//       levels. Answer: {preset: {line}}.
// While a render runs: {progress: [done, total]}. Should the engine fail to
// start: {engineFailed: reason}. Should it fail in a render: {crashed: true},
// and the worker closes.
'use strict';

const engine = (() => {
    const text = atob(self.kilnmoorWasm);
    const wasmBinary = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) {
        wasmBinary[i] = text.charCodeAt(i);
    }
    delete self.kilnmoorWasm;
    return createKilnmoorEngine({ wasmBinary });
})();
// Nobody waits for the engine before the first request does.
engine.catch(() => {});

const reply = (message, transfer = []) => self.postMessage(message, transfer);

// Runs the engine's function over source and sink, collecting its messages
// and passing its progress on.
function runEngine(module, ticket, source, sink, call) {
    const messages = [];
    let permille = -1;
    module.kilnmoorSource = source;
    module.kilnmoorSink = sink;
    module.kilnmoorMessage = (id, text, detail) => messages.push({ id, text, detail });
    module.kilnmoorProgress = (done, total) => {
        const now = total > 0 ? Math.floor((done * 1000) / total) : 1000;
        if (now !== permille) {
            permille = now;
            reply({ ticket, progress: [done, total] });
        }
    };
    const nameSize = module.lengthBytesUTF8(source.name) + 1;
    const name = module._malloc(nameSize);
    module.stringToUTF8(source.name, name, nameSize);
    try {
        return { result: call(name), messages };
    } finally {
        module._free(name);
        module.kilnmoorSource = module.kilnmoorSink = null;
    }
}

function render(module, ticket, source, sink, effect, levels) {
    return runEngine(module, ticket, source, sink, (name) => module._KilnmoorRender(name, effect, ...levels));
}

// The format of the WAV file in store and where its samples are, as the
// engine's reader finds them: {result, messages, wave}, wave with the note
// on what a render converts.
function readWave(module, ticket, store, name) {
    const source = new StoreSource(store, name);
    let wave = null;
    module.kilnmoorWave = (channels, rate, bits, float, offset, dataBytes, note) => {
        const bytesPerFrame = channels * (bits / 8);
        const bytes = Math.min(dataBytes, store.size - offset);
        wave = { channels, rate, bits, float, offset, frames: Math.floor(bytes / bytesPerFrame), bytesPerFrame, note };
    };
    const answer = runEngine(module, ticket, source, null, (pointer) => module._KilnmoorReadWave(pointer));
    return { ...answer, wave };
}

// What the dialog keeps between requests: the last render, under the key of
// its file, effect and levels and a number of its own; what ▶ plays; and the
// WAV file a browser's decoding is becoming.
let lastRender = null;
let renders = 0;
let playing = null;
let decoding = null;

function inspect(module, { ticket, file, size }) {
    const answer = readWave(module, ticket, new BlobStore(file, size), file.name);
    return { result: answer.result, messages: answer.messages, note: answer.wave?.note ?? '' };
}

// A piece of the browser's decoding into a WAV file: the engine writes its
// header and narrows its samples. The last piece gives the file, as a Blob,
// which the browser keeps on disk where it is large.
async function takeDecoded(module, request) {
    const { ticket, name, channels, rate, frames, from, samples } = request;
    if (from === 0) {
        decoding = new PieceSink();
        const answer = runEngine(module, ticket, { name }, decoding, (pointer) =>
            module._KilnmoorDecodedHeader(pointer, channels, rate, frames),
        );
        if (answer.result !== 0) {
            decoding = null;
            return answer;
        }
    }
    // A piece of a decoding whose start failed: an unexpected failure, as
    // the engine has it.
    if (decoding === null) {
        return { result: 1, messages: [] };
    }
    runEngine(module, ticket, new BytesSource(samples.buffer), decoding, () => module._KilnmoorNarrowDecoded());
    if (from + samples.length / channels < frames) {
        return { result: 0, messages: [] };
    }
    decoding.commit();
    const blob = await decoding.store.toBlob();
    decoding = null;
    return { result: 0, messages: [], blob };
}

// Renders file with effect and levels as the render of key, unless the last
// render is that already and no new one is asked for. Returns the render's
// answer, or null when it was kept.
function keepRender(module, { ticket, file, size, effect, levels, key }, anew) {
    if (!anew && lastRender !== null && lastRender.key === key) {
        return null;
    }
    // Only one render is kept: the last one goes before a new one takes its
    // place in memory.
    lastRender = null;
    const sink = new PieceSink();
    const source = new StoreSource(new BlobStore(file, size), file.name);
    const answer = render(module, ticket, source, sink, effect, levels);
    if (answer.result === 0) {
        lastRender = { key, id: ++renders, store: sink.store, saving: null };
    }
    return answer;
}

async function prepare(module, request) {
    const { ticket, file, size, effect, save } = request;
    playing = null;
    let store;
    if (effect === null) {
        store = new BlobStore(file, size);
    } else {
        const answer = keepRender(module, request, save);
        if (answer !== null && answer.result !== 0) {
            return answer;
        }
        store = lastRender.store;
    }
    if (save) {
        // The pieces go into the Blob, and so does the render kept; live
        // playback reads it from there meanwhile.
        const kept = lastRender;
        kept.saving = store.toBlob();
        const blob = await kept.saving;
        kept.store = new BlobStore(blob);
        kept.saving = null;
        return { result: 0, messages: [], blob };
    }
    const answer = readWave(module, ticket, store, file.name);
    if (answer.result !== 0) {
        return { ...answer, unreadable: true };
    }
    playing = { store, wave: answer.wave };
    const { channels, rate, frames } = answer.wave;
    return { result: 0, messages: [], wave: { channels, rate, frames } };
}

// How a sample of the file at byte at becomes a float, full scale at 1.0.
function sampleReader(wave, view) {
    if (wave.float) {
        // Held to full scale, and NaN silent, as a render holds them.
        const clean = (value) => (Number.isNaN(value) ? 0 : Math.min(1, Math.max(-1, value)));
        return wave.bits === 32 ? (at) => clean(view.getFloat32(at, true)) : (at) => clean(view.getFloat64(at, true));
    }
    switch (wave.bits) {
        case 8:
            return (at) => (view.getUint8(at) - 128) / 128;
        case 16:
            return (at) => view.getInt16(at, true) / 32768;
        case 24:
            return (at) => ((view.getInt8(at + 2) << 16) | view.getUint16(at, true)) / 8388608;
        default:
            return (at) => view.getInt32(at, true) / 2147483648;
    }
}

// Frames of what plays as floats, one array per channel, as Web Audio takes
// them: an 8-bit sample b is (b − 128) / 128, a 16-bit one s is s / 32768,
// and so on for the wider ones BYPASS plays as the file holds them. A file
// that can no longer be read ends there: no arrays.
function samples({ from, frames }) {
    const { store, wave } = playing;
    const count = Math.max(0, Math.min(frames, wave.frames - from));
    let bytes;
    try {
        bytes = store.readAt(wave.offset + from * wave.bytesPerFrame, count * wave.bytesPerFrame);
    } catch {
        return [];
    }
    const read = sampleReader(wave, new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength));
    const width = wave.bits / 8;
    const channels = [];
    for (let channel = 0; channel < wave.channels; ++channel) {
        const out = new Float32Array(count);
        for (let frame = 0, at = channel * width; frame < count; ++frame, at += wave.bytesPerFrame) {
            out[frame] = read(at);
        }
        channels.push(out);
    }
    return channels;
}

// Live playback's render, and its chunks for the worklet's track.
function liveRender(module, request) {
    const answer = keepRender(module, request, false) ?? { result: 0, messages: [] };
    return answer.result === 0 ? { ...answer, id: lastRender.id, size: lastRender.store.size } : answer;
}

async function liveChunk({ id, at, size }) {
    const kept = lastRender;
    if (kept === null || kept.id !== id) {
        return {};
    }
    await kept.saving;
    return { bytes: kept.store.readAt(at, size).buffer };
}

function liveFormat(module, { ticket, file, size }) {
    const answer = readWave(module, ticket, new BlobStore(file, size), file.name);
    if (answer.result !== 0) {
        return answer;
    }
    const { channels, rate, bits } = answer.wave;
    return { ...answer, wave: { channels, rate, bits } };
}

// A preset's line read, or written, by the engine: what it says comes back
// on the module (Bindings.cpp).
function presetLine(module, request) {
    module.kilnmoorPreset = null;
    if (request.kind === 'readLine') {
        const size = module.lengthBytesUTF8(request.line) + 1;
        const line = module._malloc(size);
        module.stringToUTF8(request.line, line, size);
        try {
            module._KilnmoorParsePresetLine(line);
        } finally {
            module._free(line);
        }
    } else {
        module._KilnmoorPresetLineText(request.effect, ...request.levels);
    }
    return module.kilnmoorPreset;
}

function renderForScript(module, request) {
    const { ticket } = request;
    if (request.source instanceof Blob) {
        const blob = request.source;
        const source = new StoreSource(new BlobStore(blob), blob instanceof File ? blob.name : 'memory');
        const sink = new HandingSink((piece) => reply({ ticket, piece }, [piece]));
        const answer = render(module, ticket, source, sink, request.effect, request.levels);
        reply({ ticket, ...answer, length: sink.length });
        return;
    }
    const source = new BytesSource(request.source);
    const sink = new InPlaceSink(source);
    const answer = render(module, ticket, source, sink, request.effect, request.levels);
    if (answer.result === 0) {
        const bytes = sink.take();
        reply({ ticket, ...answer, bytes }, [bytes]);
    } else {
        reply({ ticket, ...answer });
    }
}

self.onmessage = async ({ data: request }) => {
    const { ticket } = request;
    let module;
    try {
        module = await engine;
    } catch (error) {
        // The browser would not run the engine: a policy of the page without
        // WebAssembly, say. Every request gets the reason.
        reply({ ticket, engineFailed: String(error?.message ?? error) });
        return;
    }
    try {
        if (request.kind === 'render') {
            renderForScript(module, request);
        } else if (request.kind === 'inspect') {
            reply({ ticket, ...inspect(module, request) });
        } else if (request.kind === 'decoded') {
            reply({ ticket, ...(await takeDecoded(module, request)) });
        } else if (request.kind === 'prepare') {
            const answer = await prepare(module, request);
            reply({ ticket, ...answer });
        } else if (request.kind === 'readLine' || request.kind === 'writeLine') {
            reply({ ticket, preset: presetLine(module, request) });
        } else if (request.kind === 'live') {
            reply({ ticket, ...liveRender(module, request) });
        } else if (request.kind === 'chunk') {
            const answer = await liveChunk(request);
            reply({ ticket, ...answer }, answer.bytes === undefined ? [] : [answer.bytes]);
        } else if (request.kind === 'format') {
            reply({ ticket, ...liveFormat(module, request) });
        } else if (request.kind === 'samples') {
            const channels = playing === null ? [] : samples(request);
            reply({ ticket, channels }, channels.map((channel) => channel.buffer));
        }
    } catch {
        // Out of memory for the file, or the engine aborted: its module is
        // not to be trusted again.
        reply({ ticket, crashed: true });
        self.close();
    }
};
