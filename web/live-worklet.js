// The page's audio worklet for live playback: the live stream's module
// (LiveModule.cpp), compiled by the page and handed over as
// processorOptions.module, instantiated once for the processor's life. Each
// process() plays one quantum of the file in the stream's own samples, a
// 16-bit one s as s / 32768 and an 8-bit one b as (b - 128) / 128, and does
// nothing else: it obtains no memory, in JavaScript or in the module, and
// posts nothing. What obtains memory (a file taken in, the answers to the
// page) happens in the port's message handler.
//
// The sliders are the k-rate parameters p1, p2 and p3, levels 0 to 100: a
// new value is the stream's move at the start of that quantum. Messages on
// the port, each taken before the next quantum:
//   {kind: 'load', bytes, effect, levels, columns}: plays the file in bytes
//       (an ArrayBuffer, handed over) from its start with that effect and
//       those levels, outlined in columns columns, stopped. Answer:
//       {kind: 'loaded', result, channels, rate, bits, frames, outline},
//       result 0, or the error id of a file the stream does not take.
//   {kind: 'play'}, {kind: 'pause'}: ▶ from where it stopped (from the
//       start after the end), and ■.
//   {kind: 'effect', effect}, {kind: 'bypass', on}, {kind: 'seek', frame}.
//   {kind: 'track', render, effect, levels, first, bytes}: the next chunk
//       of the worker's render number render of those settings, as the
//       render's file holds it, header first; first on its first chunk.
//       Chunks of a render older than the last one begun are dropped.
//       Answer: {kind: 'written', render}.
//   {kind: 'status'}: what plays, for the strip. Answer: {kind: 'status',
//       position, playing, ended, playsRender, ready, levelChange, outline}:
//       ready, the frames of the render of the settings that play there
//       are, and outline, the render's, while the track holds it.
//   {kind: 'close'}: the processor ends.
// As it starts, the processor says {kind: 'ready'}, or {kind: 'failed',
// reason}; after a failure of the module, every answer is {kind: 'failed',
// reason}.
'use strict';

const QUANTUM = 128;
const SLIDER_PARAMETERS = ['p1', 'p2', 'p3'];

class KilnmoorLiveProcessor extends AudioWorkletProcessor {
    static get parameterDescriptors() {
        // The stream holds each level to the sliders' range.
        return SLIDER_PARAMETERS.map((name) => ({ name, defaultValue: 0, automationRate: 'k-rate' }));
    }

    constructor(options) {
        super();
        this.live = null;
        this.failure = null;
        this.closed = false;
        this.loaded = false;
        this.playing = false;
        this.ended = false;
        // The render the track takes; where in the module's memory the
        // parameters go and each channel's plane of the quantum comes out.
        this.render = -1;
        this.parameters = [];
        this.planes = [];
        this.port.onmessage = ({ data }) => this.receive(data);
        try {
            const instance = new WebAssembly.Instance(options.processorOptions.module, {
                env: { emscripten_notify_memory_growth: () => this.viewPlanes() },
                wasi_snapshot_preview1: {
                    proc_exit: (code) => {
                        throw new Error(`the live module ended with ${code}`);
                    },
                },
            });
            this.live = instance.exports;
            this.live._initialize();
            this.live.LiveCreate();
            this.port.postMessage({ kind: 'ready' });
        } catch (error) {
            this.fail(error);
        }
    }

    fail(error) {
        this.live = null;
        this.loaded = this.playing = false;
        this.failure = String(error?.message ?? error);
        this.port.postMessage({ kind: 'failed', reason: this.failure });
    }

    // Views of the parameters and of the quantum's planes, made again
    // whenever the module's memory has grown (which detaches the views).
    viewPlanes() {
        if (this.live === null || !this.loaded) {
            this.planes = [];
            return;
        }
        const parameters = this.live.LiveParameters() >>> 0;
        this.parameters = SLIDER_PARAMETERS.map(
            (_, slider) => new Float32Array(this.live.memory.buffer, parameters + slider * QUANTUM * 4, QUANTUM),
        );
        const at = this.live.LivePlanes() >>> 0;
        this.planes = Array.from(
            { length: this.live.LiveChannels() },
            (_, channel) => new Float32Array(this.live.memory.buffer, at + channel * QUANTUM * 4, QUANTUM),
        );
    }

    bytesAt(pointer, size) {
        return new Uint8Array(this.live.memory.buffer, pointer >>> 0, size);
    }

    // The module's outline, the source's or the render's, as [low, high]
    // pairs in an Int16Array; an empty column has its low above its high.
    outline(render) {
        const columns = this.live.LiveOutline(render ? 1 : 0);
        return new Int16Array(this.live.memory.buffer, this.live.LiveOutlineData() >>> 0, 2 * columns).slice();
    }

    receive(message) {
        if (this.live === null) {
            this.port.postMessage({ kind: 'failed', reason: this.failure });
            return;
        }
        try {
            this.answer(message);
        } catch (error) {
            this.fail(error);
        }
    }

    answer(message) {
        const live = this.live;
        switch (message.kind) {
            case 'load': {
                this.loaded = this.playing = this.ended = false;
                const bytes = new Uint8Array(message.bytes);
                this.bytesAt(live.LiveFileBuffer(bytes.length), bytes.length).set(bytes);
                const [p1, p2, p3] = message.levels;
                const result = live.LiveLoad(message.effect, p1, p2, p3, message.columns);
                this.loaded = result === 0;
                this.render = -1;
                this.viewPlanes();
                this.port.postMessage({
                    kind: 'loaded',
                    result,
                    channels: live.LiveChannels(),
                    rate: live.LiveSampleRate(),
                    bits: live.LiveBits(),
                    frames: live.LiveFrames(),
                    outline: this.loaded ? this.outline(false) : new Int16Array(0),
                });
                break;
            }
            case 'play':
                if (this.loaded) {
                    if (live.LiveAtEnd()) {
                        live.LiveSeek(0);
                    }
                    this.playing = true;
                    this.ended = false;
                }
                break;
            case 'pause':
                this.playing = false;
                break;
            case 'effect':
                live.LiveChooseEffect(message.effect);
                break;
            case 'bypass':
                live.LiveSetBypass(message.on ? 1 : 0);
                break;
            case 'seek':
                live.LiveSeek(message.frame);
                this.ended = false;
                break;
            case 'track':
                this.write(message);
                break;
            case 'status': {
                const key = live.LivePlayingKey();
                const holds = this.loaded && live.LiveTrackHolds(key) !== 0;
                this.port.postMessage({
                    kind: 'status',
                    position: live.LivePosition(),
                    playing: this.playing,
                    ended: this.ended,
                    playsRender: live.LivePlaysRender() !== 0,
                    ready: live.LiveReadyFrames(key),
                    levelChange: live.LiveLevelChange(key),
                    outline: holds ? this.outline(true) : null,
                });
                break;
            }
            case 'close':
                this.closed = true;
                break;
        }
    }

    write({ render, effect, levels, first, bytes }) {
        const live = this.live;
        if (first && render > this.render && this.loaded) {
            this.render = render;
            live.LiveTrackBegin(live.LiveKey(effect, levels[0], levels[1], levels[2]));
        }
        if (render === this.render) {
            const chunk = new Uint8Array(bytes);
            const room = live.LiveChunkBytes();
            for (let at = 0; at < chunk.length; at += room) {
                const part = chunk.subarray(at, at + room);
                this.bytesAt(live.LiveChunk(), part.length).set(part);
                live.LiveTrackWrite(part.length);
            }
        }
        this.port.postMessage({ kind: 'written', render });
    }

    process(inputs, outputs, parameters) {
        if (this.closed) {
            return false;
        }
        if (!this.loaded) {
            return true;
        }
        try {
            // Copied, not read: a value read would be a new number in memory.
            for (let slider = 0; slider < SLIDER_PARAMETERS.length; ++slider) {
                this.parameters[slider].set(parameters[SLIDER_PARAMETERS[slider]]);
            }
            this.live.LiveTakeParameters();
            if (this.playing) {
                const frames = this.live.LivePull();
                const output = outputs[0];
                for (let channel = 0; channel < output.length && channel < this.planes.length; ++channel) {
                    output[channel].set(this.planes[channel]);
                }
                if (frames < QUANTUM) {
                    this.playing = false;
                    this.ended = true;
                }
            }
        } catch (error) {
            // The module ended: it is not to be called again. The page
            // hears of it at its next message.
            this.live = null;
            this.loaded = this.playing = false;
            this.failure = String(error?.message ?? error);
        }
        return true;
    }
}

registerProcessor('kilnmoor-live', KilnmoorLiveProcessor);
