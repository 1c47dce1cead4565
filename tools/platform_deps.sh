#!/usr/bin/env bash
# The includes between the folders of platform/, one line each
# ("from -> to (file includes header)"), then their order. Fails on a loop,
# on a folder reaching past another's chief header, and on render/, module/
# or text/ including more of the layer than platform/platform.h.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
edges=$(mktemp)
trap 'rm -f "$edges" "$edges.bad" "$edges.loop"' EXIT
status=0
for file in platform/*/*; do
    from=$(basename "$(dirname "$file")")
    { grep -o '#include "platform/[a-z_]*/[a-z_0-9.]*"' "$file" || true; } |
        sed 's/#include "platform\/\([a-z_]*\)\/\(.*\)"/\1 \2/' |
        while read -r to header; do
            [ "$to" = "$from" ] && continue
            echo "$from -> $to ($file includes $to/$header)"
            if [ "$header" != "$to.h" ]; then
                echo "  not the chief header: $to/$header" >&2
                echo private >> "$edges.bad"
            fi
            echo "$from $to" >> "$edges"
        done
done
[ -e "$edges.bad" ] && { rm -f "$edges.bad"; status=1; }
# tsort reports a loop on stderr.
if ! sort -u "$edges" | tsort > /dev/null 2> "$edges.loop" || [ -s "$edges.loop" ]; then
    cat "$edges.loop" >&2
    status=1
fi
rm -f "$edges.loop"
outside=$(grep -rn '#include "platform/' render module text | grep -v '"platform/platform.h"' || true)
if [ -n "$outside" ]; then
    echo "beyond platform/platform.h:" >&2
    echo "$outside" >&2
    status=1
fi
echo "folder order: $(sort -u "$edges" | tsort 2>/dev/null | tr '\n' ' ')"
exit $status
