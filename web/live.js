// Live playback: the file played through the live stream in an audio
// worklet (live-worklet.js, running the module LiveModule.cpp), while the
// sliders, the effect list and BYPASS act on what is heard. The worker
// renders the whole file with the settings of the moment (worker.js), and
// its render goes to the worklet's track a chunk at a time; playback goes
// over to it as soon as it has come to the play position, and from there
// plays what 保存... writes. One worklet for live mode's whole session, in
// a context at the file's own rate: only a file at another rate, or with
// other channels, makes them again.

// How much of a render goes to the worklet in one message, and how many
// such messages may be on their way at once.
const LIVE_CHUNK_BYTES = 256 * 1024;
const LIVE_CHUNKS_AHEAD = 2;

// Why the live path cannot play a file; ▶ plays it then as it always did.
class LiveUnavailable extends Error {}

class LivePlayer {
    constructor(worker) {
        this.worker = worker;
        // Counts the sessions of live mode: what one began, another does not finish.
        this.session = 0;
        this.module = null;
        this.context = null;
        this.heldFrames = 0;
        this.firstStart = 0;
        this.workletAdded = null;
        this.node = null;
        this.channels = 0;
        // Answers awaited from the worklet, in the order asked.
        this.awaited = [];
        // The file in the worklet: {number, file, size, rate, channels, bits,
        // frames, outline}; the number of the file on its way there; and the
        // number of a file that made the module fail.
        this.loaded = null;
        this.loading = -1;
        this.refused = -1;
        this.playing = false;
        // Counts ▶: an end the worklet told of before the last ▶ is over.
        this.plays = 0;
        // The frame playback last started from, which nothing heard is before.
        this.startFrame = 0;
        this.outputLost = 0;
        // The render to make next, and the renders asked for so far.
        this.wanted = null;
        this.renders = 0;
        this.rendering = false;
        // The render the track holds whole: {number, key}.
        this.fed = null;
        // Told when playback ends other than by the file's end ('noOutput',
        // 'failed'), when the worklet has failed, and when a render fails
        // (the worker's answer).
        this.onEnd = null;
        this.onBroken = null;
        this.onRenderFailed = null;
    }

    // The module's bytes are in the page, compiled once.
    compile() {
        if (this.module === null) {
            const text = atob(document.getElementById('kilnmoor-live-wasm').textContent.trim());
            const bytes = Uint8Array.from(text, (letter) => letter.charCodeAt(0));
            this.module = WebAssembly.compile(bytes);
        }
        return this.module;
    }

    // A worklet's module must have an address: a data: address, as a file
    // opened from disk cannot give Chromium a blob: one.
    static workletUrl() {
        const text = document.getElementById('kilnmoor-live-worklet').textContent;
        return `data:text/javascript;charset=utf-8,${encodeURIComponent(text)}`;
    }

    // The next answer of this kind from the worklet.
    expect(kind) {
        if (this.node === null) {
            return Promise.reject(new LiveUnavailable('no worklet'));
        }
        return new Promise((resolve, reject) => this.awaited.push({ kind, resolve, reject }));
    }

    heard(data) {
        if (data.kind === 'failed') {
            this.broken(data.reason);
            return;
        }
        const index = this.awaited.findIndex(({ kind }) => kind === data.kind);
        if (index >= 0) {
            this.awaited.splice(index, 1)[0].resolve(data);
        }
    }

    // The worklet's module failed (out of memory for a file, say): the
    // worklet goes, and the file it failed on plays as ▶ always did.
    broken(reason) {
        this.refused = this.loaded?.number ?? this.loading;
        this.dropNode(new LiveUnavailable(reason));
        this.onBroken?.();
        if (this.playing) {
            this.playing = false;
            this.onEnd?.('failed');
        }
    }

    dropNode(reason) {
        if (this.node !== null) {
            this.node.port.postMessage({ kind: 'close' });
            this.node.port.onmessage = null;
            this.node.disconnect();
            this.node = null;
        }
        this.loaded = null;
        this.channels = 0;
        for (const { reject } of this.awaited.splice(0)) {
            reject(reason);
        }
    }

    post(message, transfer = []) {
        this.node?.port.postMessage(message, transfer);
    }

    // A context at rate with a worklet of channels outputs, made where there
    // is none yet.
    async open(rate, channels, levels) {
        if (this.context !== null && this.context.sampleRate !== rate) {
            this.close();
        }
        try {
            if (this.context === null) {
                // 20 ms held before the output, not the least the browser
                // can: the worklet's thread has no priority over a busy
                // machine's, and Chromium's 'interactive' leaves it 11.6 ms,
                // too little to ride out being passed over. A slider still
                // reaches the sound server well inside 100 ms. (Firefox
                // holds what it holds whatever is asked.)
                this.context = new AudioContext({ sampleRate: rate, latencyHint: 0.02 });
                this.firstStart = performance.now();
                // What the context holds before its output, in frames; asked
                // once, as it is made. What the output holds after it is not
                // asked for at all: asking for it (outputLatency,
                // getOutputTimestamp) while the worklet runs can hold
                // Firefox's page up for good.
                this.heldFrames = Math.round((this.context.baseLatency || 0) * rate);
                this.context.onstatechange = () => this.watchOutput();
                this.workletAdded = this.context.audioWorklet.addModule(LivePlayer.workletUrl());
            }
            await this.workletAdded;
            if (this.node === null || this.channels !== channels) {
                this.dropNode(new LiveUnavailable('another file'));
                const [p1, p2, p3] = levels;
                this.node = new AudioWorkletNode(this.context, 'kilnmoor-live', {
                    numberOfInputs: 0,
                    numberOfOutputs: 1,
                    outputChannelCount: [channels],
                    parameterData: { p1, p2, p3 },
                    processorOptions: { module: await this.compile() },
                });
                this.node.port.onmessage = ({ data }) => this.heard(data);
                this.node.onprocessorerror = () => this.broken('the worklet failed');
                this.node.connect(this.context.destination);
                this.channels = channels;
                const ready = this.expect('ready');
                await ready;
            }
        } catch (error) {
            // No worklet here: the browser has none, or a policy of the page
            // refuses its module; the file plays as ▶ always did.
            throw error instanceof LiveUnavailable ? error : new LiveUnavailable(String(error?.message ?? error));
        }
    }

    // Takes file number `number` into the worklet, to play from its start
    // with settings ({effect, levels}), outlined in columns columns. Returns
    // what the worklet says of it ({result, rate, channels, bits, frames,
    // outline}); throws LiveUnavailable where the live path cannot play it.
    async load(file, size, number, settings, columns) {
        if (number === this.refused) {
            throw new LiveUnavailable('the live path failed on this file');
        }
        this.pause();
        this.loaded = this.fed = null;
        this.loading = number;
        const session = this.session;
        const stillOpen = () => {
            if (session !== this.session) {
                throw new LiveUnavailable('closed');
            }
        };
        const format = await this.worker.request({ kind: 'format', file, size });
        stillOpen();
        if (format.result !== 0) {
            throw new LiveUnavailable('not a file the engine reads');
        }
        const { rate, channels } = format.wave;
        await this.open(rate, channels, settings.levels);
        let bytes;
        try {
            bytes = await file.slice(0, size).arrayBuffer();
        } catch (error) {
            throw new LiveUnavailable(String(error?.message ?? error));
        }
        stillOpen();
        const loaded = this.expect('loaded');
        this.post({ kind: 'load', bytes, effect: settings.effect, levels: settings.levels, columns }, [bytes]);
        const answer = await loaded;
        if (answer.result !== 0) {
            throw new LiveUnavailable(`the live stream does not take it (${answer.result})`);
        }
        this.loaded = { number, file, size, ...answer };
        this.startFrame = 0;
        return this.loaded;
    }

    get isPlaying() {
        return this.playing;
    }

    // Whether the sound output runs, or starts soon; a context's first start
    // may take a few seconds (as Player.outputReady).
    async outputReady() {
        if (this.context.state !== 'running') {
            const wait = Math.max(OUTPUT_WAIT_MS, this.firstStart + FIRST_OUTPUT_WAIT_MS - performance.now());
            await Promise.race([this.context.resume().catch(() => {}), delay(wait)]);
        }
        return this.context.state === 'running';
    }

    // An output that stops while the file plays, and does not come back,
    // ends the playback.
    watchOutput() {
        clearTimeout(this.outputLost);
        if (this.playing && this.context?.state !== 'running') {
            this.outputLost = setTimeout(() => {
                if (this.playing && this.context?.state !== 'running') {
                    this.pause();
                    this.onEnd?.('noOutput');
                }
            }, OUTPUT_WAIT_MS);
        }
    }

    // ▶ from position, where the worklet stopped: from the start after the end.
    play(position) {
        this.startFrame = position < (this.loaded?.frames ?? 0) ? position : 0;
        this.playing = true;
        this.plays += 1;
        this.post({ kind: 'play' });
    }

    pause() {
        clearTimeout(this.outputLost);
        this.playing = false;
        this.post({ kind: 'pause' });
    }

    seek(frame) {
        this.startFrame = frame;
        this.post({ kind: 'seek', frame });
    }

    // The sliders are the worklet's parameters: a move is heard from the
    // quantum that starts after it.
    move(levels) {
        if (this.node !== null) {
            levels.forEach((level, index) => {
                this.node.parameters.get(`p${index + 1}`).value = level;
            });
        }
    }

    choose(effect) {
        this.post({ kind: 'effect', effect });
    }

    bypass(on) {
        this.post({ kind: 'bypass', on });
    }

    // What plays now, from the worklet ({kind: 'status', ...}, see
    // live-worklet.js), with the frame being heard: the worklet's position
    // less what the context holds before its output.
    async status() {
        const plays = this.plays;
        const answer = this.expect('status');
        this.post({ kind: 'status' });
        const status = await answer;
        const heard = status.playing ? Math.max(this.startFrame, status.position - this.heldFrames) : status.position;
        return { ...status, ended: status.ended && plays === this.plays, heard };
    }

    // Asks for a render of the file with settings ({effect, levels, key},
    // key as the worker keeps renders), to go to the worklet's track. One
    // render at a time: settings that change meanwhile are rendered next,
    // the last ones only.
    render(settings) {
        if (this.loaded === null) {
            return;
        }
        const { number, file, size } = this.loaded;
        this.wanted = { ...settings, number, file, size };
        if (!this.rendering) {
            this.rendering = true;
            this.renderWanted().finally(() => {
                this.rendering = false;
            });
        }
    }

    async renderWanted() {
        let again = true;
        while (this.wanted !== null) {
            const settings = this.wanted;
            this.wanted = null;
            if (this.fed?.number === settings.number && this.fed.key === settings.key) {
                continue;
            }
            const { file, size, effect, levels, key } = settings;
            const answer = await this.worker.request({ kind: 'live', file, size, effect, levels, key });
            if (answer.result !== 0) {
                this.onRenderFailed?.(answer, settings.number);
            } else if (this.wanted === null) {
                const gone = await this.feed(settings, answer.id, answer.size).catch(() => false);
                // A render of 保存... takes the kept one's place: the track
                // starts over from it, once.
                if (gone && again && this.wanted === null) {
                    again = false;
                    this.wanted = settings;
                }
            }
        }
    }

    // The worker's render number id of settings, size bytes, to the worklet
    // in chunks, until a newer render is wanted or the file is another.
    // True when the worker no longer keeps it.
    async feed(settings, id, size) {
        const render = ++this.renders;
        const written = [];
        this.fed = null;
        for (let at = 0; at < size; ) {
            if (this.wanted !== null || this.loaded?.number !== settings.number) {
                break;
            }
            const { bytes } = await this.worker.request({ kind: 'chunk', id, at, size: LIVE_CHUNK_BYTES });
            if (bytes === undefined) {
                await Promise.all(written);
                return true;
            }
            if (this.loaded?.number !== settings.number) {
                break;
            }
            written.push(this.expect('written'));
            const first = at === 0;
            // Counted before it goes: a buffer handed over is empty here.
            at += bytes.byteLength;
            this.post({ kind: 'track', render, effect: settings.effect, levels: settings.levels, first, bytes }, [bytes]);
            if (written.length >= LIVE_CHUNKS_AHEAD) {
                await written.shift();
            }
            if (at >= size) {
                await Promise.all(written);
                this.fed = { number: settings.number, key: settings.key };
            }
        }
        await Promise.all(written);
        return false;
    }

    // Ends live playback and lets the worklet and its memory go.
    close() {
        this.session += 1;
        this.pause();
        this.dropNode(new LiveUnavailable('closed'));
        this.wanted = null;
        if (this.context !== null) {
            this.context.onstatechange = null;
            this.context.close().catch(() => {});
            this.context = null;
            this.workletAdded = null;
        }
    }
}
