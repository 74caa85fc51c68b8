// The page's render worker. It runs after the engine's script in the same
// worker, so createKilnmoorEngine is defined. Requests are answered in the
// order they come: a render runs to its end before the next message is read.
//
// Request: {ticket, bytes (an ArrayBuffer, handed over), effect (a position
// in the catalogue), levels (three integers, 0 to 100)}.
// Answers: {ticket, progress: [done, total]} while it runs, then {ticket,
// result, messages: [{id, text}], bytes} with the rendered file when the
// result is 0. Should the engine itself fail, {ticket, crashed: true} comes
// and the worker closes.
'use strict';

const engine = createKilnmoorEngine();

// The destination: the rendered file is collected in one buffer, sized at
// first to what the source allows (the rendered file never takes more than
// the source and a pad byte).
class Sink {
    constructor(capacity) {
        this.bytes = new Uint8Array(Math.max(capacity, 64));
        this.length = 0;
        this.file = null;
    }

    write(chunk) {
        if (this.length + chunk.length > this.bytes.length) {
            const grown = new Uint8Array(Math.max(this.bytes.length * 2, this.length + chunk.length));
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
        return buffer.transfer ? buffer.transfer(this.file) : buffer.slice(0, this.file);
    }
}

self.onmessage = async ({ data: request }) => {
    const { ticket } = request;
    const messages = [];
    let module, sink, result;
    try {
        module = await engine;
        const source = new Uint8Array(request.bytes);
        sink = new Sink(source.length + 1);
        let permille = -1;
        module.kilnmoorSource = { bytes: source, next: 0 };
        module.kilnmoorSink = sink;
        module.kilnmoorMessage = (id, text) => messages.push({ id, text });
        module.kilnmoorProgress = (done, total) => {
            const now = total > 0 ? Math.floor((done * 1000) / total) : 1000;
            if (now !== permille) {
                permille = now;
                self.postMessage({ ticket, progress: [done, total] });
            }
        };
        result = module._KilnmoorRender(request.effect, ...request.levels);
    } catch {
        // Out of memory for the file, or the engine aborted: its module is
        // not to be trusted again.
        self.postMessage({ ticket, crashed: true });
        self.close();
        return;
    } finally {
        if (module)
            module.kilnmoorSource = module.kilnmoorSink = null;
    }
    if (result === 0) {
        const bytes = sink.take();
        self.postMessage({ ticket, result, messages, bytes }, [bytes]);
    } else {
        self.postMessage({ ticket, result, messages });
    }
};
