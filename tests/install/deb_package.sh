#!/usr/bin/env bash
# Builds the Debian package with CPack into a temporary folder and checks what it says and holds:
# dependencies found by dpkg-shlibdeps (Qt, GStreamer, ALSA, SQLite), the programs, the applet and
# language packs in the suite's library folder, the data under /usr/share/ostrel, no build tools,
# programs stripped of their debugging sections, and manual pages that name the files where they are.
#   deb_package.sh CPACK BUILD_DIR
set -euo pipefail

cpack=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB"
}
debs=("$work"/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = ostrel-audio ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "section: $(dpkg-deb -f "$deb" Section)"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "no description"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libgstreamer1.0-0 libasound2 libsqlite3-0; do
  grep -Eq "(^|, )$needed[ ,(]|(^|, )$needed\$" <<<"$depends" ||
    fail "Depends lacks $needed: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
has() { grep -qx "$1" <<<"$contents" || fail "the package lacks $1"; }
for program in nubrexd ostrelctl ostrel-reg cplhost tumbel fendic korrin; do
  has "./usr/bin/$program"
done
for file in zelmora.cpl tumbel0407.so tumbel040c.so; do
  grep -Eq "^\./usr/lib/(.+/)?ostrel/$file\$" <<<"$contents" || fail "the package lacks the library $file"
done
for file in machines/default.json discs/short-tracks.json skins/Midnight.bmp skins/Champagne.bmp \
            sounds/zelmora.wav; do
  has "./usr/share/ostrel/$file"
done
for tool in mkwav mkskin mkjackart mkversionpe mkappicon brantel-stub; do
  ! grep -q "/$tool\$" <<<"$contents" || fail "the package holds the build tool $tool"
done
grep -Eq '^\./usr/lib/(.+/)?alsa-lib/libasound_module_pcm_nubrex\.so$' <<<"$contents" ||
  fail "the package lacks the ALSA plugin"
has ./usr/share/alsa/alsa.conf.d/50-ostrel.conf
# A link's listing ends with its target, so it is looked for in the whole line.
grep -q ' \./etc/alsa/conf\.d/50-ostrel\.conf -> /usr/share/alsa/alsa\.conf\.d/50-ostrel\.conf$' <<<"$(dpkg-deb -c "$deb")" ||
  fail "the package lacks the link ./etc/alsa/conf.d/50-ostrel.conf to the snippet"

dpkg-deb -x "$deb" "$work/unpacked"
for binary in "$work/unpacked/usr/bin/tumbel" $(find "$work/unpacked/usr/lib" -name zelmora.cpl); do
  ! readelf -S "$binary" | grep -q '\.debug_' || fail "not stripped: $binary"
done
# What the manual pages' FILES sections name under the prefix is where the package put it.
pages=("$work"/unpacked/usr/share/man/man1/*.1)
[ -f "${pages[0]}" ] || fail "the package holds no manual pages"
for page in "${pages[@]}"; do
  while IFS= read -r path; do
    compgen -G "$work/unpacked$path" >/dev/null || fail "$(basename "$page") names $path, which the package lacks"
  done < <(sed -n '/^\.SH FILES/,/^\.SH /s/^\.I \(\/usr\/[^ ]*\).*/\1/p' "$page" | sed 's/\\-/-/g; s/\\f[BRI]//g')
done
echo "package: every check passed"
