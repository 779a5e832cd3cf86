#!/usr/bin/env bash
# Every program answers --version and --help the same way, without a display:
#   --version  "<program> <version>" on standard output, nothing else, exit 0
#   --help     a text on standard output beginning "Usage: <program>", exit 0
# and a program that already refused unknown arguments still does, with its usage on stderr.
#   program_options.sh BIN_DIR VERSION PROGRAM...
set -u
bin_dir=$1 version=$2
shift 2

# Exit status for an unknown argument, for the programs that refuse one; fendic and korrin take
# whatever they are given and are not asked.
declare -A unknown_exit=(
  [nubrexd]=2 [tumbel]=2 [brantel]=2 [brantel-stub]=2 [ostrelctl]=1 [ostrel-reg]=1 [ostrel-sink]=2
)

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No display of any kind, and nothing that points the programs at the user's own files.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM OSTREL_ROOT="$work/root" \
    OSTREL_RUNTIME_DIR="$work/run" "$@" >"$work/out" 2>"$work/err"
}

for program in "$@"; do
  path=$bin_dir/$program
  run "$path" --version
  status=$?
  [ "$status" -eq 0 ] || fail "$program --version exits $status"
  [ "$(cat "$work/out")" = "$program $version" ] || fail "$program --version prints '$(cat "$work/out")'"
  [ -s "$work/err" ] && fail "$program --version writes to stderr: $(head -c 200 "$work/err")"

  run "$path" --help
  status=$?
  [ "$status" -eq 0 ] || fail "$program --help exits $status"
  head -n 1 "$work/out" | grep -q "^Usage: $program\( \|$\)" ||
    fail "$program --help begins '$(head -n 1 "$work/out")'"
  [ -s "$work/err" ] && fail "$program --help writes to stderr: $(head -c 200 "$work/err")"

  expected=${unknown_exit[$program]:-}
  if [ -n "$expected" ]; then
    run "$path" --no-such-option
    status=$?
    [ "$status" -eq "$expected" ] || fail "$program --no-such-option exits $status, not $expected"
    [ -s "$work/out" ] && fail "$program --no-such-option writes to stdout"
    [ -s "$work/err" ] || fail "$program --no-such-option says nothing on stderr"
  fi
done
[ "$failures" -eq 0 ] && echo "ok: $# programs"
[ "$failures" -eq 0 ]
