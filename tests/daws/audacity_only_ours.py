#!/usr/bin/env python3
"""Turns off, in Audacity's pluginregistry.cfg, every Kilnmoor LADSPA plug-in
that is not the build's: Audacity always searches /usr/lib/ladspa and
/usr/local/lib/ladspa besides LADSPA_PATH, and of two plug-ins with one name
its script command runs either. An installed Kilnmoor would then be tested
in place of the build, with settings the test never gave it.

Usage: audacity_only_ours.py PLUGINREGISTRY.cfg LADSPA_DIR
"""

import os
import re
import sys


def main() -> None:
    path, ours = sys.argv[1], os.path.realpath(sys.argv[2])
    sections = re.split(r"(?m)^(?=\[)", open(path, encoding="utf-8").read())
    for i, section in enumerate(sections):
        if not re.search(r"(?m)^Vendor=Kilnmoor$", section) or not re.search(r"(?m)^EffectFamily=LADSPA$", section):
            continue
        library = re.search(r"(?m)^Path=(.*);\d+$", section)
        if library and os.path.dirname(os.path.realpath(library.group(1))) != ours:
            sections[i] = re.sub(r"(?m)^Enabled=1$", "Enabled=0", section)
    open(path, "w", encoding="utf-8").write("".join(sections))


if __name__ == "__main__":
    main()
