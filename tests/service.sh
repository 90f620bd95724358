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

# The link into node-exporter's textfile folder, by the unit's own two command lines run as
# systemd runs them (%i the instance, $$ a dollar), on a folder of the test's own.
exporter=$work/node-exporter
command_of() {
    sed -n "s/^$1=-+//p" "$unit" | sed -e "s#/var/lib/prometheus/node-exporter#$exporter#g" \
        -e 's#%i#line1#g' -e 's#\$\$#$#g'
}
start_post=$(command_of ExecStartPost)
stop_post=$(command_of ExecStopPost)
run() { # RESULT COMMAND: the command as a shell runs the unit's words
    eval "SERVICE_RESULT=$1 $2"
}
failures=0
expect() { # WHAT TEST...
    local what=$1
    shift
    if "$@"; then echo "ok    $what"; else
        echo "FAIL  $what"
        failures=$((failures + 1))
    fi
}
link=$exporter/taven9-line1.prom
run "" "$start_post"
expect "no node-exporter: no folder is made" test ! -e "$exporter"
mkdir "$exporter"
run "" "$start_post"
expect "the link is made" test "$(readlink "$link")" = /run/taven9/line1/metrics.prom
run "" "$start_post"
expect "made again over itself" test "$(readlink "$link")" = /run/taven9/line1/metrics.prom
run exit-code "$stop_post"
expect "after a failure the link stays" test -L "$link"
run success "$stop_post"
expect "a clean stop takes it away" test ! -e "$link" -a ! -L "$link"
echo metrics >"$link"
run success "$stop_post"
expect "a file of that name that is no link is left alone" test -f "$link"
exit $((failures > 0))
