#!/bin/bash
# Builds the Windows installer with cpack, installs it silently in a fresh
# wine prefix as a user would (twice: an install over an earlier one),
# checks what it made, its folder on the user's PATH once, converts a
# glossary as its Send To entry would and as a new command prompt finds
# it, and uninstalls it, checking that nothing of ours is left and the
# user's PATH is as it was; then a PATH it cannot hold, and none at all.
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
# The user's PATH as "TYPE VALUE", or nothing when there is none.
user_path() {
  "$emulator" reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Path *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p'
}
set_user_path() {
  "$emulator" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$1" /f >/dev/null
}
install() {
  "$emulator" "$installer" /S || fail "a silent install failed"
  "$wineserver" -w || true
}
# A silent uninstall, waited for: _?= keeps it in place, where it cannot
# remove itself.
uninstall() {
  "$emulator" "$install_dir/Uninstall.exe" /S \
    '_?=C:\users\'"$(whoami)"'\AppData\Local\Programs\dareve' || fail "the uninstall failed"
  "$wineserver" -w || true
}
win_install_dir='C:\users\'"$(whoami)"'\AppData\Local\Programs\dareve'

# A PATH of the user's own, with a variable in it, kept as it is typed.
users_path='C:\tools;%USERPROFILE%\bin'
set_user_path "$users_path"
install
install
[ "$(user_path)" = "REG_EXPAND_SZ $users_path;$win_install_dir" ] ||
  fail "after two installs the user's PATH is: $(user_path)"
[ -f "$install_dir/dareve.exe" ] || fail "no dareve.exe in the user's programs folder"
[ "$(cd "$install_dir" && ls | tr '\n' ' ')" = "LICENSE README.txt Uninstall.exe dareve.exe " ] ||
  fail "the install folder holds: $(ls "$install_dir")"
[ -z "$(find "$WINEPREFIX/drive_c" -path '*Program Files*' -iname 'dareve*')" ] ||
  fail "something of ours in Program Files"
registered HKCU || fail "no uninstall entry under HKCU"
! registered HKLM || fail "an uninstall entry under HKLM"

# The Send To entries the format table makes, each with the options it
# passes: label<TAB>options a line.
entries=$(sed -n 's/^  CreateShortCut "$SENDTO\\\(.*\)\.lnk" "$INSTDIR\\dareve\.exe" "\([^"]*\)".*/\1\t\2/p' \
  "$source_dir/packaging/nsis/send_to.nsh")
[ -n "$entries" ] || fail "no Send To entry in packaging/nsis/send_to.nsh"
while IFS=$'\t' read -r label options; do
  link=$send_to/$label.lnk
  [ -f "$link" ] || { fail "Send To holds no $label: $(ls "$send_to")"; continue; }
  shortcut "$link" | grep -qF 'AppData\Local\Programs\dareve\dareve.exe' ||
    fail "$label does not start the installed program"
  if [ -n "$options" ]; then
    shortcut "$link" | grep -qF -- "$options" || fail "$label passes no $options"
  else
    ! shortcut "$link" | grep -qF -- '--' || fail "$label passes options"
  fi
done <<<"$entries"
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
# A new command prompt finds it by name.
found=$(cd "$run" && "$emulator" cmd /c "dareve --version" 2>/dev/null | tr -d '\r')
[ "$found" = "dareve $version" ] || fail "a new command prompt ran dareve: $found"

# Meanwhile the user put a folder after ours: the uninstall takes out ours
# alone, and everything else of ours goes.
set_user_path "$users_path;$win_install_dir;D:\later"
uninstall
[ "$(user_path)" = "REG_EXPAND_SZ $users_path;D:\later" ] ||
  fail "after the uninstall the user's PATH is: $(user_path)"
[ "$(ls "$install_dir")" = "Uninstall.exe" ] || fail "left in the install folder: $(ls "$install_dir")"
[ -z "$(ls "$send_to" | grep -F '(dareve)')" ] || fail "Send To still holds: $(ls "$send_to")"
[ ! -e "$menu" ] || fail "the Start menu folder is still there"
! registered HKCU || fail "the uninstall entry is still there"
leftover=$(find "$WINEPREFIX/drive_c" -iname '*dareve*' ! -path "$install_dir" ! -path "$install_dir/*")
[ -z "$leftover" ] || fail "left behind: $leftover"

# A PATH longer than the installer's strings hold is left alone, and the
# program installs all the same.
long_path=$(printf 'C:\\folder%04d;' $(seq 1 100))
set_user_path "$long_path"
install
[ -f "$install_dir/dareve.exe" ] || fail "no dareve.exe beside a long PATH"
[ "$(user_path)" = "REG_EXPAND_SZ $long_path" ] || fail "a long PATH was changed"
uninstall
[ "$(user_path)" = "REG_EXPAND_SZ $long_path" ] || fail "the uninstall changed a long PATH"

# No PATH at all: the installer makes one of its folder, the uninstaller
# takes it away again.
"$emulator" reg delete 'HKCU\Environment' /v Path /f >/dev/null
install
[ "$(user_path)" = "REG_EXPAND_SZ $win_install_dir" ] || fail "a new PATH is: $(user_path)"
uninstall
[ -z "$(user_path)" ] || fail "the PATH the installer made is still there: $(user_path)"
echo "installer_test: all good"
