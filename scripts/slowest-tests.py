#!/usr/bin/env python3
"""Prints the slowest tests of a ctest run beside their time limits.

    slowest-tests.py BUILD_DIR JUNIT_XML [COUNT]

BUILD_DIR is the folder ctest ran in (its tests' limits are read from it),
JUNIT_XML the file `ctest --output-junit` wrote. A test that took more than a
third of its limit is marked, so the margin shows before a slower machine
turns it into a timeout.
"""

import json
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# What ctest allows a test that sets no limit of its own.
CTEST_DEFAULT_LIMIT = 1500.0


def limits(build_dir):
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir, check=True,
                             capture_output=True, text=True).stdout
    result = {}
    for test in json.loads(listing)["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        result[test["name"]] = float(properties.get("TIMEOUT", CTEST_DEFAULT_LIMIT))
    return result


def main():
    build_dir, junit = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    limit_of = limits(build_dir)
    times = [(float(case.get("time", 0)), case.get("name"))
             for case in ElementTree.parse(junit).getroot().iter("testcase")]
    times.sort(reverse=True)
    print(f"The {min(count, len(times))} slowest of {len(times)} tests, with their share of the limit:")
    for seconds, name in times[:count]:
        limit = limit_of.get(name, CTEST_DEFAULT_LIMIT)
        share = seconds / limit
        mark = "  over a third of its limit" if share > 1 / 3 else ""
        print(f"  {seconds:7.2f} s of {limit:5.0f} s {share:4.0%}  {name}{mark}")


if __name__ == "__main__":
    main()
