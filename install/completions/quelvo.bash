# bash completion for quelvo, qv and qcd.
# Generated from quelvo's option table (src/cli/options.cpp); do not edit.
# Regenerate: build/linux/tests/quelvo_completions write install
# Needs nothing but bash: bash-completion loads it for quelvo on demand,
# and quelvo.sh loads it for qv and qcd.
_quelvo() {
  # compgen -W splits its list at IFS, and so does the assignment of its
  # answer: blanks, whatever IFS the caller has.
  local IFS=$' \t\n' cur prev word i apps=0 refused=0
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=
  if [ "$COMP_CWORD" -gt 0 ]; then prev=${COMP_WORDS[COMP_CWORD-1]}; fi
  # bash splits --path=x at the "=".
  if [ "$cur" = = ]; then
    cur=
  elif [ "$prev" = = ] && [ "$COMP_CWORD" -ge 2 ]; then
    prev=${COMP_WORDS[COMP_CWORD-2]}
  fi
  COMPREPLY=()
  case $prev in
    -n|--n|-name|--name)
      return 0 ;;
    -p|--p|-path|--path)
      _quelvo_paths -d
      return 0 ;;
    -m|--m|-modified|--modified)
      COMPREPLY=($(compgen -W 'hoy ayer semana mes año' -- "$cur"))
      return 0 ;;
    -exclude|--exclude)
      return 0 ;;
    -cd-file|--cd-file)
      _quelvo_paths -f
      return 0 ;;
  esac
  case $cur in
    -*) ;;
    *) return 0 ;;  # a word of the term
  esac
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --) return 0 ;;  # no options after it
      -apps|--apps|-apps=*|--apps=*) apps=1 ;;
      -p|--p|-path|--path|-m|--m|-modified|--modified|-projects|--projects|-s|--s|-size|--size|-a|--a|-all|--all|-exclude|--exclude) refused=1 ;;
    esac
  done
  local opts
  if [ $apps = 1 ]; then
    opts='-n --name --apps --json --config -o --open -v --version -h --help --cd-file'
  elif [ $refused = 1 ]; then
    opts='-n --name -p --path -m --modified --projects -s --size -a --all --exclude --json --config -o --open -v --version -h --help --cd-file'
  else
    opts='-n --name -p --path -m --modified --projects --apps -s --size -a --all --exclude --json --config -o --open -v --version -h --help --cd-file'
  fi
  COMPREPLY=($(compgen -W "$opts" -- "$cur"))
}

# Folders (-d) or files and folders (-f) that begin with the word, quoted
# by bash as file names: spaces, accents and quotes survive.
_quelvo_paths() {
  local IFS=$'\n' word=$cur
  # The word as typed; compgen wants it without its opening quote or its
  # backslashes (never evaluated: Tab must not run what the line holds).
  case $word in
    \'*|\"*) word=${word:1} ;;
    *) word=${word//\\/} ;;
  esac
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen "$1" -- "$word"))
}

complete -F _quelvo quelvo qv qcd
