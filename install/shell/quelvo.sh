# quelvo for bash and zsh: `qv` is the program under a short name; `qcd` searches
# interactively and changes into the chosen folder. Sourced from ~/.bashrc or
# ~/.zshrc by the installer.

# The installed program lives in PREFIX/bin beside this file's PREFIX/share/quelvo.
if [ -n "${ZSH_VERSION-}" ]; then
  eval '_qlv_bin=${${(%):-%x}:A:h:h:h}/bin'
else
  # The builtins: a cd or pwd function of the user's (one that also lists the
  # folder, say) would print into the answer.
  _qlv_bin=$(builtin cd -P -- "$(dirname -- "${BASH_SOURCE[0]}")/../.." 2>/dev/null && builtin pwd)/bin
fi
if [ -x "$_qlv_bin/quelvo" ]; then
  case ":$PATH:" in
    *":$_qlv_bin:"*) ;;
    *) PATH="$_qlv_bin:$PATH"; export PATH ;;
  esac
fi
unset _qlv_bin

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
