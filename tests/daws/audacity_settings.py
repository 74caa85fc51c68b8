#!/usr/bin/env python3
"""Sets the controls an Audacity plug-in effect starts with, as its dialog
leaves them, in Audacity's pluginsettings.cfg: the settings a script's effect
command then runs with (Audacity 3.2 takes no control values for LV2 and
LADSPA effects on the command).

Usage: audacity_settings.py PLUGINSETTINGS.cfg PLUGIN_ID NAME=VALUE...
where PLUGIN_ID is Audacity's, such as "Effect_LV2_Kilnmoor_Kilnmoor WOW".
"""

import base64
import re
import sys


def main() -> None:
    path, plugin = sys.argv[1], sys.argv[2]
    parameters = " ".join(f'{name}="{value}"' for name, value in (a.split("=", 1) for a in sys.argv[3:]))
    section = rf"\[pluginsettings/base64\\:{re.escape(encode(plugin))}/private/CurrentSettings\]"
    text = open(path, encoding="utf-8").read()
    text, count = re.subn(rf"({section}\nParameters=)[^\n]*", lambda m: m.group(1) + parameters, text)
    if count != 1:
        sys.exit(f"{plugin}: no current settings in {path}")
    open(path, "w", encoding="utf-8").write(text)


def encode(plugin: str) -> str:
    # Audacity keeps the id in base64, its "=" escaped.
    return base64.b64encode(plugin.encode()).decode().replace("=", "\\=")


if __name__ == "__main__":
    main()
