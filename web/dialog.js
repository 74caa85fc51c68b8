// The desktop program's effect dialog in the page: its controls, states and
// messages, with renders and playback's samples in a worker (worker.js) and
// the sound through Web Audio (player.js); the window around it is
// chrome.js's. The selected effect's presets are in the window's menu, and
// the current sound's line in the address's fragment (#wow+80+20+50), where
// a saved or shared link starts with it. Live mode, turned on and off by F2
// and the window's menu, plays ▶ through the live stream (live.js) while the
// sliders, the list and BYPASS act on the sound, with the strip under the
// controls (strip.js). Files are read from the user's disk into this page and
// downloads are made from it: nothing is sent anywhere.

(() => {
    // A render of a source this large takes long enough to want a progress bar.
    const PROGRESS_MIN_BYTES = 16 * 1024 * 1024;
    // The samples of each piece of a browser's decoding handed to the worker.
    const DECODED_PIECE_SAMPLES = 1 << 18;
    // How long a download's address lives; the browser reads the file from
    // it once the download has started.
    const DOWNLOAD_URL_MS = 60000;

    const $ = (id) => document.getElementById(id);
    const controls = {
        file: $('file'),
        path: $('path'),
        effect: $('effect'),
        p1: $('p1'),
        p2: $('p2'),
        p3: $('p3'),
        bypass: $('bypass'),
        play: $('play'),
        stop: $('stop'),
        save: $('save'),
    };
    const sliders = [controls.p1, controls.p2, controls.p3];
    const labels = [$('label1'), $('label2'), $('label3')];
    const fileButton = $('file-button');
    const progress = $('progress');
    const messageBox = $('message');
    const menu = $('menu');
    const menuPresets = $('menu-presets');
    const menuPresetItems = $('menu-presets-items');
    const fragmentNote = $('fragment-note');
    const windowFrame = $('window');
    const menuLive = $('menu-live');
    // How often the strip shows what plays.
    const STRIP_INTERVAL_MS = 33;

    // The controls under each column of the state table, which the desktop
    // dialog follows too (STATES). A path cannot be emptied here, so NoFile
    // never comes; and the version box stays at hand in every state: a box
    // open in the page holds back nothing the worker does.
    const STATE_COLUMNS = {
        play: ['play'],
        stop: ['stop'],
        file: ['file', 'path'],
        sliders: ['p1', 'p2', 'p3'],
        bypass: ['bypass'],
        save: ['save'],
        list: ['effect'],
    };

    // ▶ renders and plays through worker, and live mode's renders come from
    // it. A worker answers one request at a time, so 保存... while a preview
    // or live mode plays renders in a worker of its own: the preview's
    // samples, or the live render's chunks, keep coming meanwhile.
    const worker = new EngineWorker();
    const saver = new EngineWorker();
    const player = new Player();
    const live = new LivePlayer(worker);
    const strip = new FileStrip($('strip'), (frame) => seekLive(frame));
    let state = 'Start';
    let sourceFile = null;
    // What the engine reads for it: the chosen file itself, or the WAV file
    // the browser's decoding of it became, under its name; and its size when
    // it was chosen, so that a file changed or gone since is told apart.
    let engineFile = null;
    let engineSize = 0;
    // Counts the files chosen: a render is known by its file's number, the
    // effect and the levels, so that ▶ again with nothing changed plays it
    // without rendering it again.
    let fileNumber = 0;
    // The effect whose labels and help the sliders show.
    let shownEffect = 0;
    let messages = Promise.resolve();
    // Settles once the chosen file is ready for the engine: what a render
    // makes of it told, or a file the engine does not read decoded by the
    // browser. ▶ and 保存... wait for it.
    let sourceReady = Promise.resolve();
    // Tasks under way that hold the dialog in its Rendering state.
    let busy = 0;
    // Live mode, off as the page opens; the file the live stream takes (a
    // promise of whether it plays it, for the file numbered number); the
    // strip's clock; and the last file whose render's failure was told.
    let liveMode = false;
    let liveFile = null;
    let stripTimer = 0;
    let stripAsking = false;
    let renderFailureTold = 0;

    // Enters a state: every control enabled as the table says, and the
    // focus moved to focusOn, if given.
    function applyState(next, focusOn = null) {
        state = next;
        for (const [column, names] of Object.entries(STATE_COLUMNS)) {
            for (const name of names) {
                controls[name].disabled = !STATES[next][column];
            }
        }
        // The file button is a label around the file input.
        fileButton.classList.toggle('disabled', controls.file.disabled);
        menuLive.disabled = !STATES[next].about;
        if (next !== 'Rendering') {
            progress.hidden = true;
        }
        focusOn?.focus();
    }

    // The state after a render or a message: playing goes on where it did.
    function settledState() {
        if (live.isPlaying) {
            return 'LivePlaying';
        }
        return player.isOpen ? 'PlayingNewFile' : 'Idle';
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

    function levelOf(slider) {
        return Number(slider.value);
    }

    // Each slider says its level, as the command line takes it, and what
    // moving it does.
    function setSliderTip(index) {
        const help = catalogue.effects[shownEffect].help[index];
        const level = String(levelOf(sliders[index]));
        sliders[index].title = help === '' ? level : `${level}${texts.levelHelpSeparator}${help}`;
    }

    function setLabels(position) {
        shownEffect = position;
        catalogue.effects[position].labels.forEach((label, index) => {
            labels[index].value = label;
            sliders[index].setAttribute('aria-label', label || texts.sliderPlaces[index]);
            setSliderTip(index);
        });
    }

    // The position of the selected effect, or -1 with the desktop's message.
    function selectedEffect() {
        const option = controls.effect.selectedOptions[0];
        const position = option === undefined ? -1 : Number(option.value);
        if (catalogue.effects[position] === undefined) {
            showMessage(texts.noEffect);
            return -1;
        }
        return position;
    }

    function bypassed() {
        return controls.bypass.getAttribute('aria-pressed') === 'true';
    }

    // Asks a worker for the file ready to play (effect null: as it is) or
    // as a Blob to save, rendering it unless ▶ finds the last render the
    // same, with the progress bar up for a long render.
    function prepare(effect, save) {
        const levels = sliders.map(levelOf);
        progress.value = 0;
        progress.hidden = effect === null || engineSize < PROGRESS_MIN_BYTES;
        return (save && (player.isOpen || live.isPlaying) ? saver : worker).request(
            { kind: 'prepare', file: engineFile, size: engineSize, effect, levels, key: `${fileNumber} ${effect} ${levels}`, save },
            {
                onProgress: (done, total) => {
                    progress.value = total > 0 ? done / total : 1;
                },
            },
        );
    }

    function fetchSamples(from, frames) {
        return worker.request({ kind: 'samples', from, frames }).then((answer) => answer.channels ?? []);
    }

    // The end of playback, by itself or by ■: back to idle. An end that
    // comes while a render runs is seen when the render is over.
    function playbackEnded(reason) {
        if (state !== 'Rendering') {
            applyState('Idle', controls.play);
        }
        if (reason === 'noOutput') {
            showMessage(texts.noSoundOutput);
        }
    }

    function stopPlayback() {
        player.close();
        live.pause();
        applyState('Idle', controls.play);
    }

    // A file the engine cannot read as it is, played through the browser's
    // own decoders, which know other kinds; the reason stays the engine's
    // when they do not either. Returns the messages to show.
    async function playDecoded(answer) {
        let buffer;
        try {
            buffer = await player.decode(await sourceFile.arrayBuffer());
        } catch {
            const told = failureMessages(answer);
            const reason = told[told.length - 1]?.detail || `${sourceFile.name}: ${texts.undefinedError}`;
            return [{ text: texts.cannotPlay, detail: reason }];
        }
        await player.playDecoded(buffer, playbackEnded);
        return [];
    }

    // ▶: the file rendered through the selected effect, or with BYPASS the
    // file as it is. Returns the messages to show when it does not play.
    async function startPlayback() {
        const effect = bypassed() ? null : selectedEffect();
        if (effect !== null && effect < 0) {
            return [];
        }
        // Is there anything to play to? Asked before the file as it is
        // plays, and after a render, so that a file that cannot be rendered
        // says why whatever the output.
        const noOutput = [{ text: texts.noSoundOutput, detail: '' }];
        if (effect === null && !(await player.outputReady())) {
            return noOutput;
        }
        const answer = await prepare(effect, false);
        if (effect === null && (answer.unreadable || answer.engineFailed !== undefined)) {
            return playDecoded(answer);
        }
        if (answer.result !== 0) {
            return failureMessages(answer);
        }
        if (effect !== null && !(await player.outputReady())) {
            return noOutput;
        }
        try {
            await player.play(answer.wave, fetchSamples, playbackEnded);
        } catch (error) {
            return [{ text: texts.cannotPlay, detail: `${sourceFile.name}: ${error?.message ?? error}` }];
        }
        return [];
    }

    // The dialog takes no input while task runs; then it goes to the state
    // the task leaves, the focus where it was, and shows the task's messages.
    // A task started while another runs leaves the state to the first.
    async function whileRendering(task) {
        const focused = document.activeElement;
        applyState('Rendering');
        busy += 1;
        let told = [];
        try {
            told = await task();
        } finally {
            busy -= 1;
            if (busy === 0 && state === 'Rendering') {
                applyState(settledState(), focused);
            }
            showMessages(told);
        }
    }

    // The browser's decoding of the chosen file, the file number number, at
    // its own rate, handed to a worker a piece at a time for the engine to
    // narrow into a WAV file, which the engine reads for the chosen one from
    // then on. Returns the messages to show: where the samples came from, or
    // why they cannot be had; none where the browser cannot decode it, so
    // that ▶ and 保存... say what the engine says of it.
    async function decodeChosen(file, number, format) {
        progress.hidden = file.size < PROGRESS_MIN_BYTES;
        progress.removeAttribute('value');
        let buffer;
        try {
            buffer = await decodeAtRate(file, format.rate);
        } catch {
            return [];
        }
        const { numberOfChannels: channels, length: frames } = buffer;
        const pieceFrames = Math.max(1, Math.floor(DECODED_PIECE_SAMPLES / channels));
        // A preview that plays on keeps its worker to itself.
        const engine = player.isOpen ? saver : worker;
        let answer;
        for (let from = 0; from === 0 || from < frames; from += pieceFrames) {
            const samples = interleaved(buffer, from, Math.min(pieceFrames, frames - from));
            answer = await engine.request(
                { kind: 'decoded', name: file.name, channels, rate: format.rate, frames, from, samples },
                { transfer: [samples.buffer] },
            );
            if (answer.result !== 0) {
                return failureMessages(answer);
            }
            progress.value = frames > 0 ? Math.min(1, (from + pieceFrames) / frames) : 1;
        }
        if (number !== fileNumber) {
            return [];
        }
        engineFile = new File([answer.blob], file.name, { type: 'audio/wav' });
        engineSize = engineFile.size;
        const channelWord = channels === 1 ? 'channel' : 'channels';
        return [
            {
                text: texts.decodedByBrowser,
                detail:
                    `${file.name}: decoded by this browser (${format.name}), ${format.rate} Hz, ` +
                    `${channels} ${channelWord}, written as 16-bit PCM (format tag 1)`,
            },
        ];
    }

    // What the engine makes of the chosen file, told where a render converts
    // it; a file that is no WAV file at all goes to the browser's decoders.
    async function readyChosen(file, number) {
        const answer = await (player.isOpen ? saver : worker).request({ kind: 'inspect', file, size: file.size });
        if (number !== fileNumber) {
            return;
        }
        if (answer.result === 0 && answer.note !== '') {
            showMessage(texts.formatConverted, answer.note);
        }
        if (answer.result !== ERROR_NOT_WAVE) {
            return;
        }
        const format = await decodableFormat(file);
        if (format !== null && number === fileNumber) {
            await whileRendering(() => decodeChosen(file, number, format));
        }
    }

    function onPlay() {
        player.wake();
        // ▶ after a file was dropped during playback: what plays stops
        // first, so that two never sound at once.
        player.close();
        return whileRendering(async () => {
            await sourceReady;
            if (liveMode && (await prepareLive())) {
                const told = await startLive();
                if (told !== null) {
                    return told;
                }
            }
            const told = await startPlayback();
            if (player.isOpen) {
                applyState('Playing', controls.stop);
            }
            return told;
        });
    }

    // The source's name with the effect's id added: take2.wav becomes
    // take2-wow.wav.
    function saveName(sourceName, effectId) {
        const dot = sourceName.lastIndexOf('.');
        return `${dot > 0 ? sourceName.slice(0, dot) : sourceName}-${effectId}.wav`;
    }

    function download(blob, name) {
        const url = URL.createObjectURL(blob);
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        link.hidden = true;
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_MS);
    }

    // 保存...: always the rendered file, whatever BYPASS says. The progress
    // bar stays up until the download has been handed to the browser.
    function onSave() {
        const effect = selectedEffect();
        if (effect < 0) {
            return Promise.resolve();
        }
        return whileRendering(async () => {
            await sourceReady;
            const answer = await prepare(effect, true);
            if (answer.result !== 0) {
                return failureMessages(answer);
            }
            download(answer.blob, saveName(sourceFile.name, catalogue.effects[effect].id));
            return [];
        });
    }

    // The effect of a preset's line and its levels, selected and set as the
    // user would: from the menu, or from the address. Not while the list
    // is not to be touched (a render or a preview).
    function applyPreset({ effect, levels }) {
        if (controls.effect.disabled) {
            return;
        }
        controls.effect.value = String(effect);
        sliders.forEach((slider, index) => {
            slider.value = String(levels[index]);
        });
        setLabels(effect);
        writeFragment();
        liveSettingsChanged();
    }

    // The current line in the address, in place of the one there: the
    // browser's history gets no entry for each move of a slider.
    async function writeFragment() {
        const position = Number(controls.effect.value);
        const answer = await worker.request({ kind: 'writeLine', effect: position, levels: sliders.map(levelOf) });
        const line = answer.preset?.line;
        if (line !== undefined) {
            fragmentNote.hidden = true;
            history.replaceState(history.state, '', `#${line.replaceAll(' ', '+')}`);
        }
    }

    // The line in the address, read by the engine: its sound when it is
    // one, else a note under the window that says why it was left alone.
    async function readFragment() {
        const fragment = location.hash.slice(1);
        if (fragment === '') {
            return;
        }
        let line;
        try {
            line = decodeURIComponent(fragment.replaceAll('+', ' '));
        } catch {
            line = fragment;
        }
        const answer = await worker.request({ kind: 'readLine', line });
        const preset = answer.preset;
        if (preset?.effect !== undefined) {
            fragmentNote.hidden = true;
            applyPreset(preset);
        } else if (preset?.fault !== undefined) {
            fragmentNote.textContent = `${texts.badFragment}${preset.fault}`;
            fragmentNote.hidden = false;
        }
    }

    // The menu's presets of the selected effect, made as the menu opens.
    function fillPresetMenu() {
        const { presets } = catalogue.effects[Number(controls.effect.value)] ?? { presets: [] };
        menuPresetItems.replaceChildren(
            ...presets.map((preset) => {
                const item = document.createElement('button');
                item.type = 'button';
                item.setAttribute('role', 'menuitem');
                item.textContent = preset.name;
                item.title = preset.line;
                item.disabled = controls.effect.disabled;
                item.addEventListener('click', () => applyPreset({ effect: Number(controls.effect.value), levels: preset.levels }));
                return item;
            }),
        );
        menuPresets.hidden = presets.length === 0;
    }

    function chooseFile(file) {
        sourceFile = engineFile = file;
        engineSize = file.size;
        fileNumber += 1;
        controls.path.value = file.name;
        // Live playback belongs to the file it plays.
        live.pause();
        applyState(player.isOpen ? 'PlayingNewFile' : 'Idle', controls.play);
        sourceReady = readyChosen(file, fileNumber);
        menuLive.hidden = false;
        if (liveMode) {
            prepareLive();
        }
    }

    // ---- Live mode

    // What the live stream and its render play: the selected effect (the
    // first where none is) and the levels, with the key the worker keeps
    // its render under.
    function liveSettings() {
        const option = controls.effect.selectedOptions[0];
        const effect = catalogue.effects[Number(option?.value)] === undefined ? 0 : Number(option.value);
        const levels = sliders.map(levelOf);
        return { effect, levels, key: `${fileNumber} ${effect} ${levels}` };
    }

    // Takes the chosen file into the live stream, unless it has it already,
    // and starts its render; the strip shows it. Resolves to whether the
    // live stream plays it: where it cannot, ▶ plays it as it always did.
    function prepareLive() {
        if (liveFile?.number !== fileNumber) {
            const number = fileNumber;
            const settings = liveSettings();
            strip.show(null);
            // The engine's file once it is ready: a file the browser decodes
            // is taken in as the WAV file it became. A file chosen meanwhile
            // takes its place.
            const taken = sourceReady.then(() =>
                number === fileNumber
                    ? live.load(engineFile, engineSize, number, settings, STRIP_COLUMNS)
                    : Promise.reject(new Error('another file was chosen')),
            );
            const loading = taken.then(
                (loaded) => {
                    // What moved while the file was taken in is heard too.
                    if (liveFile?.promise === loading) {
                        liveSettingsChanged();
                        live.bypass(bypassed());
                        strip.show(loaded);
                    }
                    return true;
                },
                () => false,
            );
            liveFile = { number, promise: loading };
        }
        return liveFile.promise;
    }

    // ▶ in live mode: from where ■ left it, or from the start after the end.
    // Returns the messages to show, or null where the worklet has failed
    // meanwhile, and ▶ is to play as it always did.
    async function startLive() {
        if (!(await live.outputReady())) {
            return [{ text: texts.noSoundOutput, detail: '' }];
        }
        let position;
        try {
            ({ position } = await live.status());
        } catch {
            return null;
        }
        live.play(position);
        applyState('LivePlaying', controls.stop);
        return [];
    }

    function seekLive(frame) {
        live.seek(frame);
        showLive();
    }

    // The end of the file, or of the output, in live mode.
    function liveEnded(reason) {
        live.pause();
        playbackEnded(reason === 'noOutput' ? reason : 'end');
    }

    // The strip brought up to date with what plays, and the end of the file
    // seen as the end of playback.
    async function showLive() {
        if (!liveMode || live.loaded === null || stripAsking) {
            return;
        }
        let status;
        stripAsking = true;
        try {
            status = await live.status();
        } catch {
            return;
        } finally {
            stripAsking = false;
        }
        strip.update(status);
        if (status.ended && live.isPlaying) {
            liveEnded('end');
        }
    }

    // A move of the settings: heard at once, and rendered in the background.
    function liveSettingsChanged() {
        if (liveMode) {
            const settings = liveSettings();
            live.choose(settings.effect);
            live.move(settings.levels);
            live.render(settings);
        }
    }

    function setLiveMode(on) {
        if (on === liveMode) {
            return;
        }
        liveMode = on;
        menuLive.setAttribute('aria-checked', String(on));
        menuLive.hidden = !on && sourceFile === null;
        windowFrame.classList.toggle('live', on);
        strip.element.hidden = !on;
        clearInterval(stripTimer);
        if (on) {
            // One sound at a time.
            if (player.isOpen) {
                stopPlayback();
            }
            stripTimer = setInterval(showLive, STRIP_INTERVAL_MS);
            if (sourceFile !== null) {
                prepareLive();
            }
        } else {
            live.close();
            liveFile = null;
            strip.show(null);
            if (state === 'LivePlaying') {
                applyState('Idle', controls.play);
            }
        }
    }

    // Live mode's switch: F2, as in the desktop program, and its entry in the
    // window's menu, which shows once there is a file to play.
    function initLiveMode() {
        const toggle = () => {
            if (state !== 'Rendering' && document.querySelector('dialog[open]') === null) {
                player.wake();
                setLiveMode(!liveMode);
            }
        };
        menuLive.addEventListener('click', toggle);
        document.addEventListener('keydown', (event) => {
            if (event.key === 'F2' && !event.altKey && !event.ctrlKey && !event.metaKey) {
                event.preventDefault();
                toggle();
            }
        });
        sliders.forEach((slider) => slider.addEventListener('input', liveSettingsChanged));
        menuLive.hidden = true;
        controls.effect.addEventListener('change', liveSettingsChanged);
        live.onEnd = liveEnded;
        // A file the live stream failed on is taken in again at ▶, where
        // it then plays as ▶ always did.
        live.onBroken = () => {
            liveFile = null;
            strip.show(null);
        };
        live.onRenderFailed = (answer, number) => {
            if (number === fileNumber && renderFailureTold !== number) {
                renderFailureTold = number;
                showMessages(failureMessages(answer));
            }
        };
    }

    // A single file dropped anywhere on the page, while no render runs and
    // no box is open, is the file to use; a drop of anything else is
    // ignored, and never opens the file in place of the page.
    function acceptDrops() {
        const singleFile = (transfer) =>
            transfer.items.length === 1 &&
            transfer.items[0].kind === 'file' &&
            state !== 'Rendering' &&
            document.querySelector('dialog[open]') === null;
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
                controls.file.value = '';
                chooseFile(event.dataTransfer.files[0]);
            }
        });
    }

    // The sound output is started at the user's first touch of the page,
    // 「ファイル...」 say, so that ▶ finds it ready: a browser's first output
    // can take a second or more to open, in which Chromium holds the page
    // and Firefox starts its sound service.
    function warmUpOnFirstTouch() {
        const warmUp = () => {
            document.removeEventListener('pointerdown', warmUp, true);
            document.removeEventListener('keydown', warmUp, true);
            player.wake();
        };
        document.addEventListener('pointerdown', warmUp, true);
        document.addEventListener('keydown', warmUp, true);
    }

    function initDialog() {
        catalogue.effects.forEach(({ name }, position) => controls.effect.add(new Option(name, String(position))));
        controls.effect.selectedIndex = 0;
        sliders.forEach((slider, index) => {
            slider.max = String(LEVELS.max);
            slider.value = String(LEVELS.start[index]);
            slider.addEventListener('input', () => setSliderTip(index));
            slider.addEventListener('change', writeFragment);
        });
        setLabels(0);
        applyState('Start');

        controls.file.addEventListener('change', () => {
            // A cancelled choice changes nothing.
            if (controls.file.files.length === 1) {
                chooseFile(controls.file.files[0]);
            }
        });
        controls.effect.addEventListener('change', () => {
            const position = selectedEffect();
            if (position >= 0) {
                setLabels(position);
                writeFragment();
            }
        });
        controls.bypass.addEventListener('click', () => {
            controls.bypass.setAttribute('aria-pressed', String(!bypassed()));
            live.bypass(bypassed());
        });
        controls.play.addEventListener('click', onPlay);
        controls.stop.addEventListener('click', stopPlayback);
        controls.save.addEventListener('click', onSave);
        acceptDrops();
        warmUpOnFirstTouch();
        menu.addEventListener('kilnmoor-menu-open', fillPresetMenu);
        window.addEventListener('hashchange', readFragment);
        initLiveMode();

        // The engine is made ready while the user picks a file, and reads
        // the address's line, if any.
        worker.start();
        readFragment();
    }

    initDialog();
})();
