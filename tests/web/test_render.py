"""Kilnmoor.render and Kilnmoor.effects against kilnmoor-cli: the same
catalogue, the same bytes, the same failures."""

import base64
import unittest

import sounds
from browser import Browser

# Base64 in, SHA-256 of every render (or its rejection) out: the files stay
# in the page.
RENDER_ALL = """
const [sources, jobs] = args;
const bytes = Object.fromEntries(Object.entries(sources).map(
    ([name, text]) => [name, Uint8Array.from(atob(text), (c) => c.charCodeAt(0))]));
const hex = async (data) => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', data)),
    (b) => b.toString(16).padStart(2, '0')).join('');
const out = {};
for (const [key, source, effect, levels] of jobs) {
    try {
        out[key] = await hex(await Kilnmoor.render(bytes[source], effect, levels));
    } catch (error) {
        out[key] = error instanceof Error ? `${error.name}` : error;
    }
}
return out;
"""

SETTINGS = [(0, 100, 100), (100, 0, 0), (37, 64, 81)]


def b64(data):
    return base64.b64encode(data).decode()


class RenderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = Browser()
        cls.addClassCleanup(cls.browser.quit)
        cls.browser.open()
        cls.cli = sounds.Cli()
        cls.addClassCleanup(cls.cli.close)
        cls.sources = {"stereo16": sounds.stereo16(), "mono8": sounds.mono8()}

    def render_in_page(self, sources, jobs):
        return self.browser.run(RENDER_ALL, {name: b64(data) for name, data in sources.items()}, jobs)

    def test_effects_are_the_catalogue_of_the_command_line(self):
        effects = self.browser.run("return Kilnmoor.effects();")
        listed = self.cli.list()
        self.assertEqual([[str(n), e["id"], e["name"]] for n, e in enumerate(effects)], [row[:3] for row in listed])
        for effect in effects:
            self.assertEqual(len(effect["labels"]), 3)
            self.assertEqual(len(effect["reads"]), 3)
        by_id = {effect["id"]: effect for effect in effects}
        self.assertEqual(by_id["lowpass"]["labels"], ["カットオフ", "", ""])
        self.assertEqual(by_id["lowpass"]["reads"], [False, False, False])
        self.assertEqual(by_id["monster"]["labels"], ["モジュレーション", "ベースピッチ", ""])
        self.assertEqual(by_id["monster"]["reads"], [True, True, True])
        # A copy: what a script does to it does not reach the page.
        self.assertEqual(
            self.browser.run("Kilnmoor.effects()[0].labels[0] = 'x'; return Kilnmoor.effects()[0].labels[0];"),
            "ドライブ",
        )

    def test_every_effect_gives_the_command_lines_bytes(self):
        effects = [row[1] for row in self.cli.list()]
        jobs, expected = [], {}
        for source, data in self.sources.items():
            for effect in effects:
                for levels in SETTINGS:
                    key = f"{source} {effect} {levels}"
                    jobs.append([key, source, effect, list(levels)])
                    expected[key] = sounds.sha256(self.cli.render(data, effect, levels))
        self.assertEqual(self.render_in_page(self.sources, jobs), expected)

    def test_chorus_depth_at_every_level(self):
        # The chorus's delay table comes from sin(), whose last bit differs
        # between glibc and Emscripten's libm for some arguments; the table
        # is sized by the depth slider, so every level makes another one. At
        # the top speed the oscillators pass over every entry of the table
        # within this file. (The monster voice's cosine window is the same at
        # every level and is covered by the test above.)
        source = {"stereo16": self.sources["stereo16"]}
        jobs, expected = [], {}
        for level in range(101):
            jobs.append([str(level), "stereo16", "chorus", [level, 100, 0]])
            expected[str(level)] = sounds.sha256(self.cli.render(source["stereo16"], "chorus", (level, 100, 0)))
        self.assertEqual(self.render_in_page(source, jobs), expected)

    def test_ways_to_name_the_effect_and_pass_the_source(self):
        data = self.sources["mono8"]
        expected = sounds.sha256(self.cli.render(data, "wow", (None, None, None)))
        forms = {
            "ArrayBuffer": "bytes.buffer.slice(0)",
            "Uint8Array at an offset": "(() => { const a = new Uint8Array(bytes.length + 3); a.set(bytes, 3); return a.subarray(3); })()",
            "DataView": "new DataView(bytes.buffer)",
            "Blob": "new Blob([bytes])",
        }
        hashes = self.browser.run(
            """
            const [text, forms] = args;
            const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
            const hex = async (data) => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', data)),
                (b) => b.toString(16).padStart(2, '0')).join('');
            const out = {};
            for (const [name, expression] of Object.entries(forms)) {
                for (const effect of ['wow', 'WoW', 7]) {
                    const source = eval(expression);
                    out[`${name} ${effect}`] = await hex(await Kilnmoor.render(source, effect));
                    // The caller's bytes stay theirs.
                    if ((source.byteLength ?? source.size) !== bytes.length) {
                        throw new Error(`${name}: the source was taken`);
                    }
                }
            }
            return out;
            """,
            b64(data),
            forms,
        )
        self.assertEqual(hashes, {f"{name} {effect}": expected for name in forms for effect in ("wow", "WoW", 7)})

    def test_rendered_file_longer_or_shorter_than_its_source(self):
        # The worker writes the file over the source's own bytes as it reads
        # them: the written file must come out whole however its length
        # compares with the source's.
        plain = sounds.wave_file(sounds.pcm8(sounds.music(4001, 1, 8000, seed=3)), 1, 8000, 8)
        sources = {
            # odd data at the end of the file without its pad byte: one byte longer
            "unpadded": plain[:-1],
            "same length": sounds.stereo16(frames=3000),
            # chunks the file does not keep, and bytes after the RIFF file
            "shorter": self.sources["mono8"] + b"\0" * 100,
        }
        jobs, expected = [], {}
        for name, data in sources.items():
            for effect in ("wavefold", "chorus"):
                key = f"{name} {effect}"
                jobs.append([key, name, effect, [37, 64, 81]])
                expected[key] = sounds.sha256(self.cli.render(data, effect, (37, 64, 81)))
        self.assertEqual(len(self.cli.render(sources["unpadded"], "wavefold", (37, 64, 81))), len(plain))
        self.assertEqual(self.render_in_page(sources, jobs), expected)

    def test_failures_are_the_command_lines(self):
        stereo = self.sources["stereo16"]
        fmt = sounds.chunk(b"fmt ", bytes.fromhex("0100 0100 401f0000 803e0000 0200 1000"))
        bad = {
            "empty": b"",
            "short": b"RIFF",
            "text": "これは音のファイルではありません。\n".encode() * 4,
            "not WAVE": b"RIFF\x24\0\0\0AVI " + stereo[12:44],
            "no format": b"RIFF\x0c\0\0\0WAVE" + sounds.chunk(b"data", b"\0\0"),
            "short format": b"RIFF\x18\0\0\0WAVE" + sounds.chunk(b"fmt ", b"\1\0\1\0"),
            "24-bit": sounds.wave_file([0, 1, -1, 7], 1, 8000, 24),
            "compressed": sounds.wave_file([0, 1, -1, 7], 1, 8000, 16, tag=2),
            "no data": b"RIFF\x1c\0\0\0WAVE" + fmt,
            "4 GiB of data": b"RIFF\x24\0\0\0WAVE" + fmt + b"data" + (0xFFFFFFF0).to_bytes(4, "little"),
            "data cut short": stereo[: len(stereo) // 2],
        }
        expected = {}
        for name, data in bad.items():
            number, text, reason = self.cli.error(data)
            # The page names bytes it is given "memory".
            expected[name] = {"id": number, "text": text, "detail": f"memory: {reason}"}
        jobs = [[name, name, "overdrive", []] for name in bad]
        self.assertEqual(self.render_in_page(bad, jobs), expected)
        self.assertEqual(expected["text"]["id"], 1002)
        self.assertEqual(expected["4 GiB of data"]["id"], 1007)

    def test_bad_arguments_throw(self):
        data = self.sources["mono8"]
        cases = [
            ["no such effect", "reverb", [], "RangeError"],
            ["position past the list", 15, [], "RangeError"],
            ["level above the top", "wow", [101], "RangeError"],
            ["level between steps", "wow", [50.5], "RangeError"],
            ["four levels", "wow", [1, 2, 3, 4], "TypeError"],
            ["levels not an array", "wow", "80", "TypeError"],
        ]
        jobs = [[name, "mono8", effect, levels] for name, effect, levels, _ in cases]
        self.assertEqual(
            self.render_in_page({"mono8": data}, jobs), {name: error for name, _, _, error in cases}
        )
        self.assertEqual(
            self.browser.run("try { await Kilnmoor.render('RIFF', 'wow'); } catch (e) { return e.name; }"),
            "TypeError",
        )


if __name__ == "__main__":
    unittest.main()
