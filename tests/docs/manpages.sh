#!/bin/sh
# The manual pages as man renders them: both render without a warning, and bitloom-convert's
# holds, under each command, every option that the command's --help lists, the exit
# statuses of the general help and the manifest's keys as its reader names them.
#
#   sh tests/docs/manpages.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
cd "$(dirname "$0")/../.."
convert=$build/bin/bitloom-convert
pages=$build/docs/man1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
command -v man >/dev/null 2>&1 || { echo "SKIP: man is not installed (man-db)"; exit 77; }
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for page in bitloom bitloom-convert; do
    [ -s "$pages/$page.1.gz" ] || { echo "no $pages/$page.1.gz" >&2; exit 1; }
    # --warnings has groff report every warning on standard error.
    LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -l "$pages/$page.1.gz" >"$work/$page.txt" \
        2>"$work/$page.err" || fail "man -l $page.1.gz exits with $?"
    [ -s "$work/$page.err" ] && fail "$page.1.gz: $(cat "$work/$page.err")"
    grep -q "^NAME" "$work/$page.txt" && grep -q "^ *$page - " "$work/$page.txt" ||
        fail "$page.1.gz has no NAME line for $page"
done
grep -q 'bitloom-convert(1)' "$work/bitloom.txt" || fail "bitloom(1) does not point to bitloom-convert(1)"

# The commands, from the general help; each has its section under COMMANDS, with the options
# of its --help.
"$convert" --help | sed -n 's/^\(Usage:\)\{0,1\} *bitloom-convert \([a-z]*\).*/\2/p' >"$work/commands"
[ -s "$work/commands" ] || { echo "no command in bitloom-convert --help" >&2; exit 1; }
while read -r command; do
    sed -n '/^COMMANDS/,/^[A-Z]/p' "$work/bitloom-convert.txt" |
        sed -n "/^   $command\$/,/^   [a-z]*\$/p" >"$work/section"
    [ -s "$work/section" ] || { fail "no section for $command"; continue; }
    "$convert" "$command" --help | sed -n '/^Options:/,/^Arguments:/p' |
        grep -o '^  \(-[a-z], \)\{0,1\}--[a-z-]*' | tr -d ',' | tr ' ' '\n' | grep . >"$work/options"
    [ -s "$work/options" ] || { echo "no option in $command --help" >&2; exit 1; }
    while read -r option; do
        grep -q -- "^       \(-[a-z], \)\{0,1\}.*$option\( \|$\|,\)" "$work/section" ||
            fail "$command's section lacks $option"
    done <"$work/options"
done <"$work/commands"

"$convert" --help | sed -n '/^Exit status:/,$p' | tr -s ' \n' '  ' >"$work/status.help"
sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$work/bitloom-convert.txt" | sed '1d;$d' | tr -s ' \n' '  ' |
    sed 's/^ *//' >"$work/status.page"
grep -qF "$(sed 's/ *$//' "$work/status.help")" "$work/status.page" ||
    fail "EXIT STATUS differs from --help: $(cat "$work/status.page")"

# The keys of each kind of a manifest's entry, as the manifest reader lists them when it
# meets one it does not know.
cp tests/example/sprites/player.png "$work/x.png"
sed -n '/^MANIFEST/,/^EXIT STATUS/p' "$work/bitloom-convert.txt" | tr -s ' \n' '  ' >"$work/manifest"
for kind in image set map; do
    printf 'assets:\n  - file: x.png\n    kind: %s\n    unknown-key: 1\n' "$kind" >"$work/m.yaml"
    keys=$("$convert" manifest "$work/m.yaml" 2>&1 | sed -n 's/.*: expected //p')
    [ -n "$keys" ] || { fail "the manifest reader names no key for $kind"; continue; }
    grep -qF " $kind $keys " "$work/manifest" || fail "MANIFEST lacks the keys of $kind: $keys"
done

[ "$failures" -eq 0 ] || { echo "$failures manual page checks failed" >&2; exit 1; }
echo "manpages: both pages render, every option of every command is in bitloom-convert(1)"
