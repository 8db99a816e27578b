# Sourced by the window's acceptance scripts: a bare X server on a free
# display, `fail`, `await` and the clean-up of the program, the server and
# the work folder on exit. Sets $work, $xvfb and DISPLAY.
work=$(mktemp -d)
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits up to $1 tenths of a second for a command to succeed.
await() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# A display number nobody uses.
for n in $(seq 40 80); do
  [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
await 100 xdpyinfo || fail "no X server"
