#!/bin/sh
# Every shell example of the README and docs/ runs as written: each indented or fenced line
# that starts with bitloom-convert or cmake (after a "$ " prompt, if any; a line ending in a
# backslash goes on on the next) is run with the built programs first in PATH, from a copy
# of the project root, with a scratch HOME and build/ standing for the build tree. An example
# shown with its output ("$ " lines followed by what they print) must print exactly that;
# one whose output is an error of bitloom-convert must fail, every other must succeed.
#
#   sh tests/docs/examples.sh SOURCE_DIR BUILD_DIR
set -eu
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/root" "$work/home"
# The project without its build trees and history, as a fresh clone has it.
tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work/root" -xf -
ln -s "$build" "$work/root/build"

# Splits the documents into one file an example: the command, and the output it shows.
python3 - "$source" "$work/examples" <<'PY'
import os, re, sys
source, out = sys.argv[1], sys.argv[2]
os.mkdir(out)
documents = ['README.md'] + sorted(
    os.path.join('docs', name) for name in os.listdir(os.path.join(source, 'docs'))
    if name.endswith('.md'))
command = re.compile(r'^(\$ )?(bitloom-convert|cmake)( |$)')
count = 0
for document in documents:
    lines = open(os.path.join(source, document), encoding='utf-8').read().split('\n')
    fenced = False
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.lstrip().startswith('```'):
            fenced = not fenced
            i += 1
            continue
        code = fenced or line.startswith('    ')
        text = line.strip() if code else ''
        if not command.match(text):
            i += 1
            continue
        number = i + 1
        prompt = text.startswith('$ ')
        words = text[2:] if prompt else text
        while words.endswith('\\') and i + 1 < len(lines):
            i += 1
            words = words[:-1] + ' ' + lines[i].strip()
        i += 1
        shown = []
        # What a "$ " example prints: the lines after it up to a blank line or the next prompt,
        # less the block's indentation.
        while prompt and i < len(lines) and lines[i].strip() and not lines[i].strip().startswith('$ '):
            shown.append(lines[i][4:] if lines[i].startswith('    ') else lines[i])
            i += 1
        count += 1
        base = os.path.join(out, '%03d' % count)
        open(base + '.where', 'w').write('%s:%d\n' % (document, number))
        open(base + '.sh', 'w').write(words + '\n')
        if prompt and shown:
            open(base + '.shown', 'w').write('\n'.join(shown) + '\n')
PY

failures=0
count=0
for script in "$work"/examples/*.sh; do
    base=${script%.sh}
    where=$(cat "$base.where")
    count=$((count + 1))
    status=0
    (cd "$work/root" && HOME="$work/home" PATH="$build/bin:$PATH" sh "$script") \
        >"$base.out" 2>&1 </dev/null || status=$?
    if [ -e "$base.shown" ] && grep -q '^bitloom-convert: ' "$base.shown"; then
        [ "$status" -ne 0 ] || { echo "FAIL $where: exits with 0, showing an error" >&2; failures=$((failures + 1)); }
    elif [ "$status" -ne 0 ]; then
        echo "FAIL $where: exits with $status: $(cat "$script")" >&2
        sed 's/^/    /' "$base.out" >&2
        failures=$((failures + 1))
        continue
    fi
    if [ -e "$base.shown" ] && ! cmp -s "$base.shown" "$base.out"; then
        echo "FAIL $where: prints other than it shows: $(cat "$script")" >&2
        diff "$base.shown" "$base.out" >&2 || true
        failures=$((failures + 1))
    fi
done
[ "$count" -gt 0 ] || { echo "no example found" >&2; exit 1; }
[ "$failures" -eq 0 ] || { echo "$failures of $count examples failed" >&2; exit 1; }
echo "examples: all $count ran as written"
