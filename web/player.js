// Playback through Web Audio, one file at a time, telling when it has ended
// as the desktop program's media player does. A file is played a second at a
// time as the worker converts it: the page never holds more than a few
// seconds of it as audio, and never converts a whole file where it is drawn.

// How long the browser may take to start its sound output before the page
// says there is none: a second, or for the first start, in which a browser
// may first start its sound service (Firefox: about two seconds), a few.
const OUTPUT_WAIT_MS = 1000;
const FIRST_OUTPUT_WAIT_MS = 5000;
// Each piece of audio, and how far ahead of what is heard the pieces are.
const PIECE_SECONDS = 1;
const LEAD_SECONDS = 3;
// The range of sample rates every browser's audio buffers take. A rate
// outside it is played at one inside, sped up or slowed down to sound at
// its own.
const MIN_BUFFER_RATE = 8000;
const MAX_BUFFER_RATE = 96000;
// A sound output can go without a word: Firefox, whose sound server has
// gone, says its context runs and moves its clock on, but no piece ends any
// more. A piece that has not ended this long after its time, at two looks a
// tick apart, says the output has gone.
const OVERDUE_SECONDS = 2;
const TICK_MS = (PIECE_SECONDS * 1000) / 4;

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A file as pieces of audio scheduled back to back: wave is {channels, rate,
// frames}; fetch(from, frames) gives the frames from frame from on as one
// Float32Array per channel (none for a file that can no longer be read).
// onEnd(reason) is called once the stream has ended by itself: reason 'end',
// or 'stalled' when its pieces stopped ending.
class Stream {
    constructor(context, wave, fetch, onEnd) {
        this.context = context;
        this.wave = wave;
        this.fetch = fetch;
        this.onEnd = onEnd;
        this.bufferRate = Math.min(Math.max(wave.rate, MIN_BUFFER_RATE), MAX_BUFFER_RATE);
        this.pieceFrames = Math.max(1, Math.round(wave.rate * PIECE_SECONDS));
        this.next = 0;
        this.when = 0;
        this.sources = new Set();
        this.filling = false;
        this.stopped = false;
        this.timer = 0;
        this.overdueLooks = 0;
    }

    // Resolves when the first piece is on its way to the output; throws
    // when the browser cannot play this kind of audio, or a file in which
    // no time passes.
    async start() {
        if (!(this.wave.rate > 0)) {
            throw new RangeError(`a sample rate of ${this.wave.rate} Hz cannot be played`);
        }
        this.when = this.context.currentTime;
        await this.fill();
        // A backstop for the pieces' ends, which top the queue up, and the
        // watch on them.
        this.timer = setInterval(() => {
            this.watchEnds();
            this.fill();
        }, TICK_MS);
    }

    async fill() {
        if (this.filling || this.stopped) {
            return;
        }
        this.filling = true;
        try {
            while (
                !this.stopped &&
                this.next < this.wave.frames &&
                this.when - this.context.currentTime < LEAD_SECONDS
            ) {
                const channels = await this.fetch(this.next, this.pieceFrames);
                if (this.stopped) {
                    return;
                }
                if (channels.length === 0) {
                    this.next = this.wave.frames;
                    break;
                }
                this.schedule(channels);
            }
        } finally {
            this.filling = false;
        }
        this.checkEnd();
    }

    schedule(channels) {
        const frames = channels[0].length;
        const buffer = this.context.createBuffer(channels.length, frames, this.bufferRate);
        channels.forEach((samples, channel) => buffer.copyToChannel(samples, channel));
        const source = this.context.createBufferSource();
        source.buffer = buffer;
        source.playbackRate.value = this.wave.rate / this.bufferRate;
        source.connect(this.context.destination);
        source.onended = () => {
            this.sources.delete(source);
            source.disconnect();
            this.fill();
        };
        this.when = Math.max(this.when, this.context.currentTime);
        source.start(this.when);
        this.when += frames / this.wave.rate;
        source.endsAt = this.when;
        this.sources.add(source);
        this.next += frames;
    }

    checkEnd() {
        if (!this.stopped && !this.filling && this.next >= this.wave.frames && this.sources.size === 0) {
            this.end('end');
        }
    }

    // The pieces end in the order they were scheduled in: the first one
    // left is the one overdue, if any is.
    watchEnds() {
        const [first] = this.sources;
        const overdue = first !== undefined && this.context.currentTime > first.endsAt + OVERDUE_SECONDS;
        this.overdueLooks = overdue ? this.overdueLooks + 1 : 0;
        if (this.overdueLooks >= 2) {
            this.end('stalled');
        }
    }

    end(reason) {
        this.stop();
        this.onEnd(reason);
    }

    stop() {
        this.stopped = true;
        clearInterval(this.timer);
        for (const source of this.sources) {
            source.onended = null;
            source.stop();
            source.disconnect();
        }
        this.sources.clear();
    }
}

class Player {
    constructor() {
        this.context = null;
        this.playing = null;
        this.onEnd = null;
        this.outputLost = 0;
        this.firstStart = 0;
    }

    // Runs in the click that asks for playback: browsers let a page make
    // sound only after the user has done something on it.
    wake() {
        try {
            if (this.context === null) {
                this.context = new AudioContext();
                this.context.onstatechange = () => this.watchOutput();
                this.firstStart = performance.now();
            }
            this.context.resume().catch(() => {});
        } catch {
            this.context = null;
        }
    }

    // Whether the sound output runs, or starts within OUTPUT_WAIT_MS. A
    // browser with no output to play to leaves it waiting for one.
    async outputReady() {
        if (this.context === null) {
            return false;
        }
        if (this.context.state !== 'running') {
            const wait = Math.max(OUTPUT_WAIT_MS, this.firstStart + FIRST_OUTPUT_WAIT_MS - performance.now());
            await Promise.race([this.context.resume().catch(() => {}), delay(wait)]);
        }
        return this.context.state === 'running';
    }

    // An output that stops while a file plays, and does not come back, ends
    // the playback with the reason.
    watchOutput() {
        clearTimeout(this.outputLost);
        if (this.playing !== null && this.context.state !== 'running') {
            this.outputLost = setTimeout(() => {
                if (this.playing !== null && this.context.state !== 'running') {
                    this.finish('noOutput');
                }
            }, OUTPUT_WAIT_MS);
        }
    }

    // Plays wave (see Stream) and calls onEnd(reason) once when it has
    // ended by itself: reason 'end', or 'noOutput' when the output went.
    // Resolves when the first sound is on its way; throws when the browser
    // cannot play it.
    async play(wave, fetch, onEnd) {
        this.close();
        const stream = new Stream(this.context, wave, fetch, (reason) => {
            if (reason === 'stalled') {
                // It goes on saying it runs: the next ▶ makes a context
                // that finds out whether there is an output now.
                this.context.onstatechange = null;
                this.context.close().catch(() => {});
                this.context = null;
            }
            this.finish(reason === 'end' ? 'end' : 'noOutput');
        });
        this.playing = stream;
        this.onEnd = onEnd;
        try {
            await stream.start();
        } catch (error) {
            this.close();
            throw error;
        }
    }

    // Decodes a file the browser may know better than the engine: one the
    // engine does not read, played as it is.
    decode(bytes) {
        return this.context.decodeAudioData(bytes);
    }

    // Plays a decoded file whole, as play() does.
    async playDecoded(buffer, onEnd) {
        const channels = [];
        for (let channel = 0; channel < buffer.numberOfChannels; ++channel) {
            channels.push(buffer.getChannelData(channel));
        }
        const wave = { channels: buffer.numberOfChannels, rate: buffer.sampleRate, frames: buffer.length };
        await this.play(wave, async (from, frames) => channels.map((samples) => samples.slice(from, from + frames)), onEnd);
    }

    get isOpen() {
        return this.playing !== null;
    }

    finish(reason) {
        const onEnd = this.onEnd;
        this.close();
        onEnd?.(reason);
    }

    close() {
        clearTimeout(this.outputLost);
        this.playing?.stop();
        this.playing = null;
        this.onEnd = null;
    }
}
