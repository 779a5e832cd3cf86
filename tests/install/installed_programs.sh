#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR under /usr and runs the installed programs from
# there, with the system root and runtime directory in the same temporary folder: the simulated
# driver on an installed machine description, ostrelctl against it, the rack player (which must
# take its German words from the installed language pack) and the control-panel host on the
# installed applet.
#   installed_programs.sh CMAKE BUILD_DIR
set -euo pipefail

cmake=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-install.XXXXXX")
dest=$work/dest
usr=$dest/usr

stop_driver() {
  local pidfile=$OSTREL_RUNTIME_DIR/nubrexd.pid
  [ -f "$pidfile" ] || return 0
  local pid
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || return 0
  timeout 10 tail --pid="$pid" -f /dev/null || true
}
export OSTREL_ROOT=$work/root OSTREL_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
trap 'stop_driver; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR=$dest "$cmake" --install "$build" --prefix /usr >"$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install"
}

applet=$(find "$usr/lib" -name zelmora.cpl)
[ "$(wc -l <<<"$applet")" = 1 ] && [ -n "$applet" ] || fail "expected one installed zelmora.cpl, found: $applet"
packs=$(dirname "$applet")
for file in bin/nubrexd bin/ostrelctl bin/ostrel-reg bin/cplhost bin/tumbel bin/fendic bin/korrin bin/ostrel-sink \
            share/ostrel/machines/default.json share/ostrel/discs/twelve-tracks.json \
            share/ostrel/skins/Midnight.bmp share/ostrel/skins/Champagne.bmp share/ostrel/sounds/zelmora.wav; do
  [ -f "$usr/$file" ] || fail "not installed: /usr/$file"
done
for pack in tumbel0407.so tumbel040c.so; do
  [ -f "$packs/$pack" ] || fail "not installed beside the applet: $pack"
done
for tool in mkwav mkskin mkjackart mkversionpe mkappicon brantel-stub; do
  [ ! -e "$usr/bin/$tool" ] || fail "a build tool was installed: /usr/bin/$tool"
done
# The control panel's launcher names the applet where this install put it, not the build's prefix.
launcher=$usr/share/applications/org.ostrel.Zelmora.desktop
exec_line="Exec=cplhost ${applet#"$dest"}"
grep -qxF "$exec_line" "$launcher" || fail "$launcher does not say $exec_line: $(grep '^Exec=' "$launcher")"
for file in share/applications/org.ostrel.Tumbel.desktop share/metainfo/org.ostrel.Tumbel.metainfo.xml \
            share/icons/hicolor/48x48/apps/org.ostrel.Tumbel.png share/icons/hicolor/48x48/apps/org.ostrel.Zelmora.png \
            share/man/man1/tumbel.1 share/man/man1/nubrexd.1 share/mime/packages/org.ostrel.Tumbel-playlist.xml; do
  [ -f "$usr/$file" ] || fail "not installed: /usr/$file"
done
# The launcher offers the player for its own playlist files, the type the installed definition names.
grep -q 'type="audio/x-ostrel-playlist"' "$usr/share/mime/packages/org.ostrel.Tumbel-playlist.xml" ||
  fail "the playlist type is not defined"
grep -q '^MimeType=.*audio/x-ostrel-playlist;' "$usr/share/applications/org.ostrel.Tumbel.desktop" ||
  fail "the launcher does not list audio/x-ostrel-playlist"

# The PipeWire sink's user unit, where systemd looks for a package's units, starting the program
# where this install put it.
unit=$usr/lib/systemd/user/ostrel-sink.service
[ -f "$unit" ] || fail "not installed: /usr/lib/systemd/user/ostrel-sink.service"
grep -qx "ExecStart=/usr/bin/ostrel-sink" "$unit" || fail "$unit does not start /usr/bin/ostrel-sink: $(grep '^ExecStart=' "$unit")"

# The card's ALSA device: the plugin in alsa-lib's plugin folder, the snippet naming it where it
# is installed, linked from the folder alsa-lib reads; and the installed plugin plays.
plugin=$(find "$usr/lib" -path '*/alsa-lib/libasound_module_pcm_nubrex.so')
[ "$(wc -l <<<"$plugin")" = 1 ] && [ -n "$plugin" ] || fail "expected one installed ALSA plugin, found: $plugin"
snippet=$usr/share/alsa/alsa.conf.d/50-ostrel.conf
grep -qF "lib \"${plugin#"$dest"}\"" "$snippet" || fail "$snippet does not name the installed plugin ${plugin#"$dest"}"
[ "$(readlink "$dest/etc/alsa/conf.d/50-ostrel.conf")" = /usr/share/alsa/alsa.conf.d/50-ostrel.conf ] ||
  fail "/etc/alsa/conf.d/50-ostrel.conf does not link to the snippet"
if command -v aplay >/dev/null; then
  sed "s|${plugin#"$dest"}|$plugin|" "$snippet" >"$work/alsa.conf"
  printf 'pcm.default {\n  type file\n  slave.pcm { type null }\n  file "%s"\n  format "raw"\n}\n' \
    "$work/played.raw" >>"$work/alsa.conf"
  head -c 19200 /dev/urandom >"$work/noise.raw"
  ALSA_CONFIG_PATH=$work/alsa.conf timeout 60 aplay -q -D ostrel -t raw -f S16_LE -c 2 -r 48000 "$work/noise.raw" ||
    fail "aplay -D ostrel with the installed plugin"
  # The device pads the last period with silence: the noise must come through whole and unchanged.
  cmp -s -n "$(stat -c %s "$work/noise.raw")" "$work/noise.raw" "$work/played.raw" ||
    fail "the installed plugin did not pass the sound through"
fi

# Services: the driver's user unit names the installed program and passes systemd's checks; the
# tray companion's autostart entry passes the desktop-entry checks.
unit=$usr/lib/systemd/user/nubrexd.service
grep -qxF "ExecStart=/usr/bin/nubrexd" "$unit" || fail "$unit does not start /usr/bin/nubrexd: $(grep '^ExecStart=' "$unit")"
if command -v systemd-analyze >/dev/null; then
  # verify runs a user manager of its own (it needs a runtime folder) and checks that ExecStart's
  # program exists on this machine, so each unit is checked as a copy naming the DESTDIR's program.
  mkdir -m 0700 "$work/xdg-run" "$work/units"
  for installed_unit in "$usr"/lib/systemd/user/*.service; do
    checked=$work/units/$(basename "$installed_unit")
    sed "s|^\(ExecStart=-\?\)/|\1$dest/|" "$installed_unit" >"$checked"
    XDG_RUNTIME_DIR=$work/xdg-run timeout 60 systemd-analyze verify --user --man=no "$checked" >"$work/verify.log" 2>&1 &&
      [ ! -s "$work/verify.log" ] ||
      { cat "$work/verify.log" >&2; fail "systemd-analyze verify $(basename "$installed_unit")"; }
  done
fi
autostart=$dest/etc/xdg/autostart/org.ostrel.Brantel.desktop
[ -f "$autostart" ] || fail "not installed: /etc/xdg/autostart/org.ostrel.Brantel.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$autostart" || fail "desktop-file-validate $autostart"
fi

# Without --machine the installed driver serves the installed default machine.
timeout 60 "$usr/bin/nubrexd" --daemon || fail "installed nubrexd without --machine did not start"
stop_driver

timeout 60 "$usr/bin/nubrexd" --machine "$usr/share/ostrel/machines/default.json" --daemon ||
  fail "installed nubrexd did not start"

status=$(timeout 60 "$usr/bin/ostrelctl" status) || fail "installed ostrelctl status"
grep -q '^Codec:' <<<"$status" || fail "ostrelctl status printed no codec: $status"

# The German pack changes the panel's words; moved away, the player falls back to English. So a
# German picture that differs from the English one, and equals it without the installed pack,
# shows that the installed player loads the pack from the installed folder.
shot() {
  local language=$1 file=$2
  LC_ALL=$language timeout 60 "$usr/bin/tumbel" --screenshot "$file" >/dev/null 2>"$work/tumbel.err" ||
    { cat "$work/tumbel.err" >&2; fail "installed tumbel --screenshot ($language)"; }
  [ -s "$file" ] || fail "tumbel wrote no picture $file"
}
shot C "$work/en.png"
shot de_DE.UTF-8 "$work/de.png"
! cmp -s "$work/en.png" "$work/de.png" || fail "the installed tumbel did not load the installed German pack"
mv "$packs/tumbel0407.so" "$work/"
shot de_DE.UTF-8 "$work/de-without-pack.png"
cmp -s "$work/en.png" "$work/de-without-pack.png" || fail "the German words came from somewhere else"

listing=$(timeout 60 "$usr/bin/cplhost" --list "$applet" 2>"$work/cplhost.err") ||
  { cat "$work/cplhost.err" >&2; fail "installed cplhost --list"; }
grep -q $'^0\t' <<<"$listing" || fail "cplhost listed no applet: $listing"

stop_driver
echo "installed programs: every check passed"
