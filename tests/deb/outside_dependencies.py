#!/usr/bin/env python3
"""Finds the files a program uses that its package's dependencies do not
bring: reads paths on standard input (the libraries ldd finds, the files a
running program maps) and the names of the packages apt-get install
--no-install-recommends brings with it (one a line, in CLOSURE), and prints
every path owned by no package in CLOSURE, with its owner. A shared library
no package owns is printed too, as apt could never bring it; other files no
package owns (fontconfig's caches, the locale archive) are the system's own
and left out. Exits 1 when it printed anything.

Usage: outside_dependencies.py CLOSURE < PATHS
"""

import glob
import os
import sys


def owners_of_every_file() -> dict:
    owners = {}
    for listing in glob.glob("/var/lib/dpkg/info/*.list"):
        package = os.path.basename(listing)[: -len(".list")].split(":")[0]
        with open(listing, encoding="utf-8", errors="surrogateescape") as file:
            for line in file:
                owners.setdefault(line.rstrip("\n"), set()).add(package)
    return owners


def spellings(path: str) -> set:
    """The path as dpkg may know it: through its links, and on either side
    of the merge of /lib, /bin and /sbin into /usr."""
    result = set()
    for name in {path, os.path.realpath(path)}:
        result.add(name)
        for top in ("/lib", "/lib64", "/bin", "/sbin"):
            if name.startswith(top + "/"):
                result.add("/usr" + name)
            if name.startswith("/usr" + top + "/"):
                result.add(name[len("/usr") :])
    return result


def main() -> int:
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as file:
        closure = {line.strip() for line in file if line.strip()}
    owners = owners_of_every_file()
    outside = []
    for path in sorted({line.strip() for line in sys.stdin if line.strip()}):
        found = set().union(*(owners.get(name, set()) for name in spellings(path)))
        if not found:
            if ".so" in os.path.basename(path):
                outside.append(f"{path}: no package has it")
        elif not found & closure:
            outside.append(f"{path}: from {', '.join(sorted(found))}, not a dependency")
    for line in outside:
        print(line)
    return 1 if outside else 0


if __name__ == "__main__":
    sys.exit(main())
