// The worker client that the dialog and the interface for scripts share:
// workers running worker.js, and the messages of a request that failed.

// Made from the script text in this page, as a file opened from disk cannot
// start a worker from a file of its own. Each request is answered once, as
// worker.js says, and the answers of a worker that has gone are {crashed:
// true}; the next request starts a new one.
class EngineWorker {
    constructor() {
        this.worker = null;
        this.url = null;
        this.jobs = new Map();
        this.nextTicket = 1;
    }

    start() {
        if (this.worker === null) {
            const wasm = document.getElementById('kilnmoor-wasm').textContent.trim();
            const script = document.getElementById('kilnmoor-worker').textContent;
            this.url = URL.createObjectURL(
                new Blob([`self.kilnmoorWasm = '${wasm}';\n`, script], { type: 'text/javascript' }),
            );
            this.worker = new Worker(this.url);
            this.worker.onmessage = ({ data }) => this.answer(data);
            this.worker.onerror = () => this.crash();
        }
        return this.worker;
    }

    // onProgress(done, total) hears how far a render has got; onPiece(piece)
    // takes each piece of a file handed over in pieces.
    request(message, { onProgress = null, onPiece = null, transfer = [] } = {}) {
        const ticket = this.nextTicket++;
        const worker = this.start();
        return new Promise((resolve) => {
            this.jobs.set(ticket, { resolve, onProgress, onPiece });
            worker.postMessage({ ...message, ticket }, transfer);
        });
    }

    answer(data) {
        const job = this.jobs.get(data.ticket);
        if (job === undefined) {
            return;
        }
        if (data.progress) {
            job.onProgress?.(...data.progress);
        } else if (data.piece) {
            job.onPiece?.(data.piece);
        } else if (data.crashed) {
            this.crash();
        } else {
            this.jobs.delete(data.ticket);
            job.resolve(data);
        }
    }

    crash() {
        this.worker.terminate();
        URL.revokeObjectURL(this.url);
        this.worker = this.url = null;
        for (const job of this.jobs.values()) {
            job.resolve({ crashed: true });
        }
        this.jobs.clear();
    }
}

// The messages of an answer that failed: the engine's, or those of a worker
// that had to go or a browser that would not run the engine.
function failureMessages(answer) {
    if (answer.engineFailed !== undefined) {
        return [{ id: ERROR_CREATE_DEST, text: texts.noWebAssembly, detail: answer.engineFailed }];
    }
    if (answer.crashed) {
        return [{ id: ERROR_CREATE_DEST, text: catalogue.errors[ERROR_CREATE_DEST], detail: '' }];
    }
    return answer.messages;
}
