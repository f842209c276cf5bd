# Prints, one a line, the matches that zsh's own completion offers for a command line, with
# the completion functions of FOLDER first in fpath: an interactive zsh on a pseudo-terminal
# is sent the line and a Tab, and compadd reports what it is given.
#
#   zsh tests/docs/zsh-complete.zsh FOLDER "bitloom-convert set --lay"
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PROMPT=''; RPROMPT=''; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z "zstyle ':completion:*' list-grouped false; zstyle ':completion:*' insert-tab false; zstyle ':completion:*' list-separator ''; zstyle ':completion:*' format ''"
zpty -w z "compadd () { builtin compadd -O __hits \"\$@\"; local h; for h in \$__hits; do print -r -- \"<hit>\$h</hit>\"; done; builtin compadd \"\$@\" }"
zpty -w z "bindkey '^I' complete-word; zle -C complete-word complete-word _main_complete"
# The markers are printed split in two ('<rea''dy>'), so that the terminal's echo of the
# typed line never matches what is waited for.
zpty -w z "print '<rea''dy>'"
zpty -r z line '*<ready>*'
zpty -w -n z "$2"$'\t'
zpty -w z $'\C-u'"print '<do''ne>'"
zpty -r z out '*<done>*'
zpty -d z
print -r -- "$out" | grep -o '<hit>[^<]*</hit>' | sed 's/<hit>//;s/<\/hit>//' | sort -u
