#!/usr/bin/env bash
# Builds the benchmarks (RelWithDebInfo, in build-bench/ or the folder given) and runs them one
# after the other, then prints one table of every path they measured: the program's figure, its
# baseline, the ratio of the first (cold) run and of the median of five, memory where measured,
# the goal and whether it is met. Each bench's own output is kept in BUILD/bench-logs/<time>/.
#
#   bash scripts/bench.sh [--1m] [--only NAME[,NAME...]] [BUILD_DIR]
#
#   --1m    the benches that take a row count (list, search, export, scan, import, sort) on a
#           million rows (else 100 000)
#   --only  just these benches: fillgrid company_search export scan cipher calendar calendar_view initials
#           import sort keymode dav_put scan_card
#
# Timings mean little on a busy machine: the load average is printed beside the table.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
size=
only=
while [ $# -gt 0 ]; do
  case $1 in
    --1m) size=1m ;;
    --only) only=${2:?--only needs names}; shift ;;
    -h | --help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
    *) build=$(realpath -m "$1") ;;
  esac
  shift
done

# name, program under BUILD/bench, and whether it takes a row count.
benches=(
  "fillgrid db/bench_fillgrid sized"
  "company_search company/bench_company_search sized"
  "export export/bench_export sized"
  "scan tray/bench_scan sized"
  "cipher security/bench_cipher fixed"
  "keymode security/bench_keymode fixed"
  "calendar calendar/bench_calendar fixed"
  "calendar_view calendar/bench_calendar_view fixed"
  "initials pinyin/bench_initials fixed"
  "import interop/bench_import sized"
  "sort lists/bench_sort sized"
  "dav_put sync/bench_dav_put fixed"
  "scan_card scan/bench_scan_card fixed"
)
chosen=()
for b in "${benches[@]}"; do
  read -r name _ _ <<<"$b"
  if [ -z "$only" ] || [[ ",$only," == *",$name,"* ]]; then chosen+=("$b"); fi
done
if [ ${#chosen[@]} -eq 0 ]; then
  echo "bench.sh: no bench called $only" >&2
  exit 2
fi

targets=()
for b in "${chosen[@]}"; do
  read -r _ program _ <<<"$b"
  targets+=("$(basename "$program")")
done
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" -j"${BENCH_JOBS:-2}" --target "${targets[@]}"

logs=$build/bench-logs/$(date -u +%Y%m%d-%H%M%S)
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
failed=()
for b in "${chosen[@]}"; do
  read -r name program kind <<<"$b"
  args=()
  if [ "$kind" = sized ] && [ -n "$size" ]; then args=("$size"); fi
  echo "== $name ${args[*]}"
  start=$(date +%s)
  set +e
  "$build/bench/$program" "${args[@]}" 2>&1 | tee "$logs/$name.log"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ]; then
    echo "exit status $status" | tee -a "$logs/$name.log"
    failed+=("$name:$status")
  fi
  echo "   ($name took $(($(date +%s) - start)) s)"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
ran=()
for b in "${chosen[@]}"; do
  read -r name _ _ <<<"$b"
  ran+=("$name")
done

echo
echo "rows: ${size:-100k} · load average before $load_before, after $load_after · logs in $logs"
/usr/bin/python3 - "$logs" "${ran[*]}" "${failed[@]}" <<'PY'
import pathlib, sys
logs, ran, failed = pathlib.Path(sys.argv[1]), sys.argv[2].split(), sys.argv[3:]
cols = ["bench", "path", "program", "baseline", "ratio_cold", "ratio_median", "memory", "goal", "met"]
rows = []
for name in ran:
    log = logs / f"{name}.log"
    if not log.exists():
        continue
    for line in log.read_text(errors="replace").splitlines():
        if line.startswith("RESULT "):
            fields = dict(f.split("=", 1) for f in line.split()[1:] if "=" in f)
            rows.append([fields.get(c, "-") for c in cols])
for entry in failed:
    name, status = entry.rsplit(":", 1)
    rows.append([name, f"(failed with exit status {status}: see its log)"] + ["-"] * (len(cols) - 3) + ["FAILED"])
head = ["bench", "path", "program", "baseline", "cold", "median", "memory", "goal", "met"]
width = [max(len(r[i]) for r in rows + [head]) for i in range(len(cols))]
print("  ".join(h.ljust(w) for h, w in zip(head, width)))
print("  ".join("-" * w for w in width))
for r in rows:
    print("  ".join(v.ljust(w) for v, w in zip(r, width)).rstrip())
goals = [r for r in rows if r[-1] not in ("-",)]
print(f"goals met: {sum(r[-1].startswith('yes') for r in goals)} of {len(goals)}")
PY
[ ${#failed[@]} -eq 0 ]
