#!/usr/bin/env bash
# The programs' Chinese texts: translations/taven9_zh_CN.ts against the English texts in the
# sources (lupdate reads them; the window's form is left out, its texts are Chinese already).
#   scripts/translations.sh           brings the .ts up to date: new texts come in unfinished,
#                                     texts gone from the sources go; then translate the new ones
#   scripts/translations.sh --check   changes nothing; fails when the .ts is out of date or a text
#                                     has no translation
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages qt6-l10n-tools

check=0
case "${1:-}" in
"") ;;
--check) check=1 ;;
*)
    echo "usage: scripts/translations.sh [--check]" >&2
    exit 2
    ;;
esac

ts=translations/taven9_zh_CN.ts
lupdate=${TAVEN9_LUPDATE:-/usr/lib/qt6/bin/lupdate}
sources=(app cli device files link numbers protocol sim translations trend)
update() {
    "$lupdate" -silent -locations none -no-obsolete -extensions cpp,h -target-language zh_CN \
        "${sources[@]}" -ts "$1"
}

if [ "$check" = 0 ]; then
    update "$ts"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cp "$ts" "$work/check.ts"
    update "$work/check.ts"
    if ! cmp -s "$ts" "$work/check.ts"; then
        echo "$ts is out of date with the sources (scripts/translations.sh brings it up to date):" >&2
        diff -u "$ts" "$work/check.ts" | head -40 >&2 || true
        exit 1
    fi
    ts=$work/check.ts
fi
# Every text translated: none unfinished, none left over from sources that dropped it.
untranslated=$(grep -c -E 'type="(unfinished|vanished|obsolete)"' "$ts" || true)
if [ "$untranslated" != 0 ]; then
    echo "$untranslated texts without a translation in translations/taven9_zh_CN.ts:" >&2
    grep -B2 -E 'type="(unfinished|vanished|obsolete)"' "$ts" | grep '<source>' >&2 || true
    exit 1
fi
