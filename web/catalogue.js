// What the page is told of the catalogue, written from it when the page is
// built (WriteCatalogue.cpp): the effects, the sliders' levels, the dialog's
// states, the engine's messages and the page's own, the id the page gives
// its own failures and that of a file that is no WAV file.

const catalogue = JSON.parse(document.getElementById('kilnmoor-catalogue').textContent);
const { texts, levels: LEVELS, states: STATES } = catalogue;
const ERROR_CREATE_DEST = catalogue.errorIds.createDest;
const ERROR_NOT_WAVE = catalogue.errorIds.notWave;
