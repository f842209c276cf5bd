#!/bin/sh
# bitloom-convert's bash and zsh completion against its own --help: the commands, every
# option of each command and no other, the values of the options that name them, and files
# where a file belongs. Run from the project root (its files are completed).
#
#   sh tests/docs/completion.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
convert=$build/bin/bitloom-convert
completions=$build/docs/completion
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."
for needed in zsh /usr/share/bash-completion/bash_completion; do
    if ! command -v "$needed" >/dev/null 2>&1 && [ ! -e "$needed" ]; then
        echo "SKIP: $needed is not installed (scripts/install-deps.sh test)"
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The commands, as the general help's usage lines name them.
"$convert" --help | sed -n 's/^\(Usage:\)\{0,1\} *bitloom-convert \([a-z]*\).*/\2/p' | sort -u >"$work/commands"
[ -s "$work/commands" ] || { echo "no command in bitloom-convert --help" >&2; exit 1; }

# Before a command, bash also offers the two options that need none; zsh offers options
# only after a "-".
{ cat "$work/commands"; printf '%s\n' --help --version; } | sort -u >"$work/commands.bash"
cp "$work/commands" "$work/commands.zsh"

# Every option of a command, as its help lists them.
options_of() {
    "$convert" "$1" --help | sed -n '/^Options:/,/^Arguments:/p' |
        grep -o '^  \(-[a-z], \)\{0,1\}--[a-z-]*' | tr -d ',' | tr ' ' '\n' | grep . | sort -u
}

# The values of an option that names them in a command's help: "--layout <ml|variant|...>".
values_of() {
    "$convert" "$1" --help | sed -n "s/^  --$2 <\([^>]*\)>.*/\1/p" | tr '|' '\n' | sort -u
}

bash_complete() {
    # The words of the line, the last one being completed (empty after a blank).
    bash -c '
        . /usr/share/bash-completion/bash_completion
        . "$1"
        line=$2
        read -r -a COMP_WORDS <<<"$line"
        case $line in *" ") COMP_WORDS+=("") ;; esac
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$line
        COMP_POINT=${#line}
        _bitloom_convert bitloom-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"
    ' bash "$completions/bitloom-convert" "$1" | grep . | sed 's|/$||' | sort -u
}

zsh_complete() {
    timeout 60 zsh -f "$here/zsh-complete.zsh" "$completions" "$1" | sed 's|/$||' | sort -u
}

# check SHELL LINE EXPECTED_FILE: the matches must be exactly the expected ones.
check() {
    "${1}_complete" "$2" >"$work/got"
    if ! cmp -s "$work/got" "$3"; then
        echo "FAIL ($1): \"$2\" completes to:" >&2
        diff "$3" "$work/got" >&2 || true
        failures=$((failures + 1))
    fi
}

# has SHELL LINE NAME, lacks SHELL LINE NAME: whether a match ends in NAME.
has() {
    "${1}_complete" "$2" | sed 's|.*/||' | grep -qx -- "$3" && return
    echo "FAIL ($1): \"$2\" does not offer $3" >&2
    failures=$((failures + 1))
}
lacks() {
    "${1}_complete" "$2" | sed 's|.*/||' | grep -qx -- "$3" || return 0
    echo "FAIL ($1): \"$2\" offers $3" >&2
    failures=$((failures + 1))
}

for shell in bash zsh; do
    check $shell "bitloom-convert " "$work/commands.$shell"
    has $shell "bitloom-convert --v" --version
    while read -r command; do
        options_of "$command" >"$work/options"
        [ -s "$work/options" ] || { echo "no option in $command --help" >&2; exit 1; }
        # Both shells offer the long spellings for "--".
        grep -- '^--' "$work/options" >"$work/long"
        check $shell "bitloom-convert $command --" "$work/long"
        for option in layout dither borders mask-polarity index-bytes; do
            values_of "$command" "$option" >"$work/values"
            [ -s "$work/values" ] || continue
            check $shell "bitloom-convert $command --$option " "$work/values"
        done
    done <"$work/commands"
    # Files where a picture belongs, and only folders for --output-dir. zsh reports each
    # part of a path, bash the whole path: a match is taken by its last part.
    has $shell "bitloom-convert image tests/example/sprites/he" heart.png
    lacks $shell "bitloom-convert image tests/example/sprites/he" player.png
    has $shell "bitloom-convert manifest --output-dir tests/example/" sprites
    lacks $shell "bitloom-convert manifest --output-dir tests/example/" assets.yaml
done

# The values checked above must be there to check: the help names the layouts.
[ -n "$(values_of image layout)" ] || { echo "image --help names no layout" >&2; exit 1; }
[ "$failures" -eq 0 ] || { echo "$failures completion cases failed" >&2; exit 1; }
echo "completion: every case passed in bash and zsh"
