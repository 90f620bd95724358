#!/usr/bin/env bash
# The bash completion of taven9-cli, called as bash calls it (COMP_WORDS, COMP_CWORD), against a
# ports directory of the test's own; and its commands, setting names and options against what
# the program itself takes.
#   tests/completion.sh CLI COMPLETION
set -uo pipefail
cli=$1
# shellcheck source=../packaging/completion/taven9-cli.in
. "$2"

work=$(mktemp -d "${TMPDIR:-/tmp}/taven9-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/ports" "$work/serial" "$work/sys"
export TAVEN9_PORTS_DIR=$work/ports TAVEN9_SERIAL_DIR=$work/serial TAVEN9_SYS_DIR=$work/sys
ln -s /dev/null "$work/ports/com3"
ln -s /dev/gone "$work/ports/com12" # a number stays given while its entry exists
touch "$work/ports/comx" "$work/ports/notes" "$work/log.csv"

failures=0
export LC_COLLATE=C

# The words on standard input, one a line or several, sorted, on one line.
words() {
    tr -s ' \n' '\n\n' | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
    echo
}

# offered LINE: what completing the last word of LINE offers, sorted, on one line. A line that
# ends in a space completes an empty word; "=" is a word of its own, as bash splits it.
offered() {
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -r -a COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _taven9_cli taven9-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | words
}

check() {
    local line=$1 expected=$2 got
    got=$(offered "$line")
    if [ "$got" = "$expected" ]; then
        echo "ok    '$line' -> $got"
    else
        echo "FAIL  '$line' -> '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

# The COM ports that the program's own port map lists as an entry or as an existing device.
ports=$("$cli" ports --json | /usr/bin/python3 -c '
import json, sys
print(" ".join(sorted(p["port"] for p in json.load(sys.stdin)["ports"]
                      if p.get("entry") or p.get("exists"))))')
for port in COM3 COM12; do
    [[ " $ports " == *" $port "* ]] && continue
    echo "FAIL  taven9-cli ports does not list the test's $port: $ports"
    failures=$((failures + 1))
done

check "taven9-cli " "backup commission doctor ports read restore scan search set watch"
check "taven9-cli re" "read restore"
check "taven9-cli --port COM3 --baud 9600 w" "watch"
check "taven9-cli --port=COM3 --json s" "scan search set"
check "taven9-cli read a" "address all autosend"
check "taven9-cli read temps b" "baud"
check "taven9-cli set " "address autosend baud interval protocol send-interval"
check "taven9-cli set autosend " "off on"
check "taven9-cli set protocol " "1 2"
check "taven9-cli set baud 4" "4800"
check "taven9-cli set address " ""
check "taven9-cli --v" "--version"
check "taven9-cli -" "--address --baud --echo --help --json --monitor --port --retries --timeout --version -h -v"
check "taven9-cli watch --c" "--count --csv"
check "taven9-cli watch --m" "--metrics --monitor --mqtt --mqtt-ca --mqtt-password-file"
check "taven9-cli watch --mqtt " "mqtt:// mqtts://"
check "taven9-cli watch --mqtt mqtts" "mqtts://"
check "taven9-cli watch --metrics $work/lo" "$work/log.csv"
check "taven9-cli watch --mqtt-ca $work/lo" "$work/log.csv"
check "taven9-cli --every 2 watch --w" "--window"
check "taven9-cli restore --d" "--dry-run"
check "taven9-cli commission --" "--address --addresses --baud --echo --help --json --monitor --once --port --profile --report --retries --timeout --version"
check "taven9-cli --baud 1152" "115200"
check "taven9-cli search --rates " "115200 1200 19200 2400 300 38400 4800 56000 57600 600 9600 all"
check "taven9-cli --port " "$ports"
check "taven9-cli --port CO" "$ports"
check "taven9-cli --port=COM1" "$(words <<<"$ports" | words | tr ' ' '\n' | grep '^COM1' | words)"
check "taven9-cli --port $work/ports/com1" "$work/ports/com12"
check "taven9-cli watch --csv $work/lo" "$work/log.csv"
check "taven9-cli scan --csv " ""
check "taven9-cli backup $work/lo" "$work/log.csv"

# The names the program lists when it is given one it does not know.
names() {
    LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 "$cli" "$@" 2>&1 | head -n 1 |
        sed -e 's/.* 取 //' -e 's/，不是.*//' -e 's/、/ /g' -e 's/ 或 / /' | words
}
check "taven9-cli " "$(names nosuch)"
check "taven9-cli read " "$(names read nosuch)"
check "taven9-cli set " "$(names set nosuch 1)"

# The completion offers every option that the help names (but the window program's,
# "taven9 --ports"), and none that it does not name; -v is --version's short form.
helped=$(LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 "$cli" --help | sed 's/taven9 --[a-z]*//g' |
    grep -oE '(^|[ ，（])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z-]+' | sort -u | words)
all=$(for command in "" read set watch search scan ports doctor backup restore commission; do
    offered "taven9-cli $command -"
done | words | tr ' ' '\n' | sort -u | words)
missing=$(comm -23 <(tr ' ' '\n' <<<"$helped") <(tr ' ' '\n' <<<"$all") | words)
unknown=$(comm -13 <(tr ' ' '\n' <<<"$helped") <(tr ' ' '\n' <<<"$all") | grep -vx -- -v | words)
if [ -n "$missing" ]; then
    echo "FAIL  named by taven9-cli --help, not offered: $missing"
    failures=$((failures + 1))
fi
if [ -n "$unknown" ]; then
    echo "FAIL  offered, not named by taven9-cli --help: $unknown"
    failures=$((failures + 1))
fi
echo "options in the help: $helped"

# Each command's options: the ones every command takes and its own, as the program itself takes
# them (it refuses another command's option by name), with --help and --version.
# shellcheck source=tests/cli-options.sh
. "$(dirname "$0")/cli-options.sh"
table=$(cli_option_table)
for command in $(cli_commands); do
    check "taven9-cli $command -" "$({
        sed -n -e 's/^\* //p' -e "s/^$command //p" <<<"$table"
        printf '%s\n' -h --help -v --version
    } | words)"
done

[ "$failures" = 0 ] && echo "all cases completed as expected"
exit $((failures > 0))
