#!/usr/bin/env bash
# `cpack -G DEB` makes a Debian package that holds the programs, their
# manual pages, the desktop entry, the icons and the help files, with the
# libraries and fonts it needs as dependencies and nothing outside /usr.
# Unpacked into an empty folder, its quilvo answers --version and its
# quilvo-script draws a picture on the headless screen. lintian, when it
# is installed, finds nothing to warn about.
# Usage: package.sh QUILVO (the build tree is the folder that holds it)
set -u
build="$(cd "$(dirname "$1")" && pwd)"
for tool in cpack dpkg-deb convert; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
work=$(mktemp -d /tmp/quilvo-package-XXXXXX)
failed=0
cleanup() { [ "$failed" -eq 0 ] && rm -rf "$work" || echo "kept $work"; }
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  failed=1
}

if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack -G DEB failed"
  exit 1
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "cpack made no single .deb"; exit 1; }
deb="${debs[0]}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quilvo ] || fail "Package is \"$(field Package)\""
[ "$(field Version)" = "$version" ] || fail "Version is \"$(field Version)\", expected $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is \"$(field Architecture)\""
[ "$(field Section)" = graphics ] || fail "Section is \"$(field Section)\""
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=", $(field Depends),"
for package in libsdl2-2.0-0 libjpeg62-turbo libfreetype6 libfontconfig1 libpng16-16 \
  fonts-dejavu-core fonts-liberation2 fonts-liberation; do
  [[ "$depends" == *", $package "* || "$depends" == *", $package,"* ]] ||
    fail "Depends lacks $package: $(field Depends)"
done
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I cannot read the package"

root="$work/root"
mkdir "$root"
dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb -x failed"; exit 1; }
for file in usr/bin/quilvo usr/bin/quilvo-script usr/share/applications/quilvo.desktop \
  usr/share/icons/hicolor/32x32/apps/quilvo.png usr/share/icons/hicolor/scalable/apps/quilvo.svg \
  usr/share/quilvo/QUILVO.HLP usr/share/quilvo/kestrelo.hlp usr/share/man/man1/quilvo.1.gz \
  usr/share/man/man1/quilvo-script.1.gz \
  usr/share/doc/quilvo/copyright usr/share/doc/quilvo/changelog.gz; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "the package puts files outside /usr: $outside"

# The manual page reads without a warning from the formatter, and has its parts.
if command -v man >/dev/null; then
  page=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/quilvo.1.gz" 2>"$work/man.err")
  [ -s "$work/man.err" ] && fail "man -l warns: $(cat "$work/man.err")"
  for part in SYNOPSIS KEYS MOUSE FILES ENVIRONMENT quilvo.ini system.ini QUILVO_WINDIR; do
    grep -q "$part" <<<"$page" || fail "the manual page has no $part"
  done
fi

if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
fi

out=$("$root/usr/bin/quilvo" --version) || fail "the unpacked quilvo --version exited $?"
[ "$out" = "Quilvo $version" ] || fail "--version printed \"$out\""

# A headless shot from the unpacked quilvo-script: the whole window, its
# caption in the active caption colour above the menu bar.
mkdir -p "$work/c" "$work/windows"
convert -size 120x80 xc:'#3080c0' "$work/c/blue.gif"
cat >"$work/shot.qs" <<SCRIPT
windir $work/windows
drive c $work/c
cwd c:\\
size 640 400
start blue.gif
settle
expect title c:\\blue.gif
expect pixel view 60 40 3080C0
shot $work/shot.png window
close
expect exit 0
SCRIPT
"$root/usr/bin/quilvo-script" "$work/shot.qs" >"$work/shot.log" 2>&1 ||
  fail "the unpacked quilvo-script: $(cat "$work/shot.log")"
[ "$(identify -format '%w' "$work/shot.png" 2>/dev/null)" = 642 ] ||
  fail "the shot is not the framed 640-pixel window"
[ "$(convert "$work/shot.png" -format '%[hex:p{100,8}]' info: 2>/dev/null)" = 000080 ] ||
  fail "the shot has no active caption at 100,8"
[ "$failed" -eq 0 ] || exit 1
echo "1 passed, 0 failed"
