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
