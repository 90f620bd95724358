#!/usr/bin/env bash
# The man pages against the programs: each page's OPTIONS section names every option that the
# program's --help names, and no other; taven9-cli's synopsis has a line for every command that
# names exactly the options of that command alone.
#   tests/man-options.sh CLI SIM MAN_SOURCE_DIR TREND
set -uo pipefail
cli=$1
sim=$2
man=$3
trend=$4
# shellcheck source=tests/cli-options.sh
. "$(dirname "$0")/cli-options.sh"

failures=0
fail() {
    echo "FAIL  $*"
    failures=$((failures + 1))
}

# The options named in a roff text: \-\-name, and \-h, \-o or \-v on their own.
roff_options() {
    grep -oE -- '\\-\\-[a-z][a-z\\-]*|\\-[hov]\b' | sed 's/\\-/-/g' | sort -u
}

# The lines of section HEADING of PAGE, up to the next one.
section() {
    awk -v heading="$2" '/^\.SH / { on = ($0 == ".SH " heading) ; next } on' "$1"
}

# The tags of the entries of a section: the line after each .TP.
entry_tags() {
    awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }'
}

# pages_agree PAGE HEADING PROGRAM: the OPTIONS section of PAGE and PROGRAM's --help.
pages_agree() {
    local page=$1 heading=$2 program=$3 documented helped
    documented=$(section "$page" "$heading" | entry_tags | roff_options)
    helped=$(help_options "$program")
    local missing extra
    missing=$(comm -23 <(echo "$helped") <(echo "$documented") | tr '\n' ' ')
    extra=$(comm -13 <(echo "$helped") <(echo "$documented") | tr '\n' ' ')
    [ -z "$missing" ] || fail "${page##*/}: --help names, $heading lacks: $missing"
    [ -z "$extra" ] || fail "${page##*/}: $heading names, --help does not: $extra"
    [ -n "$missing$extra" ] || echo "ok    ${page##*/}: $heading lists the options of --help"
}

pages_agree "$man/taven9-cli.1.in" OPTIONS "$cli"
pages_agree "$man/taven9-cli.zh_CN.1.in" 选项 "$cli"
pages_agree "$man/taven9-sim.1.in" OPTIONS "$sim"
pages_agree "$man/taven9-sim.zh_CN.1.in" 选项 "$sim"
pages_agree "$man/taven9-trend.1.in" OPTIONS "$trend"
pages_agree "$man/taven9-trend.zh_CN.1.in" 选项 "$trend"

table=$(cli_option_table)
common=$(sed -n 's/^\* //p' <<<"$table" | sort -u)
# Each synopsis line: the command it is for, and the options it names beside the common ones.
for page in "$man/taven9-cli.1.in" "$man/taven9-cli.zh_CN.1.in"; do
    synopsis=$(awk '/^\.SH / { n++ } n == 2' "$page")
    for command in $(cli_commands); do
        block=$(awk -v command="$command" '
            /^\.SY/ { block = ""; first = "" }
            /^\.B / && first == "" { first = $2 }
            { block = block "\n" $0 }
            /^\.YS/ && first == command { print block }' <<<"$synopsis")
        if [ -z "$block" ]; then
            fail "${page##*/}: no synopsis line for $command"
            continue
        fi
        shown=$(roff_options <<<"$block" | grep -vxF -f <(echo "$common") | tr '\n' ' ')
        own=$(sed -n "s/^$command //p" <<<"$table" | sort -u | tr '\n' ' ')
        if [ "$shown" = "$own" ]; then
            echo "ok    ${page##*/}: $command ${own:-(common options only)}"
        else
            fail "${page##*/}: the synopsis of $command names '$shown', it takes '$own'"
        fi
    done
done

[ "$failures" = 0 ] && echo "the man pages name the options the programs take"
exit $((failures > 0))
