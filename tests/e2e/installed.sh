#!/usr/bin/env bash
# `cmake --install` into an empty prefix puts every file in its usual place,
# and the installed programs run from another folder: the launcher answers
# --help and --version, and in a real window quilvo shows a picture named on
# its command line with the list's icons, the same as the installed
# quilvo-script shows it, and opens the help files installed beside it.
# Usage: installed.sh QUILVO (the build tree is the folder that holds it)
set -u
build="$(cd "$(dirname "$1")" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
XW_WORK=$(mktemp -d /tmp/quilvo-installed-XXXXXX)
source "$(dirname "$0")/xwindow.bash"
trap xw_cleanup EXIT
xw_need cmake Xvfb xdotool xwd convert compare identify python3

prefix="$XW_WORK/prefix"
if ! cmake --install "$build" --prefix "$prefix" >"$XW_WORK/install.log" 2>&1; then
  cat "$XW_WORK/install.log"
  xw_fail "cmake --install failed"
  exit 1
fi

share="$prefix/share"
for file in bin/quilvo bin/quilvo-script share/quilvo/QUILVO.HLP share/quilvo/kestrelo.hlp \
  share/applications/quilvo.desktop \
  share/icons/hicolor/32x32/apps/quilvo.png share/icons/hicolor/scalable/apps/quilvo.svg \
  share/man/man1/quilvo.1.gz share/man/man1/quilvo-script.1.gz; do
  [ -f "$prefix/$file" ] || xw_fail "$file is not installed"
done
[ -x "$prefix/bin/quilvo" ] || xw_fail "bin/quilvo is not executable"
for help in QUILVO.HLP kestrelo.hlp; do
  cmp -s "$share/quilvo/$help" "$source_dir/resources/$help" ||
    xw_fail "the installed $help is not the help file"
done
[ "$(xw_size "$share/icons/hicolor/32x32/apps/quilvo.png")" = "32 32" ] ||
  xw_fail "the 32x32 icon is $(xw_size "$share/icons/hicolor/32x32/apps/quilvo.png")"
grep -q '^<svg .*viewBox="0 0 32 32"' "$share/icons/hicolor/scalable/apps/quilvo.svg" ||
  xw_fail "the scalable icon is no 32-pixel SVG"
desktop="$share/applications/quilvo.desktop"
for key in '^Exec=.*quilvo.* %f$' '^Icon=quilvo$' '^MimeType=.*image/bmp;' '^MimeType=.*image/gif;' \
  '^MimeType=.*image/jpeg;' '^MimeType=.*image/vnd.zbrush.pcx;' '^MimeType=.*image/png;' \
  '^MimeType=.*image/webp;'; do
  grep -q "$key" "$desktop" || xw_fail "quilvo.desktop has no line matching $key"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || xw_fail "desktop-file-validate refuses quilvo.desktop"
fi
[ "$XW_FAILED" -eq 0 ] || exit 1

# The launcher's own answers, from a folder that is not the program's.
mkdir -p "$XW_WORK/elsewhere"
cd "$XW_WORK/elsewhere" || exit 1
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
out=$("$prefix/bin/quilvo" --version) || xw_fail "--version exited $?"
[ "$out" = "Quilvo $version" ] || xw_fail "--version printed \"$out\", expected \"Quilvo $version\""
out=$("$prefix/bin/quilvo" --help) || xw_fail "--help exited $?"
[[ "$out" == "usage: quilvo ["* ]] || xw_fail "--help printed \"$out\""
[ "$XW_FAILED" -eq 0 ] || exit 1

# Marked help files show that the ones installed beside the program are
# read, not the copies built into it: Help > Contents, and About's Catalog
# (Tab from OK, then Return).
sed -i 's/^@title .*/@title Installed Quilvo Help/' "$share/quilvo/QUILVO.HLP"
sed -i 's/^@title .*/@title Installed Kestrelo/' "$share/quilvo/kestrelo.hlp"

scenario() {
  cat <<EOF
same c:\\pics\\b_rose.gif
key alt+h
key c
samedialog Installed Quilvo Help - Quilvo
key Escape
windows Installed Quilvo Help - Quilvo 0
key alt+h
key a
samedialog About Quilvo 1.1
key Tab
key Return
samedialog Installed Kestrelo - What Quilvo reads and shows
key Escape
samedialog About Quilvo 1.1
key Tab 2
key Return
windows About Quilvo 1.1 0
close
EOF
}

pics="$XW_WORK/tree/c/pics"
mkdir -p "$pics/sub"
convert -size 60x40 gradient:white-green "BMP3:$pics/a_grad.bmp" &&
  convert rose: "$pics/b_rose.gif" &&
  convert logo: -resize 50% "$pics/c_logo.jpg" ||
  { echo "skip: ImageMagick cannot write the pictures"; exit 77; }

XW_QUILVO="$prefix/bin/quilvo"
XW_SCRIPT="$prefix/bin/quilvo-script"
XW_TAIL="b_rose.gif"
XW_PREFS="IdentifyFlag=1" # the list tells the pictures' kinds by their icons
xw_play_headless "$XW_WORK/tree" || exit 1
xw_start_server 1280x1024
xw_start_program "$XW_WORK/tree" 1 'c:\pics\b_rose.gif' || exit 1
xw_play_real || exit 1
echo "$XW_STEP passed, 0 failed"
