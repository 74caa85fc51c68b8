#!/usr/bin/env python3
"""Sends commands to a running Audacity through mod-script-pipe and prints
its answers. Fails when a command is not answered in time or does not
finish with "OK".

Usage: audacity_pipe.py SECONDS COMMAND...
"""

import os
import select
import sys
import time

UID = os.getuid()
TO_AUDACITY = f"/tmp/audacity_script_pipe.to.{UID}"
FROM_AUDACITY = f"/tmp/audacity_script_pipe.from.{UID}"


def open_within(path: str, flags: int, deadline: float) -> int:
    # A FIFO opens once Audacity has its end open; poll without blocking.
    while True:
        try:
            return os.open(path, flags | os.O_NONBLOCK)
        except OSError:
            if time.time() > deadline:
                sys.exit(f"Audacity does not open {path}")
            time.sleep(0.2)


def main() -> None:
    seconds = float(sys.argv[1])
    deadline = time.time() + seconds
    reply = open_within(FROM_AUDACITY, os.O_RDONLY, deadline)
    command = open_within(TO_AUDACITY, os.O_WRONLY, deadline)
    os.set_blocking(command, True)
    for text in sys.argv[2:]:
        os.write(command, (text + "\n").encode())
        answer = b""
        while not answer.endswith(b"\n\n") or b"BatchCommand finished:" not in answer:
            ready, _, _ = select.select([reply], [], [], max(0.0, deadline - time.time()))
            if not ready:
                sys.exit(f"Audacity did not answer {text!r} in {seconds:g} s")
            chunk = os.read(reply, 65536)
            if not chunk:
                time.sleep(0.05)
            answer += chunk
        answer_text = answer.decode(errors="replace")
        sys.stdout.write(answer_text)
        if "BatchCommand finished: OK" not in answer_text:
            sys.exit(f"Audacity failed {text!r}")


if __name__ == "__main__":
    main()
