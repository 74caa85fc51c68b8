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

// A source in memory: the bytes a script handed over, or a chosen file. The
// engine reads it from the start to the end once; the rendered file is
// written over what it has read (see Sink).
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

// A chosen file, read whole: it is no larger than the rendered file, which
// takes its place in memory. A file that cannot be read, or no longer as it
// was chosen, is an empty source with the reason.
function readFile(blob) {
    const source = new BytesSource(new ArrayBuffer(0), blob instanceof File ? blob.name : 'memory');
    try {
        const buffer = new FileReaderSync().readAsArrayBuffer(blob);
        if (buffer.byteLength < blob.size) {
            source.failure = 1;
        } else {
            source.bytes = new Uint8Array(buffer);
        }
    } catch (error) {
        source.failure = error.name === 'NotFoundError' ? 1 : 2;
    }
    return source;
}

// The rendered file, written over the source's bytes behind the engine's
// reading of them: its header is never longer than the source's, and every
// block is written after the block it comes from was read. So no second
// buffer the size of the file is made, whose every page would be new memory
// to the browser. Should the file ever reach past what has been read (a
// source whose last chunk lacks its pad byte), it goes on in a buffer of its
// own.
class Sink {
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

self.onmessage = async ({ data: request }) => {
    const { ticket } = request;
    const messages = [];
    let module, sink, result;
    try {
        module = await engine;
        const source =
            request.source instanceof Blob ? readFile(request.source) : new BytesSource(request.source);
        sink = new Sink(source);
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
