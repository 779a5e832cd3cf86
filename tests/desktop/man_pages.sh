#!/usr/bin/env bash
# Each manual page renders without a warning, has the sections a reader looks for, states the exit
# status once and lists its options cleanly.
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
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT "SEE ALSO"; do
    if ! grep -q "^\.SH \"\?$section\"\?\$" "$page"; then
      echo "FAIL $page has no $section section"
      failures=$((failures + 1))
    fi
  done
  # The exit status is stated once, in its section: a --help text that states it too ends up in
  # the page a second time.
  mentions=$(grep -ci "exit status" "$page")
  if [ "$mentions" -ne 1 ]; then
    echo "FAIL $page names the exit status $mentions times"
    failures=$((failures + 1))
  fi
  # Each option's tag holds only the option and its arguments: an option that --help writes with
  # a single space before its text runs into that text.
  while IFS= read -r tag; do
    read -ra words <<<"$(sed -e 's/\\f[BRIP]//g; s/\\f\\,//g; s/\\\///g; s/\\-/-/g; s/,/ /g' <<<"$tag")"
    for word in "${words[@]}"; do
      if ! [[ $word =~ ^(-[^[:space:]]+|[A-Z][A-Z_0-9]*|\[[^]]*\])$ ]]; then
        echo "FAIL $page: option tag '$tag' holds text ('$word')"
        failures=$((failures + 1))
        break
      fi
    done
  done < <(awk '/^\.SH /{options = ($2 == "OPTIONS")} options && /^\.[TH]P/{getline; print}' "$page")
done
[ "$failures" -eq 0 ]
