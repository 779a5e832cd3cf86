#!/usr/bin/env bash
# Each manual page renders without a warning and has the sections a reader looks for.
#   man_pages.sh MAN_DIR PROGRAM...
set -u
man_dir=$1
shift
command -v groff >/dev/null || { echo "groff missing: skipped"; exit 77; }

failures=0
for program in "$@"; do
  page=$man_dir/$program.1
  if [ ! -s "$page" ]; then
    echo "FAIL $page missing"
    failures=$((failures + 1))
    continue
  fi
  warnings=$(groff -man -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "FAIL $page: $warnings"
    failures=$((failures + 1))
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT "SEE ALSO"; do
    if ! grep -q "^\.SH \"\?$section\"\?\$" "$page"; then
      echo "FAIL $page has no $section section"
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ]
