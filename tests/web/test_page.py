"""The page as a user meets it: choosing and dropping files, the effect
list, the sliders, 保存..., ▶ and ■, BYPASS, messages and the version box,
with the control states of the desktop program."""

import base64
import pathlib
import tempfile
import time
import unittest

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

import sounds
from browser import Browser

CONTROLS = ["file", "path", "effect", "p1", "p2", "p3", "bypass", "play", "stop", "save"]
# What is enabled in each state of the desktop dialog.
START = {**dict.fromkeys(CONTROLS, False), "file": True, "path": True, "effect": True, "bypass": True}
IDLE = {**dict.fromkeys(CONTROLS, True), "stop": False}
PLAYING = {**dict.fromkeys(CONTROLS, False), "stop": True}

SHORT_SECONDS = 26000 / 44100


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = Browser()
        cls.addClassCleanup(cls.browser.quit)
        cls.driver = cls.browser.driver
        cls.cli = sounds.Cli()
        cls.addClassCleanup(cls.cli.close)
        cls.folder = tempfile.TemporaryDirectory(prefix="kilnmoor-web-files-")
        cls.addClassCleanup(cls.folder.cleanup)
        files = {
            "take2.wav": sounds.stereo16(),
            "voice.wav": sounds.mono8(),
            "long.wav": sounds.silence(30),
            "deep.wav": sounds.wave_file([0, 1000, -1000, 7] * 4000, 1, 8000, 24),
            "notes.txt": "これは音のファイルではありません。\n".encode() * 4,
        }
        cls.files = {}
        for name, data in files.items():
            path = pathlib.Path(cls.folder.name) / name
            path.write_bytes(data)
            cls.files[name] = path

    def setUp(self):
        for download in self.browser.downloads.iterdir():
            download.unlink()
        self.browser.open()

    # ---- helpers

    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def state(self):
        return self.driver.execute_script(
            "return Object.fromEntries(arguments[0].map((id) => [id, !document.getElementById(id).disabled]));",
            CONTROLS,
        )

    def wait_for(self, condition, timeout=20, message=""):
        return WebDriverWait(self.driver, timeout).until(lambda _: condition(), message)

    def wait_for_state(self, expected, timeout=20):
        try:
            self.wait_for(lambda: self.state() == expected, timeout)
        except TimeoutException:
            self.assertEqual(self.state(), expected)

    def focused(self):
        return self.driver.execute_script("return document.activeElement.id;")

    def choose(self, name):
        self.element("file").send_keys(str(self.files[name]))

    def set_sliders(self, levels):
        self.driver.execute_script(
            """arguments[0].forEach((level, index) => {
                const slider = document.getElementById(`p${index + 1}`);
                slider.value = level;
                slider.dispatchEvent(new Event('input', { bubbles: true }));
                slider.dispatchEvent(new Event('change', { bubbles: true }));
            });""",
            list(levels),
        )

    def message(self):
        """The text of the open message box, or None."""
        return self.driver.execute_script(
            "const box = document.getElementById('message');"
            "return box.open ? document.getElementById('message-text').textContent : null;"
        )

    def message_detail(self):
        return self.element("message-detail").text

    def engine_texts(self):
        return self.driver.execute_script(
            "return JSON.parse(document.getElementById('kilnmoor-catalogue').textContent).errors;"
        )

    def wait_for_message(self):
        self.wait_for(lambda: self.message() is not None, message="no message box")
        return self.message()

    def close_message(self):
        self.element("message-ok").click()
        self.wait_for(lambda: self.message() is None, message="the message box stays")

    def downloaded(self, name):
        path = self.browser.downloads / name
        self.wait_for(lambda: path.exists() and not list(self.browser.downloads.glob("*.crdownload")),
                      message=f"no download {name}")
        return path.read_bytes()

    def drop(self, files):
        """Drops files, (name, bytes) pairs, on the window as a file manager would."""
        self.driver.execute_script(
            """const transfer = new DataTransfer();
            for (const [name, text] of arguments[0]) {
                transfer.items.add(new File([Uint8Array.from(atob(text), (c) => c.charCodeAt(0))], name));
            }
            document.getElementById('client').dispatchEvent(
                new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));""",
            [[name, base64.b64encode(data).decode()] for name, data in files],
        )

    # ---- tests

    def test_start_state(self):
        self.assertEqual(self.state(), START)
        effects = self.browser.run("return Kilnmoor.effects();")
        self.assertEqual([option.text for option in Select(self.element("effect")).options],
                         [effect["name"] for effect in effects])
        self.assertEqual(Select(self.element("effect")).first_selected_option.text, "OverDrive")
        self.assertEqual([self.element(f"label{n}").text for n in (1, 2, 3)], ["ドライブ", "トーン", ""])
        self.assertEqual([self.element(f"p{n}").get_attribute("value") for n in (1, 2, 3)], ["0", "100", "100"])
        self.assertNotEqual(self.element("file").value_of_css_property("display"), "none")
        self.choose("take2.wav")
        self.assertEqual(self.state(), IDLE)
        self.assertEqual(self.element("path").get_attribute("value"), "take2.wav")
        self.assertEqual(self.focused(), "play")

    def test_labels_follow_the_effect_and_sliders_stay(self):
        effects = self.browser.run("return Kilnmoor.effects();")
        self.choose("take2.wav")
        self.set_sliders([30, 40, 50])
        select = Select(self.element("effect"))
        for effect in reversed(effects):
            select.select_by_visible_text(effect["name"])
            self.assertEqual([self.element(f"label{n}").text for n in (1, 2, 3)], effect["labels"], effect["id"])
        self.assertEqual([self.element(f"p{n}").get_attribute("value") for n in (1, 2, 3)], ["30", "40", "50"])

    def test_save_downloads_the_command_lines_bytes(self):
        cases = [
            ("take2.wav", "WOW", "wow", (80, 20, 50), False),
            # BYPASS plays the source; saving renders all the same.
            ("voice.wav", "怪獣ボイス", "monster", (10, 90, 30), True),
        ]
        for name, effect_name, effect_id, levels, bypass in cases:
            with self.subTest(name=name, effect=effect_id):
                self.browser.open()
                self.choose(name)
                Select(self.element("effect")).select_by_visible_text(effect_name)
                self.set_sliders(levels)
                if bypass:
                    self.element("bypass").click()
                self.element("save").click()
                saved = self.downloaded(f"{pathlib.Path(name).stem}-{effect_id}.wav")
                self.assertEqual(saved, self.cli.render(self.files[name].read_bytes(), effect_id, levels))
                self.assertEqual(self.state(), IDLE)
                self.assertIsNone(self.message())

    def test_play_runs_to_the_end_and_returns_to_idle(self):
        self.choose("take2.wav")
        self.element("play").click()
        self.wait_for_state(PLAYING)
        started = time.monotonic()
        self.assertEqual(self.focused(), "stop")
        self.wait_for_state(IDLE)
        # It played the file, rather than failing at once.
        self.assertGreater(time.monotonic() - started, SHORT_SECONDS * 0.8)
        self.assertEqual(self.focused(), "play")
        self.assertIsNone(self.message())

    def test_stop_ends_playback_early(self):
        self.choose("long.wav")
        self.element("play").click()
        self.wait_for_state(PLAYING)
        self.element("stop").click()
        self.assertEqual(self.state(), IDLE)
        self.assertEqual(self.focused(), "play")
        # The stopped playback's end does not come back later as a notice.
        self.element("play").click()
        self.wait_for_state(PLAYING)
        time.sleep(1)
        self.assertEqual(self.state(), PLAYING)

    def test_files_that_cannot_be_rendered_or_played(self):
        errors = self.engine_texts()
        # File, button, BYPASS, the message (None: the player's own words).
        cases = [
            ("notes.txt", "save", False, errors["1002"]),
            ("notes.txt", "play", False, errors["1002"]),
            ("deep.wav", "save", False, errors["1004"]),
            ("deep.wav", "play", False, errors["1004"]),
            ("notes.txt", "play", True, None),
        ]
        for name, button, bypass, expected in cases:
            with self.subTest(name=name, button=button, bypass=bypass):
                self.browser.open()
                self.choose(name)
                if bypass:
                    self.element("bypass").click()
                self.element(button).click()
                text = self.wait_for_message()
                if expected is None:
                    self.assertTrue(text)
                    self.assertNotIn(text, errors.values())
                else:
                    self.assertEqual(text, expected)
                    self.assertTrue(self.message_detail().startswith(f"{name}: "), self.message_detail())
                self.close_message()
                self.assertEqual(self.state(), IDLE)
        self.assertEqual(list(self.browser.downloads.iterdir()), [])

    def test_a_file_gone_from_disk(self):
        gone = pathlib.Path(self.folder.name) / "gone.wav"
        gone.write_bytes(self.files["take2.wav"].read_bytes())
        self.element("file").send_keys(str(gone))
        gone.unlink()
        self.element("save").click()
        self.assertEqual(self.wait_for_message(), self.engine_texts()["1000"])
        self.assertEqual(self.message_detail(), "gone.wav: No such file or directory")
        self.close_message()
        self.assertEqual(self.state(), IDLE)

    def test_bypass_plays_the_source_as_it_is(self):
        # The engine takes no 24-bit file; BYPASS plays it untouched.
        self.choose("deep.wav")
        self.element("bypass").click()
        self.assertEqual(self.element("bypass").get_attribute("aria-pressed"), "true")
        self.element("play").click()
        self.wait_for_state(PLAYING)
        self.assertIsNone(self.message())
        self.element("stop").click()
        self.assertEqual(self.state(), IDLE)
        self.assertEqual(self.element("bypass").get_attribute("aria-pressed"), "true")

    def test_dropping_files(self):
        voice = ("voice.wav", self.files["voice.wav"].read_bytes())
        take2 = ("take2.wav", self.files["take2.wav"].read_bytes())
        self.drop([voice, take2])
        self.assertEqual(self.state(), START)
        self.drop([voice])
        self.assertEqual(self.state(), IDLE)
        self.assertEqual(self.element("path").get_attribute("value"), "voice.wav")
        self.assertEqual(self.focused(), "play")

        # During playback a drop takes the file and enables the working
        # group; playback goes on, and ▶ first stops it.
        self.choose("long.wav")
        self.element("play").click()
        self.wait_for_state(PLAYING)
        self.drop([take2])
        self.assertEqual(self.element("path").get_attribute("value"), "take2.wav")
        self.assertEqual(self.state(), {**IDLE, "stop": True, "file": False, "path": False})
        self.element("save").click()
        self.assertEqual(self.downloaded("take2-overdrive.wav"), self.cli.render(take2[1], "overdrive", (0, 100, 100)))
        self.element("play").click()
        self.wait_for_state(PLAYING)
        self.wait_for_state(IDLE)

    def test_progress_bar_on_a_long_file(self):
        # Past the 16 MiB from which the page shows its progress bar.
        long_take = pathlib.Path(self.folder.name) / "long-take.wav"
        long_take.write_bytes(sounds.silence(200, 44100, 2))
        self.element("file").send_keys(str(long_take))
        self.driver.execute_script(
            """const bar = document.getElementById('progress');
            window.progressSeen = [];
            new MutationObserver(() => progressSeen.push([bar.hidden, bar.value]))
                .observe(bar, { attributes: true });"""
        )
        self.assertFalse(self.element("progress").is_displayed())
        self.element("save").click()
        self.downloaded("long-take-overdrive.wav")
        seen = self.driver.execute_script("return progressSeen;")
        shown = [value for hidden, value in seen if not hidden]
        self.assertGreater(len(shown), 2, seen)
        self.assertEqual(shown, sorted(shown))
        self.assertEqual(shown[-1], 1)
        self.assertFalse(self.element("progress").is_displayed())

    def test_version_box(self):
        ActionChains(self.driver).context_click(self.element("client")).perform()
        entry = self.element("menu-about")
        self.assertTrue(entry.is_displayed())
        self.assertEqual(entry.text, "ﾊﾞｰｼﾞｮﾝ情報(Quillmere) (A)...")
        entry.click()
        about = self.element("about")
        self.assertTrue(about.is_displayed())
        self.assertIn("ﾊﾞｰｼﾞｮﾝ情報 Quillmere", about.text)
        self.assertIn("Kilnmoor Version x.x", about.text)
        self.assertRegex(about.text, r"ファイルバージョン \d+\.\d+\.\d+\.\d+")
        self.element("about-ok").click()
        self.wait_for(lambda: not about.is_displayed(), message="the version box stays")
        self.assertFalse(self.element("menu").is_displayed())


if __name__ == "__main__":
    unittest.main()
