#!/usr/bin/env bash
# Records the mix through OpenAL's wave-file back end and lets the unit test
# WaveOutput.* check what was heard.
set -euo pipefail
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '[wave]\nfile=%s\n' "$dir/mix.wav" > "$dir/alsoft.conf"
log=$(ALSOFT_DRIVERS=wave ALSOFT_CONF="$dir/alsoft.conf" VELOX_WAVE_OUTPUT="$dir/mix.wav" \
    "$VELOX_BUILD_DIR/bin/test_audio" --gtest_filter='WaveOutput.*' 2>&1) || { echo "$log"; exit 1; }
echo "$log"
# The test must have run, not skipped.
grep -q '\[  PASSED  \] 1 test' <<< "$log"
! grep -q 'SKIPPED' <<< "$log"
