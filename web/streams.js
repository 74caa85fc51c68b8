// The JavaScript half of the engine's streams, in the page's worker: the
// sources a render reads a file from and the sinks it writes one to, with
// the calls Bindings.cpp makes of them (read, skip, close, size and failure;
// write, commit and discard), and the stores that keep a file, in pieces of
// memory or as a Blob, to be read by position. The worker's script runs it
// before worker.js.

// The dialog reads files and keeps renders in pieces of this size: a render
// of any length never asks for one block of memory the size of the file, and
// a render becomes a download a piece at a time.
const PIECE_BYTES = 8 * 1024 * 1024;

// Why a source could not be read, as the engine takes it: it was read, the
// file is gone (or no longer as it was chosen), the file cannot be read.
const SOURCE_READ = 0;
const SOURCE_GONE = 1;
const SOURCE_UNREADABLE = 2;

// Bytes the engine reads from the start to the end once, from memory: the
// bytes a script handed over. The rendered file is written over what it has
// read (see InPlaceSink).
class BytesSource {
    constructor(buffer, name = 'memory') {
        this.bytes = new Uint8Array(buffer);
        this.next = 0;
        this.name = name;
        this.failure = SOURCE_READ;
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

// Why reading a Blob failed.
function failureOf(error) {
    return error.name === 'NotFoundError' ? SOURCE_GONE : SOURCE_UNREADABLE;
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

// Kilnmoor.render's destination for a Blob, a chosen File say, read a piece
// at a time: the rendered file handed on as it is written, in pieces, each
// given to hand(piece) as an ArrayBuffer of its own and kept no longer. A
// browser moves no buffer of 2 GiB or more out of a worker in one, and the
// page puts the pieces together as they come, so no more than a few of them
// are ever in memory beside the file. The pieces are the file once it is
// committed; until then they may be given up.
class HandingSink {
    constructor(hand) {
        this.hand = hand;
        this.piece = new Uint8Array(PIECE_BYTES);
        this.used = 0;
        this.length = 0;
    }

    write(chunk) {
        for (let done = 0; done < chunk.length; ) {
            const part = chunk.subarray(done, done + PIECE_BYTES - this.used);
            this.piece.set(part, this.used);
            this.used += part.length;
            done += part.length;
            if (this.used === PIECE_BYTES) {
                this.hand(this.piece.buffer);
                this.piece = new Uint8Array(PIECE_BYTES);
                this.used = 0;
            }
        }
        this.length += chunk.length;
    }

    commit() {
        if (this.used > 0) {
            this.hand(this.piece.buffer.slice(0, this.used));
        }
        this.piece = null;
    }

    discard() {
        this.piece = null;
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
// at a time, so that a file of any size is read (Chromium reads no more than
// 2 GiB of a file at once).
class StoreSource {
    constructor(store, name) {
        this.store = store;
        this.name = name;
        this.next = 0;
        this.failure = SOURCE_READ;
        this.window = new Uint8Array(0);
        this.windowAt = 0;
    }

    // What the engine tells a real data size from a placeholder by.
    get size() {
        return this.store.size;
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
