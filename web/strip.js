// The strip under the dialog's controls in live mode, as the desktop
// program draws it: the play position as a time beside the file's length,
// the file's format, and how much louder or quieter the render is than the
// file; under them the outline of the file's waveform, the render's drawn
// over it as far as the render has come, and a line at the play position,
// which a click or a drag moves (the arrows by a second, Home and End to the
// ends). Every number it shows comes from the live stream (live.js).

// The columns of the outlines the live stream keeps: enough for the strip's
// width on a screen of two pixels to each of the page's.
const STRIP_COLUMNS = 864;

// "m:ss.cc" for frames frames at rate frames a second.
function timeOfFrames(frames, rate) {
    const centiseconds = rate > 0 ? Math.floor((frames * 100) / rate) : 0;
    const seconds = Math.floor(centiseconds / 100) % 60;
    return `${Math.floor(centiseconds / 6000)}:${String(seconds).padStart(2, '0')}.${String(centiseconds % 100).padStart(2, '0')}`;
}

// A text with its places %1, %2... filled in, as the desktop fills them.
function fillText(text, ...values) {
    return text.replace(/%(\d)/g, (place, index) => String(values[Number(index) - 1]));
}

class FileStrip {
    // onSeek(frame) asks for playback to go on from frame.
    constructor(element, onSeek) {
        this.element = element;
        this.onSeek = onSeek;
        this.canvas = element.querySelector('canvas');
        this.time = element.querySelector('.strip-time');
        this.format = element.querySelector('.strip-format');
        this.level = element.querySelector('.strip-level');
        this.file = null;
        this.status = null;
        this.element.setAttribute('aria-label', texts.stripName);
        this.element.addEventListener('pointerdown', (event) => {
            if (event.button === 0 && this.file !== null) {
                this.element.setPointerCapture(event.pointerId);
                this.seekTo(event.clientX);
            }
        });
        this.element.addEventListener('pointermove', (event) => {
            if (this.element.hasPointerCapture(event.pointerId)) {
                this.seekTo(event.clientX);
            }
        });
        this.element.addEventListener('keydown', (event) => this.onKey(event));
        this.show(null);
    }

    // The file to show ({rate, channels, bits, frames, outline}, as the
    // worklet loaded it), or null for none.
    show(file) {
        this.file = file;
        this.status = null;
        if (file === null) {
            this.format.textContent = texts.stripNoFile;
        } else {
            const channels =
                file.channels === 1 ? texts.mono : file.channels === 2 ? texts.stereo : fillText(texts.channels, file.channels);
            this.format.textContent = fillText(texts.format, file.rate, file.bits, channels);
        }
        this.update(null);
    }

    // What plays, as LivePlayer.status() tells it, or null before it has.
    update(status) {
        this.status = status;
        const frames = this.file?.frames ?? 0;
        const heard = Math.min(status?.heard ?? 0, frames);
        this.time.textContent = this.file === null ? '' : `${timeOfFrames(heard, this.file.rate)} / ${timeOfFrames(frames, this.file.rate)}`;
        this.level.textContent = this.file === null ? '' : FileStrip.levelText(status?.levelChange ?? NaN);
        this.element.setAttribute('aria-valuemin', '0');
        this.element.setAttribute('aria-valuemax', String(Math.max(0, frames - 1)));
        this.element.setAttribute('aria-valuenow', String(heard));
        this.element.setAttribute('aria-valuetext', this.time.textContent || texts.stripNoFile);
        // Whether what is heard is the render, the samples 保存... writes.
        this.element.dataset.playsRender = String(status?.playsRender ?? false);
        this.draw(heard);
    }

    // The render's loudness against the file's: "--" where it is not known
    // (NaN), "-∞" for a silent render; a change too small to show is no
    // change, without a sign.
    static levelText(change) {
        let figure = '--';
        if (change === -Infinity) {
            figure = '-∞';
        } else if (!Number.isNaN(change)) {
            const shown = Math.abs(change) < 0.05 ? 0 : change;
            figure = `${shown > 0 ? '+' : ''}${shown.toFixed(1)}`;
        }
        return fillText(texts.level, figure);
    }

    draw(heard) {
        const canvas = this.canvas;
        const width = Math.max(1, Math.round(canvas.clientWidth * devicePixelRatio));
        const height = Math.max(1, Math.round(canvas.clientHeight * devicePixelRatio));
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
        }
        const paint = canvas.getContext('2d');
        paint.clearRect(0, 0, width, height);
        if (this.file === null || this.file.frames === 0) {
            return;
        }
        // Each pixel's column: the lowest and highest sample there, the
        // file's first, the render's over it.
        const outline = (pairs, colour) => {
            const columns = pairs.length / 2;
            paint.fillStyle = colour;
            for (let x = 0; x < width && columns > 0; ++x) {
                const column = Math.min(columns - 1, Math.floor((x * columns) / width));
                const low = pairs[2 * column];
                const high = pairs[2 * column + 1];
                if (low <= high) {
                    const top = Math.round(height / 2 - (high * height) / 65536);
                    const bottom = Math.round(height / 2 - (low * height) / 65536);
                    paint.fillRect(x, top, 1, Math.max(1, bottom - top));
                }
            }
        };
        outline(this.file.outline, '#a0a0a0');
        if (this.status?.outline) {
            outline(this.status.outline, '#2a62b8');
        }
        paint.fillStyle = '#1a1a1a';
        paint.fillRect(Math.min(width - 1, Math.floor((heard * width) / this.file.frames)), 0, Math.ceil(devicePixelRatio), height);
    }

    seekTo(clientX) {
        const box = this.canvas.getBoundingClientRect();
        const share = Math.min(1, Math.max(0, (clientX - box.left) / Math.max(1, box.width)));
        this.onSeek(Math.floor(share * (this.file.frames - 1)));
    }

    onKey(event) {
        if (this.file === null || this.file.frames === 0) {
            return;
        }
        const second = Math.max(1, this.file.rate);
        const last = this.file.frames - 1;
        const now = this.status?.heard ?? 0;
        const targets = {
            ArrowLeft: Math.max(0, now - second),
            ArrowDown: Math.max(0, now - second),
            ArrowRight: Math.min(last, now + second),
            ArrowUp: Math.min(last, now + second),
            Home: 0,
            End: last,
        };
        if (event.key in targets) {
            event.preventDefault();
            this.onSeek(targets[event.key]);
        }
    }
}
