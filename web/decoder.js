// Files the browser decodes for the dialog where the engine reads none: MP3,
// AAC, FLAC, Ogg Vorbis and Opus, WebM and the like. A browser's decoder
// gives its samples at the rate of the audio context it decodes in, so the
// file's own rate is read from its header first and the file is decoded in
// an offline context of that rate: nothing is resampled. A WAV file of any
// kind (RIFF, RIFX, RF64) is never the browser's: the engine reads it, or
// says why not.

// How much of a file the headers are looked for in, and how far past an
// MP3's ID3 tag its first frame.
const HEAD_BYTES = 64 * 1024;
const FRAME_SEARCH_BYTES = 4096;

// The sampling frequencies of MPEG audio by version (MPEG-1, 2, 2.5), and
// of AAC by index.
const MPEG_RATES = { 3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000] };
const AAC_RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350];
// Browsers decode Opus at 48 kHz, whatever rate its header names.
const OPUS_RATE = 48000;

async function bytesOf(file, at, size) {
    return new Uint8Array(await file.slice(at, at + size).arrayBuffer());
}

function textAt(bytes, at, length) {
    return String.fromCharCode(...bytes.subarray(at, at + length));
}

function be32(bytes, at) {
    return ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
}

function le32(bytes, at) {
    return (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
}

// The rate of FLAC's STREAMINFO block, whose body starts at at.
function flacRate(bytes, at) {
    return (bytes[at + 10] << 12) | (bytes[at + 11] << 4) | (bytes[at + 12] >> 4);
}

// An MPEG audio frame header at at (layer I to III), or an ADTS one (AAC).
function frameRate(bytes, at) {
    if (bytes[at] !== 0xff || (bytes[at + 1] & 0xe0) !== 0xe0) {
        return null;
    }
    const layer = (bytes[at + 1] >> 1) & 3;
    if (layer === 0) {
        return (bytes[at + 1] & 0x16) === 0x10 ? { name: 'AAC', rate: AAC_RATES[(bytes[at + 2] >> 2) & 15] } : null;
    }
    const rates = MPEG_RATES[(bytes[at + 1] >> 3) & 3];
    const rate = rates?.[(bytes[at + 2] >> 2) & 3];
    return rate ? { name: 'MP3', rate } : null;
}

// An MP3 behind its ID3 tag, which may be long (a cover picture).
async function mp3Rate(file, head) {
    let at = 0;
    if (textAt(head, 0, 3) === 'ID3') {
        const size = ((head[6] & 127) << 21) | ((head[7] & 127) << 14) | ((head[8] & 127) << 7) | (head[9] & 127);
        at = 10 + size + ((head[5] & 0x10) !== 0 ? 10 : 0);
    }
    const bytes = at === 0 ? head : await bytesOf(file, at, FRAME_SEARCH_BYTES);
    // Padding may come before the first frame.
    for (let offset = 0; offset + 4 <= Math.min(bytes.length, FRAME_SEARCH_BYTES); ++offset) {
        const found = frameRate(bytes, offset);
        if (found !== null) {
            return found;
        }
    }
    return null;
}

// The first packet of an Ogg stream: Vorbis, Opus or FLAC.
function oggRate(head) {
    const packet = 27 + head[26];
    if (textAt(head, packet, 7) === '\x01vorbis') {
        return { name: 'Ogg Vorbis', rate: le32(head, packet + 12) };
    }
    if (textAt(head, packet, 8) === 'OpusHead') {
        return { name: 'Opus', rate: OPUS_RATE };
    }
    if (textAt(head, packet, 5) === '\x7fFLAC' && textAt(head, packet + 9, 4) === 'fLaC') {
        return { name: 'Ogg FLAC', rate: flacRate(head, packet + 17) };
    }
    return null;
}

// WebM and Matroska: Opus is decoded at 48 kHz; otherwise the track's
// SamplingFrequency element (0xB5), a float of four or eight bytes.
function matroskaRate(head) {
    const text = textAt(head, 0, head.length);
    if (text.includes('A_OPUS')) {
        return { name: 'WebM Opus', rate: OPUS_RATE };
    }
    const view = new DataView(head.buffer, head.byteOffset, head.byteLength);
    for (let at = text.indexOf('\xb5'); at >= 0 && at + 10 <= head.length; at = text.indexOf('\xb5', at + 1)) {
        if (head[at + 1] === 0x84) {
            return { name: 'WebM', rate: Math.round(view.getFloat32(at + 2)) };
        }
        if (head[at + 1] === 0x88) {
            return { name: 'WebM', rate: Math.round(view.getFloat64(at + 2)) };
        }
    }
    return null;
}

// The boxes in [at, end) of an MP4 file, read as they are needed.
async function* mp4Boxes(file, at, end) {
    while (at + 8 <= end) {
        const header = await bytesOf(file, at, 16);
        let size = be32(header, 0);
        let body = at + 8;
        if (size === 1) {
            size = be32(header, 8) * 2 ** 32 + be32(header, 12);
            body = at + 16;
        } else if (size === 0) {
            size = end - at;
        }
        if (size < body - at) {
            return;
        }
        yield { type: textAt(header, 4, 4), body, end: at + size };
        at += size;
    }
}

async function mp4Box(file, at, end, type) {
    for await (const box of mp4Boxes(file, at, end)) {
        if (box.type === type) {
            return box;
        }
    }
    return null;
}

// The rate an AAC AudioSpecificConfig decodes at: its own, or that of its
// SBR extension, which doubles what the decoder gives.
function aacConfigRate(config) {
    let bit = 0;
    const read = (count) => {
        let value = 0;
        for (let n = 0; n < count; ++n, ++bit) {
            value = (value << 1) | ((config[bit >> 3] >> (7 - (bit & 7))) & 1);
        }
        return value;
    };
    const rateOf = () => {
        const index = read(4);
        return index === 15 ? read(24) : AAC_RATES[index];
    };
    let objectType = read(5);
    if (objectType === 31) {
        objectType = 32 + read(6);
    }
    const rate = rateOf();
    read(4);
    return objectType === 5 || objectType === 29 ? rateOf() : rate;
}

// The first sound track's sample entry in an MP4 (M4A) file: its rate, from
// the AAC configuration where there is one.
async function mp4Rate(file) {
    const moov = await mp4Box(file, 0, file.size, 'moov');
    if (moov === null) {
        return null;
    }
    for await (const trak of mp4Boxes(file, moov.body, moov.end)) {
        if (trak.type !== 'trak') {
            continue;
        }
        const mdia = await mp4Box(file, trak.body, trak.end, 'mdia');
        const hdlr = mdia && (await mp4Box(file, mdia.body, mdia.end, 'hdlr'));
        if (hdlr === null || textAt(await bytesOf(file, hdlr.body + 8, 4), 0, 4) !== 'soun') {
            continue;
        }
        const minf = await mp4Box(file, mdia.body, mdia.end, 'minf');
        const stbl = minf && (await mp4Box(file, minf.body, minf.end, 'stbl'));
        const stsd = stbl && (await mp4Box(file, stbl.body, stbl.end, 'stsd'));
        if (stsd === null) {
            return null;
        }
        const entry = await bytesOf(file, stsd.body + 8, Math.min(4096, stsd.end - stsd.body - 8));
        const type = textAt(entry, 4, 4);
        if (type === 'Opus') {
            return { name: 'MP4 Opus', rate: OPUS_RATE };
        }
        let rate = (entry[32] << 8) | entry[33];
        if (type === 'mp4a') {
            // The esds box's DecoderSpecificInfo (tag 5) holds the configuration.
            const esds = textAt(entry, 0, entry.length).indexOf('esds');
            const tag = esds < 0 ? -1 : entry.indexOf(5, esds + 8);
            if (tag >= 0) {
                let at = tag + 1;
                while (entry[at] & 0x80) {
                    ++at;
                }
                rate = aacConfigRate(entry.subarray(at + 1)) || rate;
            }
        }
        return rate > 0 ? { name: type === 'mp4a' ? 'AAC' : `MP4 ${type.trim()}`, rate } : null;
    }
    return null;
}

// AIFF's COMM chunk gives its rate as an 80-bit float.
function aiffRate(head) {
    for (let at = 12; at + 26 <= head.length; ) {
        const size = be32(head, at + 4);
        if (textAt(head, at, 4) === 'COMM') {
            const exponent = (((head[at + 16] & 0x7f) << 8) | head[at + 17]) - 16383;
            const mantissa = be32(head, at + 18) * 2 ** 32 + be32(head, at + 22);
            return { name: 'AIFF', rate: Math.round(mantissa * 2 ** (exponent - 63)) };
        }
        at += 8 + size + (size & 1);
    }
    return null;
}

// What kind of file the browser may decode this is, and the rate it decodes
// at without resampling: {name, rate}; null for a WAV file, and for one the
// page knows no header of.
async function decodableFormat(file) {
    let head;
    try {
        head = await bytesOf(file, 0, HEAD_BYTES);
    } catch {
        return null;
    }
    const magic = textAt(head, 0, 4);
    let found = null;
    if (magic === 'fLaC') {
        found = { name: 'FLAC', rate: flacRate(head, 8) };
    } else if (magic === 'OggS') {
        found = oggRate(head);
    } else if (magic === '\x1a\x45\xdf\xa3') {
        found = matroskaRate(head);
    } else if (textAt(head, 4, 4) === 'ftyp') {
        found = await mp4Rate(file).catch(() => null);
    } else if (magic === 'FORM' && ['AIFF', 'AIFC'].includes(textAt(head, 8, 4))) {
        found = aiffRate(head);
    } else if (!['RIFF', 'RIFX', 'RF64', 'BW64'].includes(magic)) {
        found = await mp3Rate(file, head).catch(() => null);
    }
    return found !== null && found.rate > 0 ? found : null;
}

// The whole file decoded by the browser at rate, as an AudioBuffer; throws
// where the browser cannot decode it, or not at that rate.
async function decodeAtRate(file, rate) {
    const context = new OfflineAudioContext({ numberOfChannels: 1, length: 1, sampleRate: rate });
    const buffer = await context.decodeAudioData(await file.arrayBuffer());
    if (buffer.sampleRate !== rate) {
        throw new RangeError(`decoded at ${buffer.sampleRate} Hz, not ${rate} Hz`);
    }
    return buffer;
}

// Chromium makes floats of a decoder's 16-bit integers (FLAC's, say) with a
// scale for each sign, 1/32767 above zero and 1/32768 below, so that full
// scale is 1.0 both ways; the engine's rule, 32768 for both, would then make
// every loud positive sample one step louder. A piece whose every sample is
// such an integer gets the one scale back, so that a lossless file gives its
// own samples; the floats of any other decoder never all fall on those
// steps, and are left as they are.
function undoSignedScales(samples) {
    // How far from a step a float of it may be: a few roundings of a float,
    // whose steps near full scale are 2^-24, times 32767.
    const STEP_TOLERANCE = 4e-3;
    let positive = false;
    for (const value of samples) {
        const steps = value > 0 ? value * 32767 : value * 32768;
        if (Math.abs(steps - Math.round(steps)) > STEP_TOLERANCE || value > 1) {
            return;
        }
        positive ||= value > 0;
    }
    if (!positive) {
        return;
    }
    for (let i = 0; i < samples.length; ++i) {
        if (samples[i] > 0) {
            samples[i] = Math.round(samples[i] * 32767) / 32768;
        }
    }
}

// frames of buffer from frame from on, interleaved channel by channel, as
// the engine takes them.
function interleaved(buffer, from, frames) {
    const channels = buffer.numberOfChannels;
    const piece = new Float32Array(frames);
    const out = new Float32Array(frames * channels);
    for (let channel = 0; channel < channels; ++channel) {
        buffer.copyFromChannel(piece, channel, from);
        for (let frame = 0; frame < frames; ++frame) {
            out[frame * channels + channel] = piece[frame];
        }
    }
    undoSignedScales(out);
    return out;
}
