#!/bin/bash
# Builds the Windows release archive with cpack, unpacks it as a user
# would and runs the dareve.exe inside it, under the emulator, on the
# bundled sample.
#
#   zip_test.sh SOURCE_DIR BUILD_DIR SCRATCH_DIR CPACK EMULATOR VERSION
set -euo pipefail
source_dir=$1 build_dir=$2 scratch=$3 cpack=$4 emulator=$5 version=$6
rm -rf "$scratch" && mkdir -p "$scratch"

fail() { echo "zip_test: $*" >&2; exit 1; }

(cd "$build_dir" && "$cpack" -G ZIP -B "$scratch/package" >/dev/null)
zip=$scratch/package/dareve-$version-win64.zip
[ -f "$zip" ] || fail "no $(basename "$zip"): $(ls "$scratch/package")"
mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$zip")
top=$scratch/unpacked/dareve-$version-win64
listing=$(cd "$top" && ls)
[ "$listing" = "$(printf 'LICENSE\nREADME.txt\ndareve.exe')" ] || fail "archive holds: $listing"
cmp -s "$top/LICENSE" "$source_dir/LICENSE" || fail "LICENSE differs"
# The users' README, for Notepad: every line ends with CR LF, and it
# tells what a user needs.
readme=$top/README.txt
lines=$(wc -l <"$readme")
crlf_lines=$(grep -c $'\r$' "$readme" || true)
[ "$lines" -gt 20 ] && [ "$crlf_lines" -eq "$lines" ] ||
  fail "README.txt: $crlf_lines of $lines lines end with CR LF"
[ "$(tail -c 2 "$readme" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "README.txt's last line is not ended"
for mention in "Drag and drop" "--full-text" "--output" "Exit status" "Version $version" \
                "source archive"; do
  grep -qF -- "$mention" "$readme" || fail "README.txt does not mention $mention"
done
if grep -qE 'apt-get|fuzz|cmake|ctest' "$readme"; then
  fail "README.txt speaks to developers"
fi
if x86_64-w64-mingw32-objdump -h "$top/dareve.exe" | grep -q '\.debug_'; then
  fail "dareve.exe in the archive is not stripped"
fi

run=$scratch/run
mkdir "$run"
cp "$source_dir/examples/sample.qdx" "$run/"
out=$(cd "$run" && printf 'Me\nSample\nFrom the archive\n' | "$emulator" "$top/dareve.exe" sample.qdx)
[[ "$out" == *"315 terms written to file!"* ]] || fail "dareve.exe printed: $out"
head -n 1 "$run/sample.gls" | grep -q '^### Glossary title:Sample' || fail "no header"
[ "$(ls "$run")" = "$(printf 'sample.gls\nsample.qdx')" ] || fail "files left: $(ls "$run")"
echo "zip_test: all good"
