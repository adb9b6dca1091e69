#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang and libFuzzer (AddressSanitizer and UBSan included) and
# runs each one for a while on a copy of its seed corpus, several targets at once.
#
#   scripts/fuzz.sh [seconds per target, default 30]
#
# Prints one line per target and fails (non-zero) on any crash, leak, timeout or over-allocation;
# the input that caused it is kept in build-fuzz/findings/<target>/ and can be replayed with
# build-fuzz/bin/fuzz_<target> <file>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
./scripts/install-deps.sh

build=build-fuzz
./scripts/configure-sanitizer-build.sh
cmake --build "$build" -j "$(nproc)" --target lw_fuzz_targets

scratch=$(mktemp -d)
# The targets write the files they read into a scratch folder of their own under TMPDIR: in memory
# when the system offers it (faster than the disk), and removed here even after a crash.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  fuzz_tmp=$(mktemp -d -p /dev/shm lernwick-fuzz.XXXXXX)
else
  fuzz_tmp="$scratch/tmp"
  mkdir -p "$fuzz_tmp"
fi
trap 'rm -rf "$scratch" "$fuzz_tmp"' EXIT

# Every input may take at most this many seconds; the limits turn a runaway allocation into a finding.
limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024)
targets=(records snappy deck_file unzip card_json card_clipboard html_text card_page_html page_callbacks remote_commands
  multiple_choice_answers study_page_calls paste_clean downloaded_image remote_lines exchange_replies
  delimited_text sample_cards plugin_decks plugin_manifest study_deck_package legacy_library
  study_deck_preview message_list attachment_scheme)
# One target's run; its verdict goes to $scratch/<target>.result ("ok <line>" or "FAIL <line>").
run_target() {
  local target=$1
  local corpus="$scratch/$target/corpus"
  local artifacts="$scratch/$target/artifacts"
  mkdir -p "$corpus" "$artifacts"
  # Seeds written at build time, and inputs kept in the repository (earlier findings).
  [ -d "$build/fuzz/corpus/$target" ] && cp -r "$build/fuzz/corpus/$target/." "$corpus/"
  [ -d "fuzz/corpus/$target" ] && cp -r "fuzz/corpus/$target/." "$corpus/"
  local extra=()
  # HTML to text is meant for card-sized texts.
  [ "$target" = html_text ] && extra=(-max_len=65536)
  [ "$target" = card_page_html ] && extra=(-max_len=65536)
  # Pasted markup: a few pages' worth.
  [ "$target" = paste_clean ] && extra=(-max_len=262144)
  # The remote control's channel holds a line under way and one read at most: a tight allocation bound.
  [ "$target" = remote_lines ] && extra=(-malloc_limit_mb=64)
  # Message lists are at most 4 MiB of property list.
  [ "$target" = message_list ] && extra=(-malloc_limit_mb=512)
  # Delimited text up to 1 MiB: no single allocation beyond 32 MiB (the decoded text is 2 MiB; a record
  # of a million fields was 24 MiB and more).
  [ "$target" = delimited_text ] && extra=(-max_len=1048576 -malloc_limit_mb=32)
  # Old libraries: ratings, tables of contents and files bounded, so small inputs stay small.
  [ "$target" = legacy_library ] && extra=(-malloc_limit_mb=128)
  [ "$target" = study_deck_package ] && extra=(-malloc_limit_mb=128)
  local log="$scratch/$target.log"
  if TMPDIR="$fuzz_tmp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$build/bin/fuzz_$target" "$corpus" \
      -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "${limits[@]}" "${extra[@]}" >"$log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    printf 'ok %-24s ok    %s inputs in %s s\n' "$target" "${runs:-?}" "$seconds" >"$scratch/$target.result"
  else
    local findings="$build/findings/$target"
    mkdir -p "$findings"
    cp -r "$artifacts/." "$findings/" 2>/dev/null || true
    cp "$log" "$findings/fuzz.log"
    printf 'FAIL %-24s FAIL  %s (input and log in %s)\n' "$target" \
      "$(grep -m1 -oE 'ERROR: [A-Za-z]+: [^ ]+|deadly signal|property does not hold.*|out-of-memory.*|timeout' "$log" || echo 'see log')" \
      "$findings" >"$scratch/$target.result"
  fi
  return 0
}

# Each target uses one core: run three for every four cores at once (at least one), leaving room for
# the system and the targets' own helper threads.
parallel=$(( $(nproc) * 3 / 4 ))
[ "$parallel" -ge 1 ] || parallel=1
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_target "$target" &
done
wait

failed=0
passed=0
for target in "${targets[@]}"; do
  result=$(cat "$scratch/$target.result" 2>/dev/null || echo "FAIL $target FAIL  no result")
  echo "${result#* }"
  if [ "${result%% *}" = ok ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    tail -n 30 "$scratch/$target.log" >&2 || true
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
