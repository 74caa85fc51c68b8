#!/usr/bin/env bash
# The browser page's render time beside the native one, for every effect, on
# the generated 10-minute 44.1 kHz 16-bit stereo file of bench/compare.sh.
#
# Usage: bench/compare-web.sh [ROUNDS]     (default 3)
# Per effect, the minimum wall time over the rounds of:
#   native  kilnmoor-cli rendering the file on disk into a file on disk;
#   page    Kilnmoor.render in headless Chromium, from the file's bytes in the
#           page's memory to the rendered bytes there;
#   +read   the same from the chosen file, which the browser reads as it goes;
# and the ratios of the page's times to the native one. The last lines give
# the worst ratio and the total ratio (the sums of the times) of each; expect
# at most 2.5 for the page.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/common.sh"
rounds=${1:-3}
minutes=${MINUTES:-10}

ensure_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
build_kilnmoor kilnmoor-cli bench_make_signal
"$root/scripts/build-web.sh" >/dev/null

data="$root/bench/data"
mkdir -p "$data"
signal="$data/signal-${minutes}min.wav"
[ -f "$signal" ] || "$KILNMOOR_BUILD/bench/bench_make_signal" "$signal" "$minutes"

/usr/bin/python3 - "$root" "$KILNMOOR_BUILD/kilnmoor-cli" "$signal" "$data/out.wav" "$rounds" <<'PY'
import subprocess
import sys
import time

root, cli, signal, out, rounds = sys.argv[1:]
rounds = int(rounds)
sys.path.insert(0, f"{root}/tests/web")
from browser import Browser

effects = [line.split()[1] for line in subprocess.run([cli, "list"], capture_output=True, text=True, check=True).stdout.splitlines()]


def native(effect):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        subprocess.run([cli, "render", signal, out, "--effect", effect, "--quiet"], check=True)
        times.append(time.perf_counter() - start)
    return min(times)


browser = Browser()
try:
    browser.driver.set_script_timeout(3600)
    browser.open()
    browser.driver.find_element("id", "file").send_keys(signal)
    page_times = browser.run(
        """
        const [effects, rounds] = args;
        const file = document.getElementById('file').files[0];
        const bytes = new Uint8Array(await file.arrayBuffer());
        await Kilnmoor.render(bytes, effects[0]);
        const best = async (effect, source) => {
            let time = Infinity;
            for (let round = 0; round < rounds; ++round) {
                const start = performance.now();
                await Kilnmoor.render(source, effect);
                time = Math.min(time, (performance.now() - start) / 1000);
            }
            return time;
        };
        const out = {};
        for (const effect of effects) {
            out[effect] = [await best(effect, bytes), await best(effect, file)];
        }
        return out;
        """,
        effects,
        rounds,
    )
finally:
    browser.quit()

print(f"{'effect':<12} {'native s':>9} {'page s':>9} {'ratio':>7} {'+read s':>9} {'ratio':>7}")
totals = [0.0, 0.0, 0.0]
worst = [0.0, 0.0]
for effect in effects:
    ours = native(effect)
    page, with_read = page_times[effect]
    for n, value in enumerate((ours, page, with_read)):
        totals[n] += value
    worst = [max(worst[0], page / ours), max(worst[1], with_read / ours)]
    print(f"{effect:<12} {ours:9.3f} {page:9.3f} {page / ours:7.2f} {with_read:9.3f} {with_read / ours:7.2f}")
print(f"page: worst ratio {worst[0]:.2f}, total ratio {totals[1] / totals[0]:.2f}")
print(f"page reading the file: worst ratio {worst[1]:.2f}, total ratio {totals[2] / totals[0]:.2f}")
PY
rm -f "$data/out.wav"
