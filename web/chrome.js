// The window's chrome around the dialog: the caption's icon and its menu,
// which a right click on the window's background opens too, the version box
// in that menu (the dialog puts the selected effect's presets above it as
// the menu opens, and takes live mode's switch before it), the window fitted
// to a narrow browser, and upright sliders
// in browsers that lay them out the older way.

(() => {
    // The room left on each side of the dialog in a narrow window, in pixels.
    const WINDOW_MARGIN = 4;

    const $ = (id) => document.getElementById(id);
    const dialog = $('window');
    const menu = $('menu');
    const systemMenu = $('system-menu');
    const menuAbout = $('menu-about');
    const menuLive = $('menu-live');
    // The entries that can be chosen: those that show and are enabled.
    const ENTRIES = '[role^="menuitem"]:not(:disabled):not([hidden])';
    const aboutBox = $('about');

    // An entry's text marks its access key with an ampersand, as the
    // desktop program's menus do.
    function setEntryText(entry, text) {
        const [before, after = ''] = text.split('&');
        const key = document.createElement('u');
        key.textContent = after.charAt(0);
        entry.replaceChildren(before, key, after.slice(1));
        entry.accessKey = after.charAt(0).toLowerCase();
    }

    function openMenu(x, y) {
        menu.dispatchEvent(new Event('kilnmoor-menu-open'));
        menu.style.left = `${x}px`;
        menu.style.top = `${y}px`;
        menu.hidden = false;
        menu.querySelector(ENTRIES).focus();
    }

    function closeMenu() {
        if (!menu.hidden) {
            menu.hidden = true;
            if (menu.contains(document.activeElement)) {
                systemMenu.focus();
            }
        }
    }

    // A window narrower than the dialog shows it smaller, where the browser
    // can; elsewhere the page scrolls to it (page.css).
    function fitWindow() {
        dialog.style.zoom = '';
        const scale = (document.documentElement.clientWidth - 2 * WINDOW_MARGIN) / dialog.offsetWidth;
        if (scale < 1) {
            dialog.style.zoom = String(scale);
        }
    }

    // Whether the browser lays a slider out upright by its writing mode: an
    // upright one with no size of its own is taller than wide. Browsers
    // from before that (Chrome before 124, Safari before 17.4) take the older
    // WebKit appearance instead.
    function uprightSliders() {
        const probe = document.createElement('input');
        probe.type = 'range';
        probe.style.cssText = 'writing-mode: vertical-lr; position: absolute; visibility: hidden';
        document.body.append(probe);
        const upright = probe.offsetHeight > probe.offsetWidth;
        probe.remove();
        return upright;
    }

    function initChrome() {
        if (!uprightSliders()) {
            dialog
                .querySelectorAll('input[type="range"]')
                .forEach((slider) => slider.style.setProperty('-webkit-appearance', 'slider-vertical'));
        }
        setEntryText(menuAbout, catalogue.about);
        setEntryText(menuLive, texts.liveMode);

        systemMenu.addEventListener('click', () => {
            const box = systemMenu.getBoundingClientRect();
            openMenu(box.left, box.bottom);
        });
        dialog.addEventListener('contextmenu', (event) => {
            if (event.target.closest('input, select, button, label') === null) {
                event.preventDefault();
                openMenu(event.clientX, event.clientY);
            }
        });
        // Any entry closes the menu; the version box's opens the box.
        menu.addEventListener('click', (event) => {
            if (event.target.closest('[role^="menuitem"]') !== null) {
                closeMenu();
            }
        });
        menuAbout.addEventListener('click', () => aboutBox.showModal());
        // The arrows move between the entries that can be chosen, Home and
        // End to the first and the last.
        menu.addEventListener('keydown', (event) => {
            if (event.key === 'Escape') {
                closeMenu();
                return;
            }
            const entries = Array.from(menu.querySelectorAll(ENTRIES));
            const at = entries.indexOf(document.activeElement);
            const to = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: entries.length - 1 }[event.key];
            if (to !== undefined && entries.length > 0) {
                event.preventDefault();
                entries[(to + entries.length) % entries.length].focus();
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

        fitWindow();
        window.addEventListener('resize', fitWindow);
    }

    initChrome();
})();
