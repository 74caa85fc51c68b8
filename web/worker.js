// The page's worker: renders, reads WAV files and hands the player their
// samples, so that no file-sized work ever runs where the page is drawn. It
// runs after the engine's script in the same worker, so createKilnmoorEngine
// is defined, and the page puts the engine module's bytes, in base64, in
// self.kilnmoorWasm before both. Requests are answered in the order they
// come: a render runs to its end before the next message is read.
//
// Every request carries a ticket, which its answers repeat. Requests:
//   {kind: 'render', source, effect, levels}: Kilnmoor.render. source is an
//       ArrayBuffer, handed over, or a Blob such as a chosen File. Answer:
//       {result, messages, bytes}, bytes (an ArrayBuffer) when result is 0.
//   {kind: 'prepare', file, size, effect, levels, key, save}: the dialog's ▶ and
//       保存..., for file, size bytes long when it was chosen. effect null
//       plays the file as it is (BYPASS). Otherwise the
//       file is rendered, unless the last render has the same key (same
//       file, effect and levels). Answer: {result, messages}, and then for
//       ▶ {wave: {channels, rate, frames}} to play, or for 保存... {blob}.
//       A file the engine cannot read as it is gives {result, messages,
//       unreadable: true}: the player may still decode it.
//   {kind: 'samples', from, frames}: frames of what the last ▶ opened, from
//       frame from on, as one Float32Array per channel. Answer: {channels}.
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

// The dialog reads files and keeps renders in pieces of this size: a render
// of any length never asks for one block of memory the size of the file, and
// a render becomes a download a piece at a time.
const PIECE_BYTES = 8 * 1024 * 1024;

// Bytes the engine reads from the start to the end once, from memory: the
// bytes a script handed over, or a chosen file read whole. The rendered file
// is written over what it has read (see InPlaceSink).
class BytesSource {
    constructor(buffer, name = 'memory') {
        this.bytes = new Uint8Array(buffer);
        this.next = 0;
        this.name = name;
        // Why the file could not be read: 1 when it is gone, 2 when it cannot
        // be read; 0 for a source that was read.
        this.failure = 0;
    }

    get size() {
        return this.bytes.length;
    }

    read(size) {
        const chunk = this.bytes.subarray(this.next, this.next + size);
        this.next += chunk.length;
        return chunk;
    }

    skip(size) {
        this.next = Math.min(this.size, this.next + size);
    }

    close() {
        this.next = this.size;
    }
}

function failureOf(error) {
    return error.name === 'NotFoundError' ? 1 : 2;
}

// A chosen file for Kilnmoor.render, read whole: it is no larger than the
// rendered file, which takes its place in memory. A file that cannot be
// read, or no longer as it was chosen, is an empty source with the reason.
function readWhole(blob) {
    const source = new BytesSource(new ArrayBuffer(0), blob instanceof File ? blob.name : 'memory');
    try {
        const buffer = new FileReaderSync().readAsArrayBuffer(blob);
        if (buffer.byteLength < blob.size) {
            source.failure = 1;
        } else {
            source.bytes = new Uint8Array(buffer);
        }
    } catch (error) {
        source.failure = failureOf(error);
    }
    return source;
}

// Kilnmoor.render's destination: the rendered file, written over the
// source's bytes behind the engine's reading of them. Its header is never
// longer than the source's, and every block is written after the block it
// comes from was read. So no second buffer the size of the file is made,
// whose every page would be new memory to the browser. Should the file ever
// reach past what has been read (a source whose last chunk lacks its pad
// byte), it goes on in a buffer of its own.
class InPlaceSink {
    constructor(source) {
        this.source = source;
        this.bytes = source.bytes;
        this.length = 0;
        this.file = null;
    }

    write(chunk) {
        const end = this.length + chunk.length;
        if (this.source !== null && end > this.source.next) {
            this.source = null;
            this.moveTo(new Uint8Array(Math.max(this.bytes.length, end)));
        } else if (end > this.bytes.length) {
            this.moveTo(new Uint8Array(Math.max(this.bytes.length * 2, end)));
        }
        this.bytes.set(chunk, this.length);
        this.length = end;
    }

    moveTo(bytes) {
        bytes.set(this.bytes.subarray(0, this.length));
        this.bytes = bytes;
    }

    commit() {
        this.file = this.length;
    }

    discard() {
        this.length = 0;
        this.file = null;
    }

    // The committed file in an ArrayBuffer of its own size.
    take() {
        const buffer = this.bytes.buffer;
        return this.file === buffer.byteLength ? buffer : buffer.slice(0, this.file);
    }
}

// A file as pieces of memory, or as a Blob, read by position.
class PieceStore {
    constructor(pieces, size) {
        this.pieces = pieces;
        this.size = size;
    }

    readAt(at, size) {
        const out = new Uint8Array(Math.max(0, Math.min(size, this.size - at)));
        for (let done = 0; done < out.length; ) {
            const piece = this.pieces[Math.floor((at + done) / PIECE_BYTES)];
            const offset = (at + done) % PIECE_BYTES;
            const part = piece.subarray(offset, offset + out.length - done);
            out.set(part, done);
            done += part.length;
        }
        return out;
    }

    // The file as a Blob, made through a stream a piece at a time, each
    // piece let go once it is in: Chromium and Firefox both keep a large
    // Blob made so on disk, so the file is never twice in memory, neither
    // now nor while the browser copies it into a download.
    toBlob() {
        let next = 0;
        const stream = new ReadableStream({
            pull: (controller) => {
                if (next === this.pieces.length) {
                    controller.close();
                    return;
                }
                const piece = this.pieces[next].subarray(0, Math.min(PIECE_BYTES, this.size - next * PIECE_BYTES));
                this.pieces[next++] = null;
                controller.enqueue(piece);
            },
        });
        return new Response(stream, { headers: { 'Content-Type': 'audio/wav' } }).blob();
    }
}

// size: the file's size when it was chosen, where a file it may no longer
// be; by default the Blob's own.
class BlobStore {
    constructor(blob, size = blob.size) {
        this.blob = blob;
        this.size = size;
    }

    // Throws when the file cannot be read, or not as it was chosen: a file
    // gone from the disk reads as shorter than it was.
    readAt(at, size) {
        const bytes = new Uint8Array(new FileReaderSync().readAsArrayBuffer(this.blob.slice(at, at + size)));
        if (bytes.length < Math.min(size, this.size - at)) {
            throw new DOMException('The file is no longer as it was chosen.', 'NotFoundError');
        }
        return bytes;
    }

    toBlob() {
        return Promise.resolve(this.blob);
    }
}

// The engine's view of a store, or of a chosen file: read in order, a piece
// at a time.
class StoreSource {
    constructor(store, name) {
        this.store = store;
        this.name = name;
        this.next = 0;
        this.failure = 0;
        this.window = new Uint8Array(0);
        this.windowAt = 0;
    }

    read(size) {
        const offset = this.next - this.windowAt;
        if (offset >= this.window.length) {
            if (this.next >= this.store.size) {
                return this.window.subarray(0, 0);
            }
            try {
                this.window = this.store.readAt(this.next, Math.max(size, PIECE_BYTES));
            } catch (error) {
                this.failure = failureOf(error);
                this.next = this.store.size;
                return this.window.subarray(0, 0);
            }
            this.windowAt = this.next;
            return this.read(size);
        }
        const chunk = this.window.subarray(offset, offset + size);
        this.next += chunk.length;
        return chunk;
    }

    skip(size) {
        this.next = Math.min(this.store.size, this.next + size);
    }

    close() {
        this.window = new Uint8Array(0);
    }
}

// The dialog's destination: the rendered file in pieces, kept to be played
// again or saved.
class PieceSink {
    constructor() {
        this.pieces = [];
        this.length = 0;
        this.store = null;
    }

    write(chunk) {
        for (let done = 0; done < chunk.length; ) {
            const offset = this.length % PIECE_BYTES;
            if (offset === 0) {
                this.pieces.push(new Uint8Array(PIECE_BYTES));
            }
            const part = chunk.subarray(done, done + PIECE_BYTES - offset);
            this.pieces[this.pieces.length - 1].set(part, offset);
            done += part.length;
            this.length += part.length;
        }
    }

    commit() {
        this.store = new PieceStore(this.pieces, this.length);
    }

    discard() {
        this.pieces = [];
        this.store = null;
    }
}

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
// engine's reader finds them: {result, messages, wave}.
function readWave(module, ticket, store, name) {
    const source = new StoreSource(store, name);
    let wave = null;
    module.kilnmoorWave = (channels, rate, bits, unread, dataBytes) => {
        const offset = source.next - unread;
        const bytesPerFrame = channels * (bits / 8);
        const bytes = Math.min(dataBytes, store.size - offset);
        wave = { channels, rate, bits, offset, frames: Math.floor(bytes / bytesPerFrame), bytesPerFrame };
    };
    const answer = runEngine(module, ticket, source, null, (pointer) => module._KilnmoorReadWave(pointer));
    return { ...answer, wave };
}

// What the dialog keeps between requests: the last render, under the key of
// its file, effect and levels, and what ▶ plays.
let lastRender = null;
let playing = null;

async function prepare(module, request) {
    const { ticket, file, size, effect, levels, key, save } = request;
    let store;
    if (effect === null) {
        store = new BlobStore(file, size);
    } else {
        if (lastRender === null || lastRender.key !== key) {
            // Only one render is kept: the last one goes before a new one
            // takes its place in memory.
            lastRender = playing = null;
            const sink = new PieceSink();
            const source = new StoreSource(new BlobStore(file, size), file.name);
            const answer = render(module, ticket, source, sink, effect, levels);
            if (answer.result !== 0) {
                return answer;
            }
            lastRender = { key, store: sink.store };
        }
        store = lastRender.store;
    }
    if (save) {
        const blob = await store.toBlob();
        // The pieces are in the Blob now; so is the render kept.
        lastRender.store = new BlobStore(blob);
        playing = null;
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

// Frames of what plays as floats, one array per channel, as Web Audio takes
// them: an 8-bit sample b is (b − 128) / 128, a 16-bit one s is s / 32768.
// A file that can no longer be read ends there: no arrays.
function samples({ from, frames }) {
    const { store, wave } = playing;
    const count = Math.max(0, Math.min(frames, wave.frames - from));
    let bytes;
    try {
        bytes = store.readAt(wave.offset + from * wave.bytesPerFrame, count * wave.bytesPerFrame);
    } catch {
        return [];
    }
    const channels = [];
    for (let channel = 0; channel < wave.channels; ++channel) {
        const out = new Float32Array(count);
        if (wave.bits === 8) {
            for (let frame = 0, at = channel; frame < count; ++frame, at += wave.channels) {
                out[frame] = (bytes[at] - 128) / 128;
            }
        } else {
            const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
            for (let frame = 0, at = channel * 2; frame < count; ++frame, at += wave.bytesPerFrame) {
                out[frame] = view.getInt16(at, true) / 32768;
            }
        }
        channels.push(out);
    }
    return channels;
}

function renderForScript(module, request) {
    const { ticket } = request;
    const source =
        request.source instanceof Blob ? readWhole(request.source) : new BytesSource(request.source);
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
        } else if (request.kind === 'prepare') {
            const answer = await prepare(module, request);
            reply({ ticket, ...answer });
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
