#!/bin/bash
# tools/install-deps waits while another package manager holds apt's lock:
# with stand-ins for dpkg-query (nothing installed) and apt-get (the lock
# held for its first calls), it says it waits, once, and installs; a lock
# held past the wait fails with apt's own message.
#
#   install_deps_test.sh SOURCE_DIR SCRATCH
set -u
source_dir=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch/bin"
cat >"$scratch/bin/dpkg-query" <<'STAND_IN'
#!/bin/sh
exit 1
STAND_IN
cat >"$scratch/bin/apt-get" <<'STAND_IN'
#!/bin/sh
# Fails as a held lock does while the count in $LOCKED_CALLS lasts.
count=$(cat "$CALLS" 2>/dev/null || echo 0)
echo $((count + 1)) >"$CALLS"
if [ "$count" -lt "$LOCKED_CALLS" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 42 (apt-get)" >&2
  exit 100
fi
echo "apt-get $*" >>"$LOG"
STAND_IN
cat >"$scratch/bin/id" <<'STAND_IN'
#!/bin/sh
echo 0
STAND_IN
chmod +x "$scratch/bin/"*
failures=0
check() {  # prints and counts a failed expectation $1
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}

run() {  # runs install-deps with the lock held for $1 calls
  rm -f "$scratch/calls" "$scratch/log"
  PATH="$scratch/bin:$PATH" CALLS="$scratch/calls" LOG="$scratch/log" LOCKED_CALLS=$1 \
    INSTALL_DEPS_LOCK_STEP=0.1 INSTALL_DEPS_LOCK_SECONDS=1 \
    "$source_dir/tools/install-deps" 2>"$scratch/err"
}

run 3
status=$?
[ "$status" = 0 ] || check "a lock released within the wait: status $status"
[ "$(grep -c "waiting for it (up to 1 seconds)" "$scratch/err")" = 1 ] ||
  check "says once that it waits: $(cat "$scratch/err")"
grep -q "apt-get update -qq" "$scratch/log" && grep -q "apt-get install -y -qq" "$scratch/log" ||
  check "updates and installs after the wait: $(cat "$scratch/log" 2>/dev/null)"

run 1000
status=$?
[ "$status" != 0 ] || check "a lock held past the wait fails"
grep -q "Could not get lock" "$scratch/err" || check "apt's message is shown: $(cat "$scratch/err")"
[ ! -f "$scratch/log" ] || check "nothing installed while the lock is held"

rm -rf "$scratch"
[ "$failures" = 0 ] && echo "install-deps waits for a busy package manager"
exit $((failures > 0))
