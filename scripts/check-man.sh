#!/usr/bin/env bash
# Renders each man page as man shows it and fails on any warning: an English page under LANG=C,
# where it must come out whole (plain ASCII, no word dropped), a Chinese one under zh_CN.UTF-8.
# A page that troff cannot lay out (it can loop on a long run with no break) fails after a
# minute. Also checks that the NAME line is what apropos finds ("Modbus RTU", "serial") and that the
# sections stand in the usual order.
#   scripts/check-man.sh PAGE...   (a page in a zh_CN directory, or named NAME.zh_CN.1*, is Chinese)
set -euo pipefail

failed=0
fail() {
    echo "check-man.sh: $page: $*" >&2
    failed=1
    page_failed=1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The machine need not have the Chinese locale: one made for this run does as well.
chinese_locale() {
    if [ -z "${zh_locpath+set}" ]; then
        zh_locpath=
        if ! LANG=zh_CN.UTF-8 locale 2>&1 | grep -q 'Cannot set'; then
            :
        elif localedef -i zh_CN -f UTF-8 "$work/zh_CN.UTF-8" 2>"$work/localedef.err"; then
            zh_locpath=$work
        else
            cat "$work/localedef.err" >&2
            echo "check-man.sh: no zh_CN.UTF-8 locale, and localedef cannot make one" >&2
            exit 1
        fi
    fi
    [ -z "$zh_locpath" ] || export LOCPATH=$zh_locpath
}

# The sections a page may have, in the order they must stand; others are subsections.
english_sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES
    "SEE ALSO")
chinese_sections=(名称 概述 描述 选项 退出状态 环境 文件 示例 参见)

# check_sections SECTION...: the page's sections are among these, in this order.
check_sections() {
    local allowed=("$@")
    local last=-1 heading i found
    while IFS= read -r heading; do
        heading=${heading#.SH }
        heading=${heading//\"/}
        found=-1
        for i in "${!allowed[@]}"; do
            [ "${allowed[$i]}" != "$heading" ] || found=$i
        done
        if [ "$found" -lt 0 ]; then
            fail "section \"$heading\" is none of: ${allowed[*]}"
        elif [ "$found" -le "$last" ]; then
            fail "section \"$heading\" out of order (${allowed[*]})"
        fi
        last=$found
    done < <(zcat -f "$page" | grep '^\.SH ')
}

for page in "$@"; do
    page_failed=0
    [ -f "$page" ] || {
        fail "no such file"
        continue
    }
    case $page in
    */zh_CN/* | *.zh_CN.1*) chinese=1 ;;
    *) chinese=0 ;;
    esac
    whatis=$(lexgrog "$page" | sed 's/^[^"]*"//; s/"$//')
    case $whatis in
    *"Modbus RTU"*serial* | *serial*"Modbus RTU"*) ;;
    *) fail "the NAME line lacks \"Modbus RTU\" or \"serial\": $whatis" ;;
    esac
    if [ "$chinese" = 1 ]; then
        check_sections "${chinese_sections[@]}"
        chinese_locale
        LANG=zh_CN.UTF-8 LC_ALL='' MANWIDTH=80 timeout 60 man --warnings -l "$page" >"$work/page" \
            2>"$work/warnings" || fail "man failed"
        # Every Chinese character of the source reaches the screen.
        count() { grep -oP '[\x{4E00}-\x{9FFF}\x{3000}-\x{303F}\x{FF00}-\x{FFEF}\x{201C}\x{201D}]' | wc -l; }
        source_count=$(zcat -f "$page" | grep -v '^\.\\"' | LC_ALL=C.UTF-8 count)
        shown_count=$(LC_ALL=C.UTF-8 count <"$work/page")
        [ "$source_count" = "$shown_count" ] ||
            fail "$source_count Chinese characters in the source, $shown_count shown"
        [ "$source_count" -gt 0 ] || fail "no Chinese in a Chinese page"
    else
        check_sections "${english_sections[@]}"
        # Under LANG=C anything but ASCII would be dropped or replaced.
        if zcat -f "$page" | LC_ALL=C grep -n '[^[:print:][:space:]]' >"$work/bytes"; then
            fail "characters other than ASCII:"
            cat "$work/bytes" >&2
        fi
        LANG=C LC_ALL='' MANWIDTH=80 timeout 60 man --warnings -l "$page" >"$work/page" 2>"$work/warnings" ||
            fail "man failed"
        # groff's stand-in for a glyph that ASCII lacks, such as <degree>
        if grep -n '<[a-z][a-z]*>' "$work/page" >"$work/glyphs"; then
            fail "glyphs that ASCII lacks, shown by name under LANG=C:"
            cat "$work/glyphs" >&2
        fi
        LANG=C.UTF-8 LC_ALL='' MANWIDTH=80 timeout 60 man -l "$page" >"$work/page.utf8" 2>/dev/null
        [ "$(wc -w <"$work/page")" = "$(wc -w <"$work/page.utf8")" ] ||
            fail "words dropped under LANG=C: $(wc -w <"$work/page") of $(wc -w <"$work/page.utf8")"
    fi
    if [ -s "$work/warnings" ]; then
        fail "man --warnings:"
        cat "$work/warnings" >&2
    fi
    [ "$page_failed" = 1 ] || echo "$page: $(wc -l <"$work/page") lines, \"$whatis\""
done
exit "$failed"
