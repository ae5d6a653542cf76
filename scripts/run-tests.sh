#!/usr/bin/env bash
# Runs the built tests and ends with one summary line; exits 1 when anything failed.
# scripts/test.sh and scripts/test-sanitize.sh call it inside `pg-cluster.sh run`, so that
# IMAESTROS_PG_CONNSTR names the throwaway cluster (without it the PostgreSQL cases skip).
#
#   run-tests.sh [--sanitize] <build folder>
#
# Plain: every test, then the PostgreSQL cases once more without a server (each must skip
# cleanly), then the benchmarks' short result checks (scripts/bench-checks.sh).
# --sanitize: every test program (the build registers one CTest test per program), with the fuzz
# tests' larger case count; nothing else.
set -uo pipefail
cd "$(dirname "$0")/.."
sanitize=no
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=yes
  shift
fi
build_dir="${1:?usage: run-tests.sh [--sanitize] <build folder>}"
export QT_QPA_PLATFORM=offscreen
jobs="${JOBS:-$(nproc)}"

logs="$(mktemp -d "${TMPDIR:-/tmp}/imaestros-logs.XXXXXX")"
trap 'rm -rf "$logs"' EXIT

# The run leaves nothing outside its own folders. Other programs write into /tmp and the home
# folder while the tests run (a shared machine, ccache, another run of these tests), so the
# check judges only the names this run's programs and their driver write there, in the
# folders the run uses: /tmp, the home folder, $XDG_DATA_HOME when set, and the folders
# IMAESTROS_CHECK_FOLDERS adds. A judged file that appeared or changed (size or time) fails
# the run; everything else there is left alone. The run's own folders are not looked into:
# the repository, the build, the logs, TMPDIR, the cluster's.
check_folders=(/tmp "$HOME")
if [ -n "${XDG_DATA_HOME:-}" ]; then check_folders+=("$XDG_DATA_HOME"); fi
read -r -a extra_folders <<<"${IMAESTROS_CHECK_FOLDERS:-}"
check_folders+=("${extra_folders[@]}")
own_folders=("$PWD" "$(cd "$build_dir" && pwd)" "$logs")
if [ -n "${TMPDIR:-}" ]; then own_folders+=("$(cd "$TMPDIR" && pwd)"); fi
cluster_data="$(sed -nE 's/.* -D ([^ ]+) .*/\1/p' <<<"${IMAESTROS_PG_CTL:-}")"
if [ -n "$cluster_data" ]; then own_folders+=("$(dirname "$cluster_data")"); fi
# The judged names, in each folder: the programs' own (imaestros, imaestros-dbinit, the
# error log VKERR.LOG), the psqlODBC driver's logs of the run's programs (the driver names
# them <prefix><program>_<user><pid>.log), and the program's folders where Qt puts a
# program's data, settings and cache. The scripts' own temporary folders are left out: this
# run's are its own folders, so one found in /tmp is another run's.
judged_text="imaestros* and VKERR.LOG (any case), psqlodbc_* and mylog_* logs of imaestros*, test_* and *_bench,
  .local/share/imaestros*, .local/state/imaestros*, .config/imaestros*, .cache/imaestros*"
judged_roots() { # folder: its entries that hold judged names
  local folder="$1" place
  find "$folder" -regextype posix-extended -mindepth 1 -maxdepth 1 \( -iname 'imaestros*' -o -iname vkerr.log \
    -o -regex '.*/(psqlodbc|mylog)_(imaestros|test_|[a-z]+_bench)[^/]*\.log' \) \
    ! -regex '.*/imaestros-(pg|logs|tests|user)\.[A-Za-z0-9]{6}' -print 2>/dev/null
  for place in .local/share .local/state .config .cache; do
    find "$folder/$place" -mindepth 1 -maxdepth 1 -iname 'imaestros*' -print 2>/dev/null
  done
}
# Every judged entry outside the run's own folders: "<judged root> TAB <path> TAB <kind, size,
# time>" (a folder's time changes with what goes in or out of it, which is judged on its own).
listing() {
  local folder root prune own
  for folder in "${check_folders[@]}"; do
    while IFS= read -r root; do
      prune=()
      for own in "${own_folders[@]}"; do prune+=(-path "$own" -o); done
      find "$root" -xdev \( "${prune[@]}" -false \) -prune -o -type d -printf '%H\t%p\td\n' \
        -o -printf '%H\t%p\t%y %s %T@\n' 2>/dev/null
    done < <(judged_roots "$folder")
  done | LC_ALL=C sort -u
}
# Every file a live process has open, and every folder one works in.
held_paths() {
  find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 -printf '%l\n' 2>/dev/null
  find /proc/[0-9]*/cwd -maxdepth 0 -printf '%l\n' 2>/dev/null
}
listing >"$logs/before.txt"

timeout=600
[ "$sanitize" = yes ] && timeout=900
run_ctest() { # log, ctest arguments...
  local log="$1"
  shift
  ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout "$timeout" "$@" 2>&1 | tee "$log"
  return "${PIPESTATUS[0]}"
}

# "P passed, F failed, S skipped" from a ctest log; ctest counts a skipped test as passed.
counts() {
  local line total failed skipped
  line="$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)"
  if [ -z "$line" ]; then
    echo "no result (ctest did not finish)"
    return
  fi
  total="${line##* out of }"
  failed="$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")"
  skipped="$(grep -cE '\((Skipped|Disabled)\)$' "$1")"
  echo "$((total - failed - skipped)) passed, $failed failed, $skipped skipped"
}

status=0
run_ctest "$logs/tests.log" || status=1
if [ "$sanitize" = yes ]; then
  summary="test programs under the sanitizers, every case of each: $(counts "$logs/tests.log")"
else
  summary="tests: $(counts "$logs/tests.log")"
fi

if [ "$sanitize" = no ]; then
  echo
  echo "== The PostgreSQL cases without a server: each must skip"
  (
    unset IMAESTROS_PG_CONNSTR IMAESTROS_PG_TEMPLATE IMAESTROS_PG_CTL
    run_ctest "$logs/no-server.log" -R PostgreSQL
  ) || status=1
  summary+="; without PostgreSQL: $(counts "$logs/no-server.log")"

  echo
  echo "== Benchmarks' result checks (speed bounds shown as information)"
  if scripts/bench-checks.sh "$build_dir"; then
    summary+="; benchmark checks: results right"
  else
    status=1
    summary+="; benchmark checks: FAILED"
  fi
fi

echo
echo "== Judged files new or changed outside the run's own folders (in ${check_folders[*]})"
echo "judged: $judged_text"
listing >"$logs/after.txt"
# This run's processes have all ended: a judged entry that still changes over a few seconds, or
# below which a live process has a file open or works, is another program's work in progress
# (another run of these tests, say) and is left out whole.
sleep 5
listing >"$logs/later.txt"
held_paths >"$logs/held.txt"
left="$(awk -F '\t' '
  FILENAME == ARGV[1] { before[$2] = $3; next }
  FILENAME == ARGV[2] { after[$2] = $3; root[$2] = $1; next }
  FILENAME == ARGV[3] { later[$2] = $3; root[$2] = $1; roots[$1] = 1; next }
  { for (r in roots) if ($0 == r || index($0, r "/") == 1) busy[r] = 1 }
  END {
    for (p in after) if (!(p in later) || later[p] != after[p]) busy[root[p]] = 1
    for (p in later) if (!(p in after)) busy[root[p]] = 1
    for (p in later) {
      if (root[p] in busy) continue
      if (!(p in before)) print "new:     " p
      else if (before[p] != later[p]) print "changed: " p
    }
  }' "$logs/before.txt" "$logs/after.txt" "$logs/later.txt" "$logs/held.txt" | LC_ALL=C sort -k 2)"
if [ -z "$left" ]; then
  echo "none"
  summary+="; files new or changed outside the run's folders: none"
else
  echo "$left"
  status=1
  summary+="; files new or changed outside the run's folders: $(wc -l <<<"$left")"
fi

echo
if [ "$status" -eq 0 ]; then
  echo "PASSED - $summary"
else
  echo "FAILED - $summary (the output above shows each failure)"
fi
exit "$status"
