# quelvo for bash and zsh: `qv` is the program under a short name; `qcd` searches
# interactively and changes into the chosen folder. Sourced from ~/.bashrc or
# ~/.zshrc by the installer.

# The installed program lives in PREFIX/bin beside this file's PREFIX/share/quelvo,
# and the completions in each shell's folder under PREFIX/share.
if [ -n "${ZSH_VERSION-}" ]; then
  eval '_qlv_share=${${(%):-%x}:A:h:h}'
else
  # The builtins: a cd or pwd function of the user's (one that also lists the
  # folder, say) would print into the answer.
  _qlv_share=$(builtin cd -P -- "$(dirname -- "${BASH_SOURCE[0]}")/.." 2>/dev/null && builtin pwd)
fi
_qlv_bin=${_qlv_share%/*}/bin
if [ -x "$_qlv_bin/quelvo" ]; then
  case ":$PATH:" in
    *":$_qlv_bin:"*) ;;
    *) PATH="$_qlv_bin:$PATH"; export PATH ;;
  esac
fi
# Tab completion for quelvo, qv and qcd, also where the shell would not look
# (a --prefix of the user's choice) and without bash-completion.
if [ -n "${ZSH_VERSION-}" ]; then
  # On fpath for a compinit still to come; registered now if compinit ran.
  eval '
    _qlv_comp=$_qlv_share/zsh/vendor-completions
    if [[ -f $_qlv_comp/_quelvo ]]; then
      (( ${fpath[(Ie)$_qlv_comp]} )) || fpath=($_qlv_comp $fpath)
      if (( $+functions[compdef] )); then
        autoload -Uz _quelvo && compdef _quelvo quelvo qv qcd
      fi
    fi
    unset _qlv_comp'
  # Without the completion system (no compinit, as in a .zshrc the installer
  # made), zsh's built-in compctl completes these three commands, and nothing
  # else changes: no compinit run for the user, no .zcompdump written, no
  # time at start. A compinit later in .zshrc takes over with _quelvo.
  if eval '(( ! $+functions[compdef] ))'; then
#region zsh completion
    # Generated from quelvo's option table (src/cli/options.cpp); do not edit.
    # Regenerate: build/linux/tests/quelvo_completions write install
    # Options: the word begins with a dash and no -- stands before it.
    _qlv_compctl() {
      emulate -L zsh
      local -a words
      local cword i apps=0 refused=0
      read -Ac words
      read -cn cword
      reply=()
      [[ ${words[cword]} == -* ]] || return 0
      for ((i = 2; i < cword; i++)); do
        case ${words[i]%%=*} in
          --) return 0 ;;
          -apps|--apps) apps=1 ;;
          -p|--p|-path|--path|-m|--m|-modified|--modified|-projects|--projects|-s|--s|-size|--size|-a|--a|-all|--all|-exclude|--exclude) refused=1 ;;
        esac
      done
      if ((apps)); then
        reply=(-n --name --apps --json --config -o --open -v --version -h --help --cd-file)
      elif ((refused)); then
        reply=(-n --name -p --path -m --modified --projects -s --size -a --all --exclude --json --config -o --open -v --version -h --help --cd-file)
      else
        reply=(-n --name -p --path -m --modified --projects --apps -s --size -a --all --exclude --json --config -o --open -v --version -h --help --cd-file)
      fi
    }
    # Values: after the option's word, or after "=" in the same word.
    compctl -K _qlv_compctl -x \
      'c[-1,-n][-1,--n][-1,-name][-1,--name],s[-n=][--n=][-name=][--name=]' -k '()' - \
      'c[-1,-p][-1,--p][-1,-path][-1,--path],s[-p=][--p=][-path=][--path=]' -/ - \
      'c[-1,-m][-1,--m][-1,-modified][-1,--modified],s[-m=][--m=][-modified=][--modified=]' -k '(hoy ayer semana mes año)' - \
      'c[-1,-exclude][-1,--exclude],s[-exclude=][--exclude=]' -k '()' - \
      'c[-1,-cd-file][-1,--cd-file],s[-cd-file=][--cd-file=]' -f -- quelvo qv qcd
#endregion zsh completion
  fi
elif [ -n "${BASH_VERSION-}" ] && [ -f "$_qlv_share/bash-completion/completions/quelvo" ]; then
  . "$_qlv_share/bash-completion/completions/quelvo"
fi
unset _qlv_bin _qlv_share

qv() { command quelvo "$@"; }

qcd() {
  local _qlv_file _qlv_rc _qlv_dir _qlv_int
  _qlv_file=$(mktemp "${TMPDIR:-/tmp}/quelvo-cd.XXXXXXXX") || return 2
  # Ctrl+C must not abandon the function before it removes the file: a trap
  # of our own lets it go on, and the caller's trap comes back afterwards.
  if [ -n "${ZSH_VERSION-}" ]; then
    setopt localoptions localtraps
  else
    _qlv_int=$(trap -p INT)
  fi
  trap : INT
  command quelvo --cd-file "$_qlv_file" "$@"
  _qlv_rc=$?
  # The file holds the path's bytes alone; the x keeps trailing line breaks
  # of a folder name from being eaten by the command substitution.
  _qlv_dir=$(cat -- "$_qlv_file" 2>/dev/null; printf x)
  _qlv_dir=${_qlv_dir%x}
  rm -f -- "$_qlv_file"
  if [ -z "${ZSH_VERSION-}" ]; then
    if [ -n "$_qlv_int" ]; then eval "$_qlv_int"; else trap - INT; fi
  fi
  if [ -n "$_qlv_dir" ]; then
    cd -- "$_qlv_dir" || return
  fi
  return "$_qlv_rc"
}
