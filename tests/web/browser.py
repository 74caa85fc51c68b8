"""Headless Chromium with the page open, for the tests and the screenshot."""

import os
import pathlib
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGE = pathlib.Path(os.environ.get("KILNMOOR_PAGE", ROOT / "build-web" / "kilnmoor.html"))


class Browser:
    """Debian's Chromium on a profile of its own, which it forgets on quit.

    Root needs --no-sandbox; the other switches keep the browser off the
    network, as there is none to reach, and let the page play sound without a
    user's gesture."""

    def __init__(self, width=800, height=600):
        self.profile = tempfile.mkdtemp(prefix="kilnmoor-chromium-")
        self.downloads = pathlib.Path(self.profile) / "downloads"
        self.downloads.mkdir()
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for switch in (
            "--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--disable-dev-shm-usage",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--no-first-run",
            "--autoplay-policy=no-user-gesture-required",
            f"--user-data-dir={self.profile}",
            f"--window-size={width},{height}",
            "--lang=ja",
        ):
            options.add_argument(switch)
        try:
            self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_script_timeout(120)
        self.driver.execute_cdp_cmd(
            "Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(self.downloads)}
        )

    def open(self):
        self.driver.get(PAGE.as_uri())

    def quit(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def run(self, body, *args):
        """Runs body, the text of an async function of args, in the page and
        returns its result; a throw in the page raises here."""
        answer = self.driver.execute_async_script(
            f"""
            const done = arguments[arguments.length - 1];
            (async (...args) => {{ {body} }})(...Array.from(arguments).slice(0, -1)).then(
                (value) => done({{ value }}),
                (error) => done({{ error: String(error && error.stack || error) }}));
            """,
            *args,
        )
        if "error" in answer:
            raise AssertionError(f"in the page: {answer['error']}")
        return answer.get("value")
