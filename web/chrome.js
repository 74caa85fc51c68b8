// The window's chrome around the dialog: the caption's icon and its menu,
// which a right click on the window's background opens too, with live
// mode's switch (which the dialog takes) and the version box, the window fitted to a narrow browser, and upright sliders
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

    // The menu's entries that show, in order.
    const entries = () => Array.from(menu.querySelectorAll('button')).filter((entry) => !entry.hidden);

    function openMenu(x, y) {
        menu.style.left = `${x}px`;
        menu.style.top = `${y}px`;
        menu.hidden = false;
        entries()[0].focus();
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
        menuAbout.addEventListener('click', () => {
            closeMenu();
            aboutBox.showModal();
        });
        // The dialog takes live mode's entry (dialog.js); the menu closes.
        menuLive.addEventListener('click', closeMenu);
        menu.addEventListener('keydown', (event) => {
            if (event.key === 'Escape') {
                closeMenu();
            } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
                event.preventDefault();
                const shown = entries();
                const step = event.key === 'ArrowDown' ? 1 : shown.length - 1;
                shown[(shown.indexOf(document.activeElement) + step) % shown.length]?.focus();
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
