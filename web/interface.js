// The page's interface for scripts: Kilnmoor.effects() and Kilnmoor.render(),
// on a worker of their own, so that a script's render never holds up the
// dialog's playback.

(() => {
    const worker = new EngineWorker();

    function effects() {
        return catalogue.effects.map(({ id, name, labels, reads }) => ({
            id,
            name,
            labels: [...labels],
            reads: [...reads],
        }));
    }

    function lowerAscii(text) {
        return text.replace(/[A-Z]/g, (letter) => letter.toLowerCase());
    }

    // An effect's id, in any case, or its position in the list.
    function findEffect(effectId) {
        let position = -1;
        if (typeof effectId === 'string') {
            position = catalogue.effects.findIndex(({ id }) => id === lowerAscii(effectId));
        } else if (Number.isInteger(effectId) && effectId >= 0 && effectId < catalogue.effects.length) {
            position = effectId;
        }
        if (position < 0) {
            throw new RangeError(`Kilnmoor.render: no effect ${JSON.stringify(effectId)}`);
        }
        return position;
    }

    function checkLevels(levels) {
        if (!Array.isArray(levels) || levels.length > LEVELS.start.length) {
            throw new TypeError(
                `Kilnmoor.render: the levels are an array of up to ${LEVELS.start.length} integers`,
            );
        }
        return LEVELS.start.map((level, index) => {
            const value = levels[index] ?? level;
            if (!Number.isInteger(value) || value < 0 || value > LEVELS.max) {
                throw new RangeError(
                    `Kilnmoor.render: level ${JSON.stringify(value)} is not an integer from 0 to ${LEVELS.max}`,
                );
            }
            return value;
        });
    }

    // What the worker is given of the caller's source: a Blob as it is, a
    // copy of bytes, which stay the caller's.
    function sourceForWorker(bytes) {
        if (bytes instanceof Blob) {
            return bytes;
        }
        if (bytes instanceof ArrayBuffer) {
            return bytes.slice(0);
        }
        if (ArrayBuffer.isView(bytes)) {
            return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength).slice().buffer;
        }
        throw new TypeError('Kilnmoor.render: the source is an ArrayBuffer, a typed array, a DataView or a Blob');
    }

    async function render(bytes, effectId, levels = []) {
        const effect = findEffect(effectId);
        const checked = checkLevels(levels);
        const source = sourceForWorker(bytes);
        // A Blob's render comes in pieces, put together as they come into a
        // buffer as long as it can be: the file and a pad byte.
        let file = null;
        let filled = 0;
        const onPiece = (piece) => {
            file ??= new Uint8Array(source.size + 1);
            file.set(new Uint8Array(piece), filled);
            filled += piece.byteLength;
        };
        const answer = await worker.request(
            { kind: 'render', source, effect, levels: checked },
            { transfer: source instanceof Blob ? [] : [source], onPiece },
        );
        if (answer.result !== 0) {
            const messages = failureMessages(answer);
            throw {
                id: messages[0].id,
                text: messages.map(({ text }) => text).join('\n'),
                detail: messages[messages.length - 1].detail,
            };
        }
        if (source instanceof Blob) {
            return file.subarray(0, answer.length);
        }
        return new Uint8Array(answer.bytes);
    }

    window.Kilnmoor = Object.freeze({ effects, render });
})();
