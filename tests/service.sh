#!/usr/bin/env bash
# The watch's service unit as systemd reads it, without a running systemd: systemd-analyze
# verify takes the template's instance (the built program in place of the installed one), and
# its sandbox scores an exposure of 2.0 or less ("OK") on systemd-analyze security.
#   tests/service.sh CLI UNIT
set -euo pipefail
cli=$1
unit=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/taven9-service.XXXXXX")
trap 'rm -rf "$work"' EXIT
sed "s#/usr/bin/taven9-cli#$cli#" "$unit" >"$work/taven9-watch@.service"
instance=$work/taven9-watch@line1.service

# verify prints what it does not take and fails on what it cannot run.
said=$(systemd-analyze verify --man=no "$instance" 2>&1) || {
    echo "systemd-analyze verify refused the unit:" >&2
    echo "$said" >&2
    exit 1
}
if [ -n "$said" ]; then
    echo "systemd-analyze verify has remarks on the unit:" >&2
    echo "$said" >&2
    exit 1
fi
# The threshold is in tenths.
systemd-analyze security --offline=yes --threshold=20 "$instance" | tail -1
