#!/usr/bin/env bash
# Formats the tracked C++ sources with clang-format and the project's .clang-format.
#   scripts/format.sh           rewrites every file that is out of format
#   scripts/format.sh --check   changes nothing; lists the files out of format and fails if any
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages "${FORMAT_PACKAGES[@]}"

check=0
case "${1:-}" in
"") ;;
--check) check=1 ;;
*)
    echo "usage: scripts/format.sh [--check]" >&2
    exit 2
    ;;
esac

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "$check" = 0 ]; then
    clang-format -i --style=file -- "${files[@]}"
    exit 0
fi
drift=()
for file in "${files[@]}"; do
    clang-format --style=file --dry-run --Werror -- "$file" >/dev/null 2>&1 || drift+=("$file")
done
if [ ${#drift[@]} -gt 0 ]; then
    echo "Out of format (scripts/format.sh puts them right):" >&2
    printf '  %s\n' "${drift[@]}" >&2
    exit 1
fi
echo "${#files[@]} files in format ($(clang-format --version | head -1))." >&2
