// What the page is told of the catalogue, written from it when the page is
// built (WriteCatalogue.cpp): the effects, the sliders' levels, the dialog's
// states, the engine's messages and the page's own, and the id the page
// gives its own failures.

const catalogue = JSON.parse(document.getElementById('kilnmoor-catalogue').textContent);
const { texts, levels: LEVELS, states: STATES } = catalogue;
const ERROR_CREATE_DEST = catalogue.errorIds.createDest;
