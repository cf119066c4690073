#!/bin/sh
# Compiler launcher of the checks that batched sources compile on their own: runs the compile (through
# the launcher that follows, ccache, when there is one) for its syntax only and leaves the empty object
# file that the build expects. Precompiled headers are made as usual.
out=
previous=
for argument; do
  [ "$previous" = -o ] && out=$argument
  previous=$argument
done
case "$out" in
  *.gch | *.pch) exec "$@" ;;
esac
"$@" -fsyntax-only && : > "$out"
