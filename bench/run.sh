#!/usr/bin/env bash
# Measures the programs and prints one line per figure: name, value, unit, then what the
# figure is made of and the target it is held against. Sets up and builds first, then
# runs everything in one throwaway Wine prefix with a persistent wineserver.
#
# Timings are medians of repeated runs, each with its minimum beside it: under Wine a
# program starts either at its floor or tens of milliseconds later, so the median of one run
# can fall on either side, while the minimum shows the floor. The programs are started from
# inside Wine by bench/StartTimer.exe (CreateProcessW to the end of the process), so the
# start of the Linux-side wine64 loader is not counted; each side of a comparison is started
# the same way, and the sides take turns within each round.
#
# Rounds and sizes can be changed for a longer run:
#   BENCH_START_ROUNDS (21), BENCH_REMOVAL_ROUNDS (3), BENCH_LEGACY_ROUNDS (3),
#   BENCH_CHILDREN (50), BENCH_LONGEST_LIFE_MS (2000)
# BENCH_KEEP=<folder> keeps the raw samples there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
start_rounds=${BENCH_START_ROUNDS:-21}
removal_rounds=${BENCH_REMOVAL_ROUNDS:-3}
legacy_rounds=${BENCH_LEGACY_ROUNDS:-3}
children=${BENCH_CHILDREN:-50}
longest_life_ms=${BENCH_LONGEST_LIFE_MS:-2000}

"$root/scripts/install-deps.sh" >/dev/null
"$root/scripts/build.sh" >/dev/null

source "$root/scripts/wine-env.sh"
workdir=$(mktemp -d /tmp/kit-bench.XXXXXX)
trap 'kit_wine_down; [ -n "${BENCH_KEEP:-}" ] && cp "$workdir"/*.txt "$BENCH_KEEP"/; rm -rf "$workdir"' EXIT
kit_wine_up "$workdir"

i686="$root/build/i686"
x64="$root/build/x64"
bench="$WINEPREFIX/drive_c/Bench"
mkdir -p "$bench/Setup" "$bench/Trees"
cp "$x64"/bench/*.exe "$x64/tests/stand-ins/RemoveFolderProbe.exe" "$bench/"
# Setup alone: no data\409.msi beside it, and the fresh prefix holds no earlier installation.
# Both builds: the 64-bit one, and the shipped 32-bit one where 32-bit programs run.
cp "$x64/setup/Setup.exe" "$bench/Setup/"
setup32=()
if why32=$(kit_wine32_check); then
  mkdir -p "$bench/Setup32"
  cp "$i686/setup/Setup.exe" "$bench/Setup32/"
  setup32=('C:\Bench\Setup32\Setup.exe')
fi

wine() { "$WINE64" "$@" 2>/dev/null | tr -d '\r'; }

# Median and minimum of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minimum() { sort -n | head -1; }
# Column 4 (microseconds) or 5 (peak bytes) of StartTimer's lines for one command.
column_of() { awk -v c="$1" -v f="$2" '$1 == "start" && $2 == c { print $f }' "$3"; }
# "median minimum" of one command's microseconds.
times_of() {
  local us
  us=$(column_of "$1" 4 "$2")
  echo "$(median <<<"$us") $(minimum <<<"$us")"
}
verdict() { awk -v v="$1" -v t="$2" -v op="$3" 'BEGIN { m = (op == "<=") ? v <= t : v < t; print m ? "met" : "MISSED" }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# One line per figure: name, value, the minimum beside a median (empty for other figures),
# unit, what the figure is made of.
figure() { printf '%-36s %10s %10s %-9s %s\n' "$@"; }
check_starts() {
  if awk '$1 == "start" && ($4 < 0 || $6 != 0) { bad = 1 } END { exit !bad }' "$1"; then
    echo "bench: a program failed to start or ended with an error:" >&2
    cat "$1" >&2
    exit 1
  fi
}

echo "== Figures (64-bit Wine $("$WINE64" --version 2>/dev/null), $(nproc) cores)"
figure figure value min unit what

# 1. Sizes of the 32-bit deliverables.
for program in setup/Setup launcher/Launcher; do
  name=${program#*/}
  limit_kb=$([ "$name" = Setup ] && echo 150 || echo 120)
  bytes=$(stat -c %s "$i686/$program.exe")
  figure "size.$name.exe" "$bytes" "" bytes \
    "32-bit build, icons included; target <= $limit_kb KB ($((limit_kb * 1024)) bytes): $(verdict "$bytes" $((limit_kb * 1024)) '<=')"
done

# 2. Start-up: from CreateProcessW to the end of the process.
starts="$workdir/starts.txt"
wine 'C:\Bench\StartTimer.exe' "$start_rounds" 'C:\Bench\Setup\Setup.exe' \
  'C:\Bench\EmptyProgram.exe' 'C:\Bench\EmptyProgramWithSetupDlls.exe' "${setup32[@]}" >"$starts"
check_starts "$starts"
read -r setup_us setup_min <<<"$(times_of 0 "$starts")"
read -r empty_us empty_min <<<"$(times_of 1 "$starts")"
read -r dlls_us dlls_min <<<"$(times_of 2 "$starts")"
start_ratio=$(ratio "$setup_us" "$empty_us")
start_ratio_min=$(ratio "$setup_min" "$empty_min")
figure startup.Setup "$(ms "$setup_us")" "$(ms "$setup_min")" ms \
  "median and minimum of $start_rounds, 64-bit build, no package, no earlier installation, start to end"
if ((${#setup32[@]})); then
  read -r setup32_us setup32_min <<<"$(times_of 3 "$starts")"
  figure startup.Setup.i686 "$(ms "$setup32_us")" "$(ms "$setup32_min")" ms \
    "the shipped 32-bit build, as above; $(ratio "$setup32_us" "$setup_us") x the 64-bit build (minimums $(ratio "$setup32_min" "$setup_min") x)"
else
  figure startup.Setup.i686 - - ms "not measured: $why32"
fi
figure startup.EmptyProgram "$(ms "$empty_us")" "$(ms "$empty_min")" ms \
  "median and minimum of $start_rounds, same toolchain and link"
figure startup.ratio "$start_ratio" "$start_ratio_min" x \
  "Setup / empty, of the medians and of the minimums; target <= 1.3: median $(verdict "$start_ratio" 1.3 '<='), minimum $(verdict "$start_ratio_min" 1.3 '<=')"
figure "startup.EmptyWithSetupDlls" "$(ms "$dlls_us")" "$(ms "$dlls_min")" ms \
  "context: empty program importing Setup's DLLs, $(ratio "$dlls_us" "$empty_us") x empty (minimums $(ratio "$dlls_min" "$empty_min") x); no target"

# 3 and 5. Folder removal, each round on fresh identical copies of one generated tree.
template="$workdir/tree"
python3 "$root/bench/make_tree.py" "$template"
files=$(find "$template" -type f | wc -l)
folders=$(find "$template" -mindepth 1 -type d | wc -l)
read_only=$(find "$template" -type f ! -perm -u+w | wc -l)
entries=$((files + folders + 1)) # the tree's own folder goes too
for round in $(seq 0 $((removal_rounds - 1))); do
  cp -a "$template" "$bench/Trees/setup-$round"
  cp -a "$template" "$bench/Trees/rd-$round"
done
removals="$workdir/removals.txt"
wine 'C:\Bench\StartTimer.exe' "$removal_rounds" 'C:\Bench\RemoveFolderProbe.exe C:\Bench\Trees\setup-{run}' \
  'C:\windows\system32\cmd.exe /c rd /s /q C:\Bench\Trees\rd-{run}' >"$removals"
check_starts "$removals"
if [ -n "$(ls -A "$bench/Trees")" ]; then
  echo "bench: a removal left entries behind:" >&2
  find "$bench/Trees" | head -20 >&2
  exit 1
fi
read -r remove_us remove_min <<<"$(times_of 0 "$removals")"
read -r rd_us rd_min <<<"$(times_of 1 "$removals")"
remove_ratio=$(ratio "$remove_us" "$rd_us")
remove_ratio_min=$(ratio "$remove_min" "$rd_min")
rate() { awk -v n="$entries" -v us="$1" 'BEGIN { printf "%.0f", n / (us / 1000000) }'; }
tree="$files files ($read_only read-only) in $folders folders"
figure removal.RemoveFolder "$(ms "$remove_us")" "$(ms "$remove_min")" ms \
  "median and minimum of $removal_rounds, $tree, process start included"
figure "removal.rd /s /q" "$(ms "$rd_us")" "$(ms "$rd_min")" ms \
  "median and minimum of $removal_rounds, Wine's cmd on an identical tree, process start included"
figure removal.ratio "$remove_ratio" "$remove_ratio_min" x \
  "RemoveFolder / rd, of the medians and of the minimums; target <= 3: median $(verdict "$remove_ratio" 3 '<='), minimum $(verdict "$remove_ratio_min" 3 '<=')"
figure removal.RemoveFolder.rate "$(rate "$remove_us")" "" entries/s "$entries entries (files, folders, the tree's folder), at the median"
figure "removal.rd /s /q.rate" "$(rate "$rd_us")" "" entries/s "$entries entries, at the median"

# The peak working set of the process that removes the tree: RemoveFolderProbe, which
# runs Setup's RemoveFolder and nothing else. The others give Wine's floors beside it.
peak=$(column_of 0 5 "$removals" | median)
rd_peak=$(column_of 1 5 "$removals" | median)
empty_peak=$(column_of 1 5 "$starts" | median)
dlls_peak=$(column_of 2 5 "$starts" | median)
mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1048576 }'; }
figure memory.RemoveFolder.peak "$peak" "" bytes \
  "$(mb "$peak"), median of $removal_rounds, the removing process; target < 8 MB: $(verdict "$peak" 8388608 '<')"
figure "memory.rd /s /q.peak" "$rd_peak" "" bytes "$(mb "$rd_peak"), context: Wine's cmd removing the same tree; no target"
figure memory.EmptyProgram.peak "$empty_peak" "" bytes "$(mb "$empty_peak"), context: any process under Wine; no target"
figure memory.EmptyWithSetupDlls.peak "$dlls_peak" "" bytes \
  "$(mb "$dlls_peak"), context: empty program importing Setup's DLLs; no target"

# 4. Bounded wait: from a child's end to RunAndWait's return.
notices="$workdir/notices.txt"
wine 'C:\Bench\RunAndWaitTimer.exe' "$children" "$longest_life_ms" "$RANDOM" >"$notices"
if awk '$1 == "notice" && $4 < 0 { bad = 1 } END { exit !bad }' "$notices"; then
  echo "bench: a child left no moment of its end" >&2
  exit 1
fi
notice_median=$(awk '$1 == "notice" { print $4 }' "$notices" | median)
notice_min=$(awk '$1 == "notice" { print $4 }' "$notices" | minimum)
notice_max=$(awk '$1 == "notice" { print $4 }' "$notices" | sort -n | tail -1)
count=$(grep -c '^notice' "$notices")
figure wait.notice.median "$(ms "$notice_median")" "$(ms "$notice_min")" ms \
  "median and minimum of $count children ending at random within ${longest_life_ms} ms of their start"
figure wait.notice.max "$(ms "$notice_max")" "" ms \
  "of the same $count; target <= 110 ms: $(verdict "$notice_max" 110000 '<=')"

# 6. The peak working set of Setup.exe itself removing an earlier InstallShield-based
# installation, the one tools/DemoMachine.exe stages for the demo, staged afresh before each
# run: the uninstall entry (version 1.9), the Run values and the scheduled task, the
# shortcut "Quorvin Utility\Vantrelo.lnk" in the all-users Programs folder and the
# installation folder with its files that it leads to; the tray program is not started.
# Both builds, taking turns within each round.
legacy="$workdir/legacy.txt"
: >"$legacy"
legacy_setups=('C:\Bench\Setup\Setup.exe' "${setup32[@]}")
legacy_builds=(x64 i686)
installed="$WINEPREFIX/drive_c/Program Files (x86)/Quorvin/Vantrelo"
for round in $(seq 0 $((legacy_rounds - 1))); do
  for index in "${!legacy_setups[@]}"; do
    build=${legacy_builds[$index]}
    if ! KIT_PROGRAMS=$build "$WINE64" "$x64/tools/DemoMachine.exe" stage-legacy >/dev/null 2>"$workdir/stage.txt"; then
      echo "bench: cannot stage the earlier installation:" >&2
      cat "$workdir/stage.txt" >&2
      exit 1
    fi
    wine 'C:\Bench\StartTimer.exe' 1 "${legacy_setups[$index]}" |
      awk -v i="$index" -v r="$round" '$1 == "start" { $2 = i; $3 = r } { print }' >>"$legacy"
    if [ -e "$installed" ]; then
      echo "bench: Setup ($build) left the earlier installation's folder in place" >&2
      exit 1
    fi
  done
done
check_starts "$legacy"
legacy_peak=$(column_of 0 5 "$legacy" | median)
figure memory.Setup.legacy.peak "$legacy_peak" "" bytes \
  "$(mb "$legacy_peak"), median of $legacy_rounds, 64-bit Setup.exe removing a staged 1.9 installation; floor for its DLLs $(mb "$dlls_peak"); target < 8 MB: $(verdict "$legacy_peak" 8388608 '<')"
if ((${#setup32[@]})); then
  legacy32_peak=$(column_of 1 5 "$legacy" | median)
  figure memory.Setup.legacy.peak.i686 "$legacy32_peak" "" bytes \
    "$(mb "$legacy32_peak"), median of $legacy_rounds, the shipped 32-bit Setup.exe, as above; target < 8 MB: $(verdict "$legacy32_peak" 8388608 '<')"
else
  figure memory.Setup.legacy.peak.i686 - "" bytes "not measured: $why32"
fi
