#!/bin/bash
# Installs the built program as a user would, with `cmake --install` and
# from the Debian package, and runs each installed copy on the bundled
# sample.  Also checks that the manual page renders without warnings.
#
#   install_test.sh SOURCE_DIR BUILD_DIR SCRATCH_DIR
set -euo pipefail
source_dir=$1 build_dir=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch"

fail() { echo "install_test: $*" >&2; exit 1; }

# Runs PROGRAM on a copy of the sample and checks the result.
check_program() {
  local program=$1 dir=$scratch/run
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$source_dir/examples/sample.qdx" "$dir/"
  local out
  out=$(cd "$dir" && printf 'Me\nSample\nInstalled\n' | TMPDIR=$dir "$program" sample.qdx)
  [[ "$out" == *"315 terms written to file!" ]] || fail "$program printed: $out"
  head -n 1 "$dir/sample.gls" | grep -q '^### Glossary title:Sample' || fail "no header from $program"
  [ "$(ls "$dir")" = "$(printf 'sample.gls\nsample.qdx')" ] || fail "files left: $(ls "$dir")"
}

echo "-- manual page"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$build_dir/package/dareve.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "manual page warnings: $warnings"

echo "-- cmake --install --strip"
cmake --install "$build_dir" --prefix "$scratch/prefix" --strip >/dev/null
[ -x "$scratch/prefix/bin/dareve" ] || fail "no bin/dareve"
page_gz=$scratch/prefix/share/man/man1/dareve.1.gz
[ -f "$page_gz" ] || fail "no share/man/man1/dareve.1.gz"
# A generic install: the program, the manual page, the README, the
# changes and the licence, and none of Debian's own files.
installed=$(cd "$scratch/prefix" && find . -type f | sort | tr '\n' ' ')
expected="./bin/dareve ./share/doc/dareve/CHANGES.md ./share/doc/dareve/LICENSE ./share/doc/dareve/README.md ./share/man/man1/dareve.1.gz "
[ "$installed" = "$expected" ] || fail "cmake --install put: $installed"
cmp -s "$scratch/prefix/share/doc/dareve/LICENSE" "$source_dir/LICENSE" || fail "LICENSE differs"
# Stripped: no symbol table, no debug information.
if readelf -S "$scratch/prefix/bin/dareve" | grep -qE '\.symtab|\.debug_'; then
  fail "the installed program is not stripped"
fi
# Maximum compression and no time stamp: the same bytes gzip -9n makes.
gzip -dc "$page_gz" | gzip -9n | cmp -s - "$page_gz" ||
  fail "manual page not compressed with gzip -9n"
check_program "$scratch/prefix/bin/dareve"
page=$(man -l "$page_gz" 2>/dev/null)
grep -q "convert a compiled glossary" <<<"$page" || fail "installed manual page does not render"

echo "-- Debian package"
(cd "$build_dir" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/*.deb)
fields=$(dpkg-deb --field "$deb" Package Depends)
[[ "$fields" == *"Package: dareve"* && "$fields" == *"zlib1g"* && "$fields" == *"libxlsxwriter4"* &&
   "$fields" == *"libuchardet0"* ]] ||
  fail "package fields: $fields"
contents=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$contents" | sort | tr '\n' ' ')
expected="./usr/bin/dareve ./usr/share/doc/dareve/changelog.Debian.gz ./usr/share/doc/dareve/changelog.gz ./usr/share/doc/dareve/copyright ./usr/share/lintian/overrides/dareve ./usr/share/man/man1/dareve.1.gz "
[ "$files" = "$expected" ] || fail "package holds: $files"
dpkg -x "$deb" "$scratch/root"
check_program "$scratch/root/usr/bin/dareve"

if command -v lintian >/dev/null 2>&1; then
  echo "-- lintian"
  # Errors and warnings fail; informational notes are shown.
  report=$(lintian --info --pedantic "$deb" 2>&1 | grep -v '^running with root privileges' || true)
  [ -z "$report" ] || echo "$report"
  if grep -qE '^[EW]: ' <<<"$report"; then
    fail "lintian reports errors or warnings"
  fi
else
  echo "-- lintian is not installed: the package's checks are skipped"
fi
echo "install_test: all good"
