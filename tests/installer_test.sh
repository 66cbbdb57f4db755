#!/bin/bash
# Builds the Windows installer with cpack, installs it silently in a fresh
# wine prefix as a user would (twice: an install over an earlier one),
# checks what it made, converts a glossary as its Send To entry would, and
# uninstalls it, checking that nothing of ours is left.
#
#   installer_test.sh SOURCE_DIR BUILD_DIR SCRATCH_DIR CPACK EMULATOR VERSION
set -euo pipefail
source_dir=$1 build_dir=$2 scratch=$3 cpack=$4 emulator=$5 version=$6
rm -rf "$scratch" && mkdir -p "$scratch"

fail() { echo "installer_test: $*" >&2; exit 1; }
# Any other command that fails says where.
trap 'echo "installer_test: line $LINENO failed (status $?)" >&2' ERR

command -v makensis >/dev/null || { echo "installer_test: makensis is not installed"; exit 77; }
(cd "$build_dir" && "$cpack" -G NSIS -B "$scratch/package" >/dev/null)
installer=$scratch/package/dareve-$version-win64.exe
[ -f "$installer" ] || fail "no $(basename "$installer"): $(ls "$scratch/package")"
sum=$installer.sha256
[ -f "$sum" ] && [ "$(cut -d' ' -f1 "$sum")" = "$(sha256sum "$installer" | cut -d' ' -f1)" ] ||
  fail "no SHA-256 checksum beside the installer"

# A prefix of its own, its own server, no menu entries on this machine.
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
wineserver=$(dirname "$emulator")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
# Now and then wine's first start fails for reasons of its own: once more
# on a fresh prefix; then it is wine's failure, said as .ci/run knows it.
started=no
for attempt in 1 2; do
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX"
  if "$emulator" wineboot --init >/dev/null 2>&1; then
    started=yes
    break
  fi
done
[ "$started" = yes ] || { echo "wine said: wineboot failed twice on a fresh prefix" >&2; exit 1; }

user=$WINEPREFIX/drive_c/users/$(whoami)
install_dir=$user/AppData/Local/Programs/dareve
send_to=$user/AppData/Roaming/Microsoft/Windows/SendTo
menu=$user/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/dareve
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\dareve'
registered() { "$emulator" reg query "$1\\$key" >/dev/null 2>&1; }
# The text of a shortcut: its UTF-16 strings, made plain.
shortcut() { tr -d '\0' <"$1"; }

for round in first second; do
  "$emulator" "$installer" /S || fail "the $round silent install failed"
  "$wineserver" -w || true
done
[ -f "$install_dir/dareve.exe" ] || fail "no dareve.exe in the user's programs folder"
[ "$(cd "$install_dir" && ls | tr '\n' ' ')" = "LICENSE README.txt Uninstall.exe dareve.exe " ] ||
  fail "the install folder holds: $(ls "$install_dir")"
[ -z "$(find "$WINEPREFIX/drive_c" -path '*Program Files*' -iname 'dareve*')" ] ||
  fail "something of ours in Program Files"
registered HKCU || fail "no uninstall entry under HKCU"
! registered HKLM || fail "an uninstall entry under HKLM"

plain=$send_to/Glossary\ source\ \(dareve\).lnk
full=$send_to/Glossary\ source,\ full\ text\ \(dareve\).lnk
stardict=$send_to/StarDict\ dictionary\ \(dareve\).lnk
[ -f "$plain" ] && [ -f "$full" ] && [ -f "$stardict" ] || fail "Send To holds: $(ls "$send_to")"
for link in "$plain" "$full" "$stardict"; do
  shortcut "$link" | grep -qF 'AppData\Local\Programs\dareve\dareve.exe' ||
    fail "$(basename "$link") does not start the installed program"
done
shortcut "$full" | grep -qF -- '--full-text' || fail "the full-text entry passes no --full-text"
! shortcut "$plain" | grep -qF -- '--full-text' || fail "the plain entry passes --full-text"
shortcut "$stardict" | grep -qF -- '--format stardict' ||
  fail "the StarDict entry passes no --format stardict"
[ -f "$menu/dareve README.lnk" ] && [ -f "$menu/Uninstall dareve.lnk" ] ||
  fail "the Start menu folder holds: $(ls "$menu")"

# What the full-text entry runs, on a glossary sent to it.
run=$scratch/run
mkdir "$run"
cp "$source_dir/examples/sample.qdx" "$run/"
out=$(cd "$run" && printf 'Me\nSample\nSent\n' |
      "$emulator" 'C:\users\'"$(whoami)"'\AppData\Local\Programs\dareve\dareve.exe' --full-text \
        sample.qdx 2>/dev/null)
[[ "$out" == *"terms written to file!"* ]] || fail "the installed program printed: $out"
[ -f "$run/sample.gls" ] || fail "no glossary source from the installed program"

# A silent uninstall, waited for: _?= keeps it in place, where it cannot
# remove itself; everything else of ours goes.
"$emulator" "$install_dir/Uninstall.exe" /S \
  '_?=C:\users\'"$(whoami)"'\AppData\Local\Programs\dareve' || fail "the uninstall failed"
"$wineserver" -w || true
[ "$(ls "$install_dir")" = "Uninstall.exe" ] || fail "left in the install folder: $(ls "$install_dir")"
[ ! -e "$plain" ] && [ ! -e "$full" ] && [ ! -e "$stardict" ] ||
  fail "Send To still holds: $(ls "$send_to")"
[ ! -e "$menu" ] || fail "the Start menu folder is still there"
! registered HKCU || fail "the uninstall entry is still there"
leftover=$(find "$WINEPREFIX/drive_c" -iname '*dareve*' ! -path "$install_dir" ! -path "$install_dir/*")
[ -z "$leftover" ] || fail "left behind: $leftover"
echo "installer_test: all good"
