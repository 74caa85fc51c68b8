// Kilnmoor in the browser: the desktop program's effect dialog, with renders
// in a worker and playback through Web Audio, and Kilnmoor.effects() and
// Kilnmoor.render() for scripts. Files are read from the user's disk into
// this page and downloads are made from it: nothing is sent anywhere.
'use strict';

(() => {
    const catalogue = JSON.parse(document.getElementById('kilnmoor-catalogue').textContent);
    const workerScript = document.getElementById('kilnmoor-worker').textContent;

    const ERROR_OPEN_SOURCE = 1000;
    const ERROR_CREATE_DEST = 1001;
    // The positions the desktop program starts with: the left slider at the
    // bottom, the other two at the top.
    const DEFAULT_LEVELS = [0, 100, 100];
    const MSG_NO_EFFECT = '「効果の種類」が選択されていません。';
    const MSG_UNDEFINED_ERROR = '未定義のエラーです';
    const SLIDER_PLACES = ['左のスライダー', '中央のスライダー', '右のスライダー'];
    // A render of a source this large takes long enough to want a progress bar.
    const PROGRESS_MIN_BYTES = 16 * 1024 * 1024;
    // The range of sample rates every browser's audio buffers take.
    const MIN_BUFFER_RATE = 8000;
    const MAX_BUFFER_RATE = 96000;

    // Renders in a worker made from the script text in this page, as a file
    // opened from disk cannot start a worker from a file of its own. Answers
    // come as {result, messages: [{id, text, detail}], bytes}, bytes only
    // when the result is 0.
    class Renderer {
        constructor() {
            this.worker = null;
            this.url = null;
            this.jobs = new Map();
            this.nextTicket = 1;
        }

        start() {
            if (this.worker === null) {
                this.url = URL.createObjectURL(new Blob([workerScript], { type: 'text/javascript' }));
                this.worker = new Worker(this.url);
                this.worker.onmessage = ({ data }) => this.answer(data);
                this.worker.onerror = () => this.crash();
            }
            return this.worker;
        }

        // source: an ArrayBuffer, handed over to the worker, or a Blob such
        // as a chosen File, which the worker reads itself.
        render(source, effect, levels, onProgress) {
            const ticket = this.nextTicket++;
            const worker = this.start();
            return new Promise((resolve) => {
                this.jobs.set(ticket, { resolve, onProgress });
                worker.postMessage({ ticket, source, effect, levels }, source instanceof Blob ? [] : [source]);
            });
        }

        answer(data) {
            const job = this.jobs.get(data.ticket);
            if (job === undefined) {
                return;
            }
            if (data.progress) {
                job.onProgress?.(...data.progress);
            } else if (data.crashed) {
                this.crash();
            } else {
                this.jobs.delete(data.ticket);
                job.resolve(data);
            }
        }

        // The worker has gone: everything it had to do fails as an
        // unexpected failure does, and the next render starts a new one.
        crash() {
            this.worker.terminate();
            URL.revokeObjectURL(this.url);
            this.worker = this.url = null;
            const messages = [{ id: ERROR_CREATE_DEST, text: catalogue.errors[ERROR_CREATE_DEST], detail: '' }];
            for (const job of this.jobs.values()) {
                job.resolve({ result: ERROR_CREATE_DEST, messages });
            }
            this.jobs.clear();
        }
    }

    const renderer = new Renderer();

    // ---- The script interface --------------------------------------------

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
        if (!Array.isArray(levels) || levels.length > 3) {
            throw new TypeError('Kilnmoor.render: the levels are an array of up to three integers');
        }
        return DEFAULT_LEVELS.map((level, index) => {
            const value = levels[index] ?? level;
            if (!Number.isInteger(value) || value < 0 || value > 100) {
                throw new RangeError(`Kilnmoor.render: level ${JSON.stringify(value)} is not an integer from 0 to 100`);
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
        const answer = await renderer.render(sourceForWorker(bytes), effect, checked);
        if (answer.result !== 0) {
            throw {
                id: answer.messages[0].id,
                text: answer.messages.map(({ text }) => text).join('\n'),
                detail: answer.messages.at(-1).detail,
            };
        }
        return new Uint8Array(answer.bytes);
    }

    window.Kilnmoor = Object.freeze({ effects, render });

    // ---- Playback ------------------------------------------------------

    // A PCM WAV file of 8 or 16 bits: its format and its sample bytes, or
    // null for anything else.
    function readWave(bytes) {
        const view = new DataView(bytes);
        const tag = (offset) => String.fromCharCode(...new Uint8Array(bytes, offset, 4));
        if (bytes.byteLength < 12 || tag(0) !== 'RIFF' || tag(8) !== 'WAVE') {
            return null;
        }
        let format = null;
        for (let offset = 12; offset + 8 <= bytes.byteLength; ) {
            const size = view.getUint32(offset + 4, true);
            const body = offset + 8;
            if (tag(offset) === 'fmt ' && size >= 16 && body + 16 <= bytes.byteLength) {
                format = {
                    tag: view.getUint16(body, true),
                    channels: view.getUint16(body + 2, true),
                    rate: view.getUint32(body + 4, true),
                    bits: view.getUint16(body + 14, true),
                };
            } else if (tag(offset) === 'data') {
                const usable =
                    format !== null && format.tag === 1 && (format.bits === 8 || format.bits === 16) &&
                    format.channels > 0 && format.rate > 0;
                if (!usable) {
                    return null;
                }
                return { ...format, data: new Uint8Array(bytes, body, Math.min(size, bytes.byteLength - body)) };
            }
            offset = body + size + (size & 1);
        }
        return null;
    }

    // The samples of a PCM WAV file in an audio buffer. A rate outside the
    // range every browser takes is played at one inside it, sped up or
    // slowed down to sound at its own.
    function waveToAudio(context, wave) {
        const { channels, rate, bits, data } = wave;
        const bytesPerSample = bits / 8;
        const frames = Math.floor(data.length / (channels * bytesPerSample));
        const bufferRate = Math.min(Math.max(rate, MIN_BUFFER_RATE), MAX_BUFFER_RATE);
        const buffer = context.createBuffer(channels, Math.max(frames, 1), bufferRate);
        for (let channel = 0; channel < channels; ++channel) {
            const out = buffer.getChannelData(channel);
            let at = channel * bytesPerSample;
            const step = channels * bytesPerSample;
            for (let frame = 0; frame < frames; ++frame, at += step) {
                out[frame] = bits === 8 ? (data[at] - 128) / 128 : (((data[at] | (data[at + 1] << 8)) << 16) >> 16) / 32768;
            }
        }
        return { buffer, playbackRate: rate / bufferRate };
    }

    // Plays one file at a time and tells when it has ended, as the desktop
    // program's media player does.
    class Player {
        constructor() {
            this.context = null;
            this.source = null;
        }

        // Runs in the click that asks for playback: browsers let a page make
        // sound only after the user has done something on it.
        prepare() {
            try {
                this.context ??= new AudioContext();
                this.context.resume().catch(() => {});
            } catch {
                this.context = null;
            }
        }

        // The file as audio, or the text that says why it cannot be played.
        async open(bytes) {
            if (this.context === null) {
                return { error: MSG_UNDEFINED_ERROR };
            }
            try {
                const wave = readWave(bytes);
                if (wave !== null) {
                    return { audio: waveToAudio(this.context, wave) };
                }
                return { audio: { buffer: await this.context.decodeAudioData(bytes), playbackRate: 1 } };
            } catch (error) {
                return { error: error?.message || MSG_UNDEFINED_ERROR };
            }
        }

        play(audio, onEnd) {
            const source = this.context.createBufferSource();
            source.buffer = audio.buffer;
            source.playbackRate.value = audio.playbackRate;
            source.connect(this.context.destination);
            source.onended = () => {
                if (this.source === source) {
                    this.source = null;
                    onEnd();
                }
            };
            this.source = source;
            source.start();
        }

        get isOpen() {
            return this.source !== null;
        }

        close() {
            const source = this.source;
            if (source === null) {
                return;
            }
            this.source = null;
            source.onended = null;
            source.stop();
            source.disconnect();
        }
    }

    // ---- The dialog ----------------------------------------------------

    const $ = (id) => document.getElementById(id);
    const fileInput = $('file');
    const pathField = $('path');
    const effectList = $('effect');
    const sliders = [$('p1'), $('p2'), $('p3')];
    const labels = [$('label1'), $('label2'), $('label3')];
    const bypass = $('bypass');
    const play = $('play');
    const stop = $('stop');
    const save = $('save');
    const progress = $('progress');
    const messageBox = $('message');
    const aboutBox = $('about');
    const menu = $('menu');
    const menuAbout = $('menu-about');

    // Switched together, as in the desktop program.
    const workingGroup = [play, ...sliders, bypass, save, effectList];
    const fileGroup = [fileInput, pathField];

    const player = new Player();
    let sourceFile = null;
    let busy = false;
    let messages = Promise.resolve();

    function enableWorkingGroup(enable) {
        for (const control of workingGroup) {
            control.disabled = !enable;
        }
    }

    function enableFileGroup(enable) {
        for (const control of fileGroup) {
            control.disabled = !enable;
        }
    }

    // Message boxes, one after the other, each with its text and below it
    // the detail, if any; the promise settles when the last one given so far
    // has been closed.
    function showMessage(text, detail = '') {
        messages = messages.then(
            () =>
                new Promise((resolve) => {
                    $('message-text').textContent = text;
                    $('message-detail').textContent = detail;
                    messageBox.addEventListener('close', resolve, { once: true });
                    messageBox.showModal();
                }),
        );
        return messages;
    }

    function showMessages(list) {
        list.forEach(({ text, detail }) => showMessage(text, detail));
        return messages;
    }

    function modalOpen() {
        return messageBox.open || aboutBox.open;
    }

    function setLabels(position) {
        catalogue.effects[position].labels.forEach((label, index) => {
            labels[index].value = label;
            sliders[index].setAttribute('aria-label', label || SLIDER_PLACES[index]);
        });
    }

    // The position of the selected effect, or -1 with the desktop's message.
    function selectedEffect() {
        const option = effectList.selectedOptions[0];
        const position = option === undefined ? -1 : Number(option.value);
        if (catalogue.effects[position] === undefined) {
            showMessage(MSG_NO_EFFECT);
            return -1;
        }
        return position;
    }

    // Runs task with every control disabled, as the desktop dialog takes no
    // input while it renders, and puts them back as they were.
    async function whileBusy(task) {
        const controls = [...workingGroup, stop, ...fileGroup];
        const enabled = controls.map((control) => !control.disabled);
        const focused = document.activeElement;
        busy = true;
        controls.forEach((control) => {
            control.disabled = true;
        });
        try {
            return await task();
        } finally {
            controls.forEach((control, index) => {
                control.disabled = !enabled[index];
            });
            busy = false;
            if (focused instanceof HTMLElement && !focused.disabled) {
                focused.focus();
            }
        }
    }

    // The render request: the selected effect over the chosen file with the
    // sliders as they stand. Failures are shown; the rendered file, else null.
    async function renderRequest() {
        const position = selectedEffect();
        if (position < 0) {
            return null;
        }
        const levels = sliders.map((slider) => Number(slider.value));
        const showProgress = sourceFile.size >= PROGRESS_MIN_BYTES;
        progress.value = 0;
        progress.hidden = !showProgress;
        const answer = await whileBusy(() =>
            renderer.render(sourceFile, position, levels, (done, total) => {
                progress.value = total > 0 ? done / total : 1;
            }),
        );
        progress.hidden = true;
        if (answer.result !== 0) {
            await showMessages(answer.messages);
            return null;
        }
        return { bytes: answer.bytes, effect: catalogue.effects[position] };
    }

    function chooseFile(file) {
        sourceFile = file;
        pathField.value = file.name;
        enableWorkingGroup(true);
        play.focus();
    }

    // The source's name with the effect's id added: take2.wav becomes
    // take2-wow.wav.
    function saveName(sourceName, effectId) {
        const dot = sourceName.lastIndexOf('.');
        return `${dot > 0 ? sourceName.slice(0, dot) : sourceName}-${effectId}.wav`;
    }

    function download(bytes, name) {
        const url = URL.createObjectURL(new Blob([bytes], { type: 'audio/wav' }));
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        link.hidden = true;
        document.body.append(link);
        link.click();
        link.remove();
        // The browser reads the file from the address after the click.
        setTimeout(() => URL.revokeObjectURL(url), 30000);
    }

    function enterPlaying() {
        play.disabled = true;
        enableFileGroup(false);
        stop.disabled = false;
        for (const control of [...sliders, bypass, save, effectList]) {
            control.disabled = true;
        }
        stop.focus();
    }

    // Stop, and the end of playback: back to idle.
    function stopPlayback() {
        player.close();
        play.disabled = false;
        enableFileGroup(true);
        stop.disabled = true;
        for (const control of [effectList, ...sliders, bypass, save]) {
            control.disabled = false;
        }
        play.focus();
    }

    async function onPlay() {
        player.prepare();
        // A file dropped during playback enables Play again: what plays
        // stops first, so that two never sound at once.
        if (player.isOpen) {
            stopPlayback();
        }
        let bytes;
        if (bypass.getAttribute('aria-pressed') === 'true') {
            bytes = await whileBusy(() => sourceFile.arrayBuffer().catch((error) => error));
            if (!(bytes instanceof ArrayBuffer)) {
                await showMessage(catalogue.errors[ERROR_OPEN_SOURCE], `${sourceFile.name}: ${bytes.message}`);
                return;
            }
        } else {
            const rendered = await renderRequest();
            if (rendered === null) {
                return;
            }
            bytes = rendered.bytes;
        }
        const opened = await whileBusy(() => player.open(bytes));
        if (opened.error !== undefined) {
            await showMessage(opened.error);
            return;
        }
        player.play(opened.audio, stopPlayback);
        enterPlaying();
    }

    async function onSave() {
        const rendered = await renderRequest();
        if (rendered !== null) {
            download(rendered.bytes, saveName(sourceFile.name, rendered.effect.id));
        }
    }

    function openMenu(x, y) {
        menu.style.left = `${x}px`;
        menu.style.top = `${y}px`;
        menu.hidden = false;
        menuAbout.focus();
    }

    function closeMenu() {
        if (!menu.hidden) {
            menu.hidden = true;
            if (menu.contains(document.activeElement)) {
                $('system-menu').focus();
            }
        }
    }

    function initDialog() {
        catalogue.effects.forEach(({ name }, position) => effectList.add(new Option(name, String(position))));
        effectList.selectedIndex = 0;
        setLabels(0);
        sliders.forEach((slider, index) => {
            slider.value = String(DEFAULT_LEVELS[index]);
        });
        play.disabled = stop.disabled = save.disabled = true;
        sliders.forEach((slider) => {
            slider.disabled = true;
        });

        // The About entry's text marks its access key with an ampersand.
        const [before, after = ''] = catalogue.about.split('&');
        const key = document.createElement('u');
        key.textContent = after.charAt(0);
        menuAbout.replaceChildren(before, key, after.slice(1));
        menuAbout.accessKey = after.charAt(0).toLowerCase();

        fileInput.addEventListener('change', () => {
            // A cancelled choice changes nothing.
            if (fileInput.files.length === 1) {
                chooseFile(fileInput.files[0]);
            }
        });
        effectList.addEventListener('change', () => {
            const position = selectedEffect();
            if (position >= 0) {
                setLabels(position);
            }
        });
        bypass.addEventListener('click', () => {
            bypass.setAttribute('aria-pressed', String(bypass.getAttribute('aria-pressed') !== 'true'));
        });
        play.addEventListener('click', onPlay);
        stop.addEventListener('click', stopPlayback);
        save.addEventListener('click', onSave);

        // A single file dropped anywhere on the page is the file to use; a
        // drop of anything else is ignored, and never opens the file in
        // place of the page.
        const singleFile = (transfer) =>
            transfer.items.length === 1 && transfer.items[0].kind === 'file' && !busy && !modalOpen();
        document.addEventListener('dragover', (event) => {
            if (event.dataTransfer.types.includes('Files')) {
                event.preventDefault();
                event.dataTransfer.dropEffect = singleFile(event.dataTransfer) ? 'copy' : 'none';
            }
        });
        document.addEventListener('drop', (event) => {
            event.preventDefault();
            if (singleFile(event.dataTransfer) && event.dataTransfer.files.length === 1) {
                // The chooser forgets its own choice, so that choosing that
                // file again counts as a change.
                fileInput.value = '';
                chooseFile(event.dataTransfer.files[0]);
            }
        });

        // The version box, from the caption's menu or a right click on the
        // window's background.
        $('system-menu').addEventListener('click', (event) => {
            const box = event.currentTarget.getBoundingClientRect();
            openMenu(box.left, box.bottom);
        });
        $('window').addEventListener('contextmenu', (event) => {
            if (event.target.closest('input, select, button, label') === null) {
                event.preventDefault();
                openMenu(event.clientX, event.clientY);
            }
        });
        menuAbout.addEventListener('click', () => {
            closeMenu();
            aboutBox.showModal();
        });
        menu.addEventListener('keydown', (event) => {
            if (event.key === 'Escape') {
                closeMenu();
            }
        });
        document.addEventListener('pointerdown', (event) => {
            if (!menu.hidden && !menu.contains(event.target)) {
                closeMenu();
            }
        });
        menu.addEventListener('focusout', (event) => {
            if (!menu.contains(event.relatedTarget)) {
                closeMenu();
            }
        });

        // The engine is made ready while the user picks a file.
        renderer.start();
    }

    initDialog();
})();
