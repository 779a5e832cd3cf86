#!/usr/bin/env bash
# The launchers and the player's AppStream description pass their validators.
#   desktop_files.sh desktop|metainfo FILE...
set -u
kind=$1
shift
case $kind in
desktop) tool=desktop-file-validate args=() ;;
metainfo) tool=appstreamcli args=(validate --no-net) ;;
esac
command -v "$tool" >/dev/null || { echo "$tool missing: skipped"; exit 77; }

failures=0
for file in "$@"; do
  # desktop-file-validate exits 0 on mere hints; any line it prints is a finding.
  output=$("$tool" "${args[@]}" "$file" 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || { [ "$kind" = desktop ] && [ -n "$output" ]; }; then
    echo "FAIL $file:"
    echo "$output"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
