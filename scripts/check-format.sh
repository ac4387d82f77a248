#!/usr/bin/env bash
# Lists the C++ files of this repository that clang-format (with .clang-format)
# would change, and exits non-zero if there is any. Only tracked files are
# checked (build folders and the framework are not ours).
# Usage: scripts/check-format.sh [FILE...]   (default: every tracked .cpp and .h)
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=$(command -v clang-format-14 || command -v clang-format)

if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi

differing=0
for file in "${files[@]}"; do
    if ! "$clang_format" --style=file "$file" | cmp -s - "$file"; then
        echo "$file"
        differing=$((differing + 1))
    fi
done

if [ "$differing" -gt 0 ]; then
    echo "$differing file(s) differ from .clang-format; run: $clang_format -i --style=file FILE" >&2
    exit 1
fi
