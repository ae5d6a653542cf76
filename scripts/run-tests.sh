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

# The run leaves nothing outside its own folders: no file appears in /tmp or in the home
# folder. Files there before the run are not looked at again (a runner's own log in /tmp grows
# while the tests run). IMAESTROS_CHECK_FOLDERS names other folders, say a private one to try
# the check on a machine where other work writes there too. The run's own folders are left
# out: the repository, the build, the logs, TMPDIR when it is none of those, the cluster's.
read -r -a check_folders <<<"${IMAESTROS_CHECK_FOLDERS:-/tmp $HOME}"
own_folders=("$PWD" "$(cd "$build_dir" && pwd)" "$logs")
if [ -n "${TMPDIR:-}" ]; then own_folders+=("$(cd "$TMPDIR" && pwd)"); fi
cluster_data="$(sed -nE 's/.* -D ([^ ]+) .*/\1/p' <<<"${IMAESTROS_PG_CTL:-}")"
if [ -n "$cluster_data" ]; then own_folders+=("$(dirname "$cluster_data")"); fi
listing() { # folder, then find's tests: what it holds outside the run's own folders
  local folder="$1" prune=() own
  shift
  for own in "${own_folders[@]}"; do
    [ "$own" != "$folder" ] && prune+=(-path "$own" -o)
  done
  find "$folder" -xdev -mindepth 1 \( "${prune[@]}" -false \) -prune -o "$@" -print 2>/dev/null
}
for folder in "${check_folders[@]}"; do listing "$folder"; done >"$logs/before.txt"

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
echo "== Files left outside the run's own folders (${check_folders[*]})"
for folder in "${check_folders[@]}"; do listing "$folder"; done >"$logs/after.txt"
left="$(LC_ALL=C comm -13 <(LC_ALL=C sort -u "$logs/before.txt") <(LC_ALL=C sort -u "$logs/after.txt"))"
if [ -z "$left" ]; then
  echo "none"
  summary+="; files left outside the run's folders: none"
else
  echo "$left"
  status=1
  summary+="; files left outside the run's folders: $(wc -l <<<"$left")"
fi

echo
if [ "$status" -eq 0 ]; then
  echo "PASSED - $summary"
else
  echo "FAILED - $summary (the output above shows each failure)"
fi
exit "$status"
