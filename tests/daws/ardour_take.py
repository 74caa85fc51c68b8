#!/usr/bin/env python3
"""Lays a WAV file on the track "take" of a saved Ardour 7 session, from its
start, as a whole region without fades, and makes the session range the
file's length, so that ardour7-export bounces exactly that file through the
track. Ardour's headless tools import nothing, so this writes what an import
would: one mono source file per channel and the XML that names them.

Usage: ardour_take.py SESSION_DIR SESSION_NAME FILE.wav
"""

import re
import sys
import wave
from pathlib import Path

# Ardour 7 counts time in superclock ticks.
SUPERCLOCK = 282240000
FIRST_ID = 900000


def main() -> None:
    session_dir, name, source = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
    with wave.open(str(source), "rb") as take:
        channels, width, rate, frames = take.getnchannels(), take.getsampwidth(), take.getframerate(), take.getnframes()
        data = take.readframes(frames)
    assert width == 2, "a 16-bit file"
    assert SUPERCLOCK % rate == 0, "a rate Ardour's clock divides"
    ticks = frames * (SUPERCLOCK // rate)

    # Ardour names the folder of a session's files after the session's folder.
    (interchange,) = (session_dir / "interchange").iterdir()
    audiofiles = interchange / "audiofiles"
    sources = []
    for channel in range(channels):
        file_name = f"take-{channel}.wav"
        with wave.open(str(audiofiles / file_name), "wb") as mono:
            mono.setnchannels(1)
            mono.setsampwidth(2)
            mono.setframerate(rate)
            mono.writeframes(b"".join(data[(i * channels + channel) * 2:(i * channels + channel) * 2 + 2]
                                      for i in range(frames)))
        sources.append((FIRST_ID + 1 + channel, file_name, channel))

    path = session_dir / f"{name}.ardour"
    xml = path.read_text()
    region_id = FIRST_ID
    source_xml = "".join(f'    <Source name="{file}" type="audio" flags="" id="{sid}" captured-for="take" '
                         f'channel="0" origin="" gain="1"/>\n' for sid, file, _ in sources)
    refs = " ".join(f'source-{c}="{sid}" master-source-{c}="{sid}"' for sid, _, c in sources)
    region = (f'<Region name="take" muted="0" opaque="1" locked="0" video-locked="0" automatic="0" whole-file="0" '
              f'import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0" hidden="0" '
              f'position-locked="0" valid-transients="0" start="a0" length="a{ticks}@a0" sync-position="a0" '
              f'ancestral-start="a0" ancestral-length="a0@a0" stretch="1" shift="1" layering-index="0" tags="" '
              f'contents="0" rgroup="0" envelope-active="0" default-fade-in="0" default-fade-out="0" '
              f'fade-in-active="0" fade-out-active="0" fade-before-fx="0" scale-amplitude="1" id="{region_id}" '
              f'type="audio" first-edit="nothing" {refs} channels="{channels}"/>')

    xml = replace_once(xml, "  <Sources/>\n", f"  <Sources>\n{source_xml}  </Sources>\n")
    xml = replace_once(xml, "  <Locations/>\n",
                       f'  <Locations>\n    <Location id="{FIRST_ID + 100}" name="session" start="a0" '
                       f'end="a{ticks}" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/>\n  </Locations>\n')
    xml, count = re.subn(r'(<Playlist [^>]*name="take"[^>]*)/>', lambda m: f"{m.group(1)}>\n      {region}\n    </Playlist>",
                         xml)
    assert count == 1, "one playlist for the track"
    # Fades and declicks would shape the samples; the bounce is compared
    # sample for sample.
    for option in ("use-region-fades", "use-transport-fades", "use-monitor-fades"):
        xml = re.sub(rf'(<Option name="{option}" value=")1"', r'\g<1>0"', xml)
    xml = re.sub(r'id-counter="(\d+)"', lambda m: f'id-counter="{max(int(m.group(1)), FIRST_ID + 1000)}"', xml)
    path.write_text(xml)


def replace_once(text: str, old: str, new: str) -> str:
    assert text.count(old) == 1, f"one {old.strip()} in the session"
    return text.replace(old, new)


if __name__ == "__main__":
    main()
