# Sourced by the whole-program scripts: a private home for Muralto's files, the clean-up of
# what they start (their ids in pids), fail, and start_desktop, a private X server on a free
# display number with a window manager. $1 of the script is the program folder.
set -u
bin=$1
work=$(mktemp -d)
export MURALTO_HOME=$work/home MURALTO_REGISTRY=$work/registry.db XDG_RUNTIME_DIR=$work/run
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CURRENT_DESKTOP= QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
mkdir -p "$MURALTO_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() { kill -9 "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/muralto.log" ] && sed 's/^/  muralto: /' "$work/muralto.log" >&2; exit 1; }

start_desktop() {
  exec 3<> <(:)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  read -r -t 10 number <&3 || fail "Xvfb did not start"
  export DISPLAY=:$number
  openbox >/dev/null 2>&1 & pids+=($!)
}
