#!/usr/bin/env bash
# Takes docs/window.png: the real window at start-up on a virtual 96 dpi screen.
#   scripts/screenshot.sh [binary]   (default: builds and uses build/bin/taven9)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages xvfb xauth x11-utils imagemagick openbox
if [ $# -gt 0 ]; then
    bin=$(realpath "$1")
else
    ensure_packages "${BUILD_PACKAGES[@]}"
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    bin=$PWD/build/bin/taven9
fi
out=$PWD/docs/window.png
mkdir -p docs
ports=$(mktemp -d)
trap 'rm -rf "$ports"' EXIT
# The title bar shows the buttons the window asks for: icon, caption and close only.
cat >"$ports/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><titleLayout>NLC</titleLayout></theme>
</openbox_config>
XML

# Inside the virtual display: a window manager for the title bar, then the window; grab it with
# its frame.
grab='
openbox --config-file "$2" &
wm=$!
sleep 1
"$0" &
pid=$!
id=""
for _ in $(seq 1 100); do
    id=$(xwininfo -root -tree | awk "/\"TAVEN / {print \$1; exit}")
    [ -n "$id" ] && break
    sleep 0.1
done
[ -n "$id" ] || { kill "$pid"; echo "the window did not appear" >&2; exit 1; }
sleep 1 # let it paint
import -frame -window "$id" "$1"
kill "$pid" "$wm"
'
TAVEN9_PORTS_DIR=$ports xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash -c "$grab" "$bin" "$out" "$ports/openbox.xml"
echo "wrote $out"
