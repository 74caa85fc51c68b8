// Puts the page together: web/page.html with the style, the scripts, the
// engine module, the icons and the catalogue filled in, all in one file that
// needs nothing else. The catalogue is the JSON that kilnmoor-page-catalogue
// wrote (WriteCatalogue.cpp); the live module is the one live playback's
// worklet runs (LiveModule.cpp).
//
// Usage: node assemble.js ENGINE_JS LIVE_WASM CATALOGUE_JSON SOURCE_DIR VERSION OUT_HTML
'use strict';

const fs = require('fs');
const path = require('path');

const [enginePath, livePath, cataloguePath, sourceDir, version, outPath] = process.argv.slice(2);

function read(...parts) {
    return fs.readFileSync(path.join(sourceDir, ...parts), 'utf8');
}

// Script text inside a <script> element must not close it or open a comment.
function checkScriptText(name, text) {
    if (/<\/script|<!--/i.test(text)) {
        throw new Error(`${name} cannot be embedded in a script element`);
    }
    return text;
}

// The page's own scripts, in this order, share one scope, which leaves only
// window.Kilnmoor behind.
const PAGE_SCRIPTS = [
    'catalogue.js',
    'renderer.js',
    'interface.js',
    'player.js',
    'decoder.js',
    'live.js',
    'strip.js',
    'dialog.js',
    'chrome.js',
];

// Text for an attribute in double quotes.
function attribute(text) {
    return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
}

function main() {
    const wasmBinary = fs.readFileSync(enginePath.replace(/\.js$/, '.wasm'));
    const catalogue = JSON.parse(fs.readFileSync(cataloguePath, 'utf8'));
    const iconUrl = `data:image/svg+xml;base64,${Buffer.from(read('resources', 'kilnmoor.svg')).toString('base64')}`;
    const parts = {
        'icon-url': iconUrl,
        version,
        'page.css': read('web', 'page.css'),
        'play.svg': read('resources', 'play.svg').trim(),
        'stop.svg': read('resources', 'stop.svg').trim(),
        // JSON in a script element: "<" is written as an escape.
        catalogue: JSON.stringify(catalogue).replace(/</g, '\\u003c'),
        'system-menu': attribute(catalogue.texts.systemMenu),
        'play-name': attribute(catalogue.texts.playName),
        'stop-name': attribute(catalogue.texts.stopName),
        'path-name': attribute(catalogue.texts.pathName),
        presets: attribute(catalogue.texts.presets),
        'engine.wasm': wasmBinary.toString('base64'),
        'live.wasm': fs.readFileSync(livePath).toString('base64'),
        'live-worklet.js': checkScriptText('live-worklet.js', read('web', 'live-worklet.js')),
        engine: checkScriptText('the engine', fs.readFileSync(enginePath, 'utf8')),
        'streams.js': checkScriptText('streams.js', read('web', 'streams.js')),
        'worker.js': checkScriptText('worker.js', read('web', 'worker.js')),
        'page-scripts': [
            "(() => {\n'use strict';",
            ...PAGE_SCRIPTS.map((name) => checkScriptText(name, read('web', name))),
            '})();',
        ].join('\n'),
    };
    const html = read('web', 'page.html').replace(/\{\{([\w.-]+)\}\}/g, (marker, name) => {
        if (!(name in parts)) {
            throw new Error(`page.html: nothing to put in ${marker}`);
        }
        return parts[name];
    });
    fs.writeFileSync(`${outPath}.tmp`, html);
    fs.renameSync(`${outPath}.tmp`, outPath);
}

try {
    main();
} catch (error) {
    console.error(`assemble.js: ${error.message}`);
    process.exit(1);
}
