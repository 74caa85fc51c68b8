// The page's render worker. It runs after the engine's script in the same
// worker, so createKilnmoorEngine is defined. Requests are answered in the
// order they come: a render runs to its end before the next message is read.
//
// Request: {ticket, source (an ArrayBuffer, handed over, or a Blob such as
// the chosen File), effect (a position in the catalogue), levels (three
// integers, 0 to 100)}.
// Answers: {ticket, progress: [done, total]} while it runs, then {ticket,
// result, messages: [{id, text, detail}], bytes} with the rendered file when
// the result is 0. Should the engine itself fail, {ticket, crashed: true} comes
// and the worker closes.
'use strict';

const engine = createKilnmoorEngine();

// How much of a file is read at a time.
const WINDOW_BYTES = 4 * 1024 * 1024;

// A source in memory.
class BytesSource {
    constructor(buffer) {
        this.bytes = new Uint8Array(buffer);
        this.next = 0;
        this.name = 'memory';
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

// A file, read a window at a time so that it is never whole in memory. A
// file that cannot be read, or no longer, ends where it fails, and failure
// says why: 1 for a file gone, 2 for one that cannot be read.
class FileSource {
    constructor(blob) {
        this.blob = blob;
        this.reader = new FileReaderSync();
        this.window = new Uint8Array(0);
        this.windowStart = 0;
        this.next = 0;
        this.name = blob instanceof File ? blob.name : 'memory';
        this.failure = 0;
    }

    get size() {
        return this.blob.size;
    }

    read(size) {
        if (this.next < this.windowStart || this.next >= this.windowStart + this.window.length) {
            const window = this.readWindow();
            if (window === null) {
                this.close();
                return new Uint8Array(0);
            }
            this.window = window;
            this.windowStart = this.next;
        }
        const offset = this.next - this.windowStart;
        const chunk = this.window.subarray(offset, offset + size);
        this.next += chunk.length;
        return chunk;
    }

    // The window from this.next on, or null with failure set.
    readWindow() {
        const wanted = Math.min(WINDOW_BYTES, this.size - this.next);
        try {
            const window = new Uint8Array(this.reader.readAsArrayBuffer(this.blob.slice(this.next, this.next + wanted)));
            // A file deleted since it was chosen reads as empty, and may give
            // its size as 0: reading that little whole is what fails then.
            if (this.size === 0) {
                this.reader.readAsArrayBuffer(this.blob);
            }
            if (window.length < wanted) {
                this.failure = 1;
                return null;
            }
            return window;
        } catch (error) {
            this.failure = error.name === 'NotFoundError' ? 1 : 2;
            return null;
        }
    }

    skip(size) {
        this.next = Math.min(this.size, this.next + size);
    }

    close() {
        this.next = this.size;
        this.window = new Uint8Array(0);
    }
}

// "RIFF", read as a big-endian number.
const RIFF = 0x52494646;

// The length of the file whose first bytes are chunk, as its RIFF header
// gives it, or 0.
function announcedLength(chunk) {
    if (chunk.length < 8) {
        return 0;
    }
    const header = new DataView(chunk.buffer, chunk.byteOffset, 8);
    return header.getUint32(0) === RIFF ? header.getUint32(4, true) + 8 : 0;
}

// The destination, collected in one buffer. The engine's header gives the
// length of the whole file, so the buffer is made once, at its size.
class Sink {
    constructor() {
        this.bytes = new Uint8Array(0);
        this.length = 0;
        this.file = null;
    }

    write(chunk) {
        if (this.length + chunk.length > this.bytes.length) {
            const announced = this.length === 0 ? announcedLength(chunk) : 0;
            const grown = new Uint8Array(Math.max(announced, this.bytes.length * 2, this.length + chunk.length));
            grown.set(this.bytes.subarray(0, this.length));
            this.bytes = grown;
        }
        this.bytes.set(chunk, this.length);
        this.length += chunk.length;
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

self.onmessage = async ({ data: request }) => {
    const { ticket } = request;
    const messages = [];
    let module, sink, result;
    try {
        module = await engine;
        const source =
            request.source instanceof Blob ? new FileSource(request.source) : new BytesSource(request.source);
        sink = new Sink();
        let permille = -1;
        module.kilnmoorSource = source;
        module.kilnmoorSink = sink;
        module.kilnmoorMessage = (id, text, detail) => messages.push({ id, text, detail });
        module.kilnmoorProgress = (done, total) => {
            const now = total > 0 ? Math.floor((done * 1000) / total) : 1000;
            if (now !== permille) {
                permille = now;
                self.postMessage({ ticket, progress: [done, total] });
            }
        };
        const nameSize = module.lengthBytesUTF8(source.name) + 1;
        const name = module._malloc(nameSize);
        module.stringToUTF8(source.name, name, nameSize);
        try {
            result = module._KilnmoorRender(name, request.effect, ...request.levels);
        } finally {
            module._free(name);
        }
    } catch {
        // Out of memory for the file, or the engine aborted: its module is
        // not to be trusted again.
        self.postMessage({ ticket, crashed: true });
        self.close();
        return;
    } finally {
        if (module) {
            module.kilnmoorSource = module.kilnmoorSink = null;
        }
    }
    if (result === 0) {
        const bytes = sink.take();
        self.postMessage({ ticket, result, messages, bytes }, [bytes]);
    } else {
        self.postMessage({ ticket, result, messages });
    }
};
