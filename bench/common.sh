# Shared set-up of the benchmark scripts: tools, the generated tree, the
# benchmark build. Sourced, not run.
set -euo pipefail
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root_dir=$(cd "$bench_dir/.." && pwd)
tree=${QLV_BENCH_TREE:-$root_dir/build/bench-tree}
build=$root_dir/build/bench

need=()
for p in fd-find bfs time python3; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi
bash "$root_dir/scripts/install-deps"

# A script may ask for a tree of another size (QLV_BENCH_TREE and
# QLV_BENCH_FOLDERS, set before this file is sourced).
if [ ! -f "$tree/.complete" ]; then
  python3 "$bench_dir/gen_tree.py" "$tree" --folders "${QLV_BENCH_FOLDERS:-200000}"
  touch "$tree/.complete"
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQLV_BUILD_BENCH=ON -DQLV_BUILD_TESTS=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))" >/dev/null

# Warm the cache: every peer then reads the same in-memory metadata.
find "$tree" >/dev/null

# compare RUNS CMD...: runs every command RUNS times after a warm-up round,
# round by round, so that a slower spell of the machine weighs on every
# command alike (the commands go through the shell, with output to
# /dev/null), and prints each mean time as a multiple of ours (the first).
compare() {
  python3 - "$@" <<'PY'
import statistics, subprocess, sys, time
runs, cmds = int(sys.argv[1]), sys.argv[2:]
times = [[] for _ in cmds]
for r in range(runs + 1):
    k = r % len(cmds)
    for i in list(range(k, len(cmds))) + list(range(k)):
        began = time.monotonic()
        subprocess.run(cmds[i], shell=True, check=True, stdout=subprocess.DEVNULL)
        if r:
            times[i].append(time.monotonic() - began)
ours = statistics.mean(times[0])
print(f"{'command':<60} {'mean':>9} {'min':>9} {'ours/peer':>10}")
for c, t in zip(cmds, times):
    m = statistics.mean(t)
    print(f"{c[:60]:<60} {m * 1000:8.1f}ms {min(t) * 1000:8.1f}ms {ours / m:10.2f}")
PY
}

# peak_kb CMD...: peak resident memory of one run, in KiB.
peak_kb() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}
