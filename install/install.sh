#!/bin/sh
# Installs quelvo for the current user, or removes it again:
#
#   sh install.sh [--prefix DIR] [--uninstall]
#
# The program goes to DIR/bin (default ~/.local), the shell functions `qcd` and
# `qv` to DIR/share/quelvo, the manual page to DIR/share/man/man1 (where man
# finds it while DIR/bin is on the PATH), the completions to each shell's
# folder under DIR/share (quelvo.sh and quelvo.fish also load them from there
# for qv and qcd, wherever DIR is), and one marked line that
# loads the functions to bash's ~/.bashrc, zsh's .zshrc (in ZDOTDIR when zsh
# sets one) and fish's conf.d, for the shells this machine has. Running it
# again changes nothing; --uninstall removes exactly what it added, folders
# included.
#
# A start file that cannot be changed (a dangling or read-only link of a
# dotfile manager) does not stop the others: it is named with the line to
# add by hand, and the installer ends with status 1. Usage errors end with 2.
set -eu

here=$(cd -P -- "$(dirname -- "$0")" && pwd)
nl='
'
prefix=
mode=install
usage="uso: sh install.sh [--prefix CARPETA] [--uninstall]"
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) [ $# -ge 2 ] || { echo "error: falta la carpeta de --prefix" >&2; exit 2; }
              prefix=$2; shift 2 ;;
    --prefix=*) prefix=${1#--prefix=}; shift ;;
    --uninstall) mode=uninstall; shift ;;
    -h|--help)
      echo "$usage"
      echo "Instala quelvo con qcd y qv para el usuario actual (CARPETA por omisión: ~/.local)"
      echo "y lo quita con --uninstall."
      exit 0 ;;
    *) echo "error: opción desconocida: $1" >&2
       echo "$usage" >&2; exit 2 ;;
  esac
done

# Every path below ends up in a line of a start file or of the installer's
# own lists: a line break in one would split it, so such paths are refused
# before anything changes.
no_line_break() { # WHAT VALUE
  case $2 in
    *"$nl"*) echo "error: $1 contiene un salto de línea; quelvo no puede instalarse ahí" >&2; exit 2 ;;
  esac
}
no_line_break "la carpeta personal (HOME)" "$HOME"
no_line_break "la carpeta de --prefix" "$prefix"

# A leading ~ is the home folder, as the shell would have expanded it
# without the "=".
case $prefix in
  '') prefix="$HOME/.local" ;;
  '~') prefix=$HOME ;;
  '~/'*) prefix="$HOME/${prefix#\~/}" ;;
  '~'*) echo "error: --prefix no admite ~usuario; escribe la ruta completa" >&2; exit 2 ;;
esac
case $prefix in
  /*) ;;
  *) prefix="$(pwd)/$prefix" ;;
esac

bin="$prefix/bin"
share="$prefix/share/quelvo"
manual="$prefix/share/man/man1/quelvo.1"
# Each shell's completion file: its name beside this script in completions/
# and where that shell looks for it under DIR/share.
completions="quelvo.bash:bash-completion/completions/quelvo
_quelvo:zsh/vendor-completions/_quelvo
quelvo.fish:fish/vendor_completions.d/quelvo.fish"
mark="# quelvo: qcd y qv"
created="$share/rc-creados"         # start files this installer created, one a line
created_dirs="$share/carpetas-creadas"  # folders it created, in the order made
new_dirs=                           # folders made by this run, not yet listed

has() { command -v "$1" >/dev/null 2>&1; }

# zsh reads .zshrc from ZDOTDIR, which its own start files may set (usually
# ~/.zshenv): ask zsh itself, which reads those files for any command. What
# they print goes nowhere; the answer comes through descriptor 3.
zsh_dir() {
  d=
  if has zsh; then
    d=$(zsh -c 'printf %s "${ZDOTDIR:-$HOME}" >&3' 3>&1 >/dev/null 2>&1 </dev/null) || d=
  fi
  printf '%s' "${d:-${ZDOTDIR:-$HOME}}"
}

bashrc="$HOME/.bashrc"
zshrc="$(zsh_dir)/.zshrc"
fishconf="${XDG_CONFIG_HOME:-$HOME/.config}/fish/conf.d/quelvo.fish"
no_line_break "$zshrc" "$zshrc"
no_line_break "$fishconf" "$fishconf"

# The line that loads the functions, quoted for sh and for fish.
sh_quote() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
fish_quote() { printf "'%s'" "$(printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e "s/'/\\\\'/g")"; }
sh_line="if [ -f $(sh_quote "$share/quelvo.sh") ]; then . $(sh_quote "$share/quelvo.sh"); fi  $mark"
fish_line="test -f $(fish_quote "$share/quelvo.fish"); and source $(fish_quote "$share/quelvo.fish")  $mark"

say() { printf '%s\n' "$*"; }

# Makes a folder and the missing ones above it, noting each one made.
make_dirs() { # DIR
  [ -d "$1" ] && return 0
  make_dirs "$(dirname -- "$1")" || return 1
  (mkdir -- "$1") 2>/dev/null || [ -d "$1" ] || return 1
  new_dirs="$new_dirs$1$nl"
}

# Copies a file unless the target already holds the same bytes.
put() { # SOURCE TARGET MODE
  if [ -f "$2" ] && cmp -s -- "$1" "$2"; then
    return 0
  fi
  make_dirs "$(dirname -- "$2")" || { echo "error: no se pudo crear $(dirname -- "$2")" >&2; exit 1; }
  cp -- "$1" "$2.tmp$$"
  chmod "$3" "$2.tmp$$"
  mv -f -- "$2.tmp$$" "$2"
  say "instalado: $2"
}

ends_without_newline() { [ -s "$1" ] && [ -n "$(tail -c 1 -- "$1")" ]; }

# Takes the marked lines out of FILE, each with its line break; what another
# tool joined onto a marked line after the mark stays, as a line of its own.
# The file is rewritten in place, which keeps its owner, mode and any link,
# and needs no temporary file.
strip_marked() { # FILE
  grep -qF -- "$mark" "$1" 2>/dev/null || return 0
  text=$(LC_ALL=C awk -v m="$mark" '{
    i = index($0, m)
    if (i == 0) print
    else if (length($0) > i + length(m) - 1) print substr($0, i + length(m))
  }' "$1"; printf x) || return 1
  text=${text%x}
  # awk ends every line with a break; a file without a final one keeps none.
  if ends_without_newline "$1"; then text=${text%"$nl"}; fi
  (printf '%s' "$text" > "$1") 2>/dev/null
}

# Adds LINE to FILE once, always followed by a line break; a marked line of
# an older installation is replaced. A dangling link is not written through.
add_line() { # FILE LINE
  if [ -f "$1" ] && ! ends_without_newline "$1" && grep -qxF -- "$2" "$1" &&
     [ "$(grep -cF -- "$mark" "$1")" = 1 ]; then
    return 0
  fi
  if [ -L "$1" ] && [ ! -e "$1" ]; then return 1; fi
  if [ -e "$1" ]; then
    strip_marked "$1" || return 1
  else
    make_dirs "$(dirname -- "$1")" || return 1
    (: > "$1") 2>/dev/null || return 1
    make_dirs "$share" || return 1
    (printf '%s\n' "$1" >> "$created") 2>/dev/null || return 1
  fi
  if ends_without_newline "$1"; then
    (printf '\n%s\n' "$2" >> "$1") 2>/dev/null || return 1
  else
    (printf '%s\n' "$2" >> "$1") 2>/dev/null || return 1
  fi
  say "añadido a $1: $2"
}

failed=0
cannot_change() { # FILE LINE
  echo "error: no se pudo cambiar $1; añade a mano esta línea:" >&2
  printf '  %s\n' "$2" >&2
  failed=1
}

remove_line() { # FILE
  [ -f "$1" ] && grep -qF -- "$mark" "$1" || return 0
  if strip_marked "$1"; then
    say "quitado de $1"
  else
    echo "error: no se pudo quitar la línea de quelvo de $1; quítala a mano" >&2
    failed=1
  fi
}

# A start file this installer created goes away when it is empty again.
remove_created() { # FILE
  [ -f "$created" ] && grep -qxF -- "$1" "$created" || return 0
  if [ -f "$1" ] && [ ! -s "$1" ]; then
    rm -f -- "$1"
  fi
}

if [ "$mode" = uninstall ]; then
  for f in "$bashrc" "$zshrc" "$HOME/.zshrc"; do
    remove_line "$f"
    remove_created "$f"
  done
  if [ -f "$fishconf" ]; then
    if rm -f -- "$fishconf" 2>/dev/null; then
      say "borrado: $fishconf"
    else
      echo "error: no se pudo borrar $fishconf" >&2
      failed=1
    fi
  fi
  for c in $completions; do
    f="$prefix/share/${c#*:}"
    if [ -f "$f" ]; then rm -f -- "$f"; say "borrado: $f"; fi
  done
  for f in "$bin/quelvo" "$share/quelvo.sh" "$share/quelvo.fish" "$manual"; do
    if [ -f "$f" ]; then rm -f -- "$f"; say "borrado: $f"; fi
  done
  # The folders this installer made go when empty, the deepest first; those
  # that were there before stay, even empty.
  dirs=
  [ -f "$created_dirs" ] && dirs=$(sed -n '1!G;h;$p' "$created_dirs")
  rm -f -- "$created" "$created_dirs"
  rmdir -- "$share" 2>/dev/null || true
  printf '%s\n' "$dirs" | while IFS= read -r d; do
    [ -n "$d" ] && rmdir -- "$d" 2>/dev/null || true
  done
  if [ "$failed" = 0 ]; then say "quelvo desinstalado."; fi
  exit "$failed"
fi

# The program: beside this script in a release package, else the build in the
# repository this script belongs to.
program=
for p in "$here/quelvo" "$here/../build/linux/quelvo"; do
  if [ -f "$p" ] && [ -x "$p" ]; then program=$p; break; fi
done
if [ -z "$program" ]; then
  echo "error: no se encuentra el programa quelvo junto a $here ni en ../build/linux" >&2
  echo "(compílalo antes con: bash scripts/run --version)" >&2
  exit 2
fi
for f in shell/quelvo.sh shell/quelvo.fish man/quelvo.1 completions/quelvo.bash completions/_quelvo \
         completions/quelvo.fish; do
  [ -f "$here/$f" ] || { echo "error: falta $here/$f" >&2; exit 2; }
done

put "$program" "$bin/quelvo" 755
put "$here/shell/quelvo.sh" "$share/quelvo.sh" 644
put "$here/shell/quelvo.fish" "$share/quelvo.fish" 644
put "$here/man/quelvo.1" "$manual" 644
for c in $completions; do
  put "$here/completions/${c%%:*}" "$prefix/share/${c#*:}" 644
done

if has bash; then add_line "$bashrc" "$sh_line" || cannot_change "$bashrc" "$sh_line"; fi
if has zsh; then add_line "$zshrc" "$sh_line" || cannot_change "$zshrc" "$sh_line"; fi
if has fish; then
  if [ ! -f "$fishconf" ] || [ "$(cat -- "$fishconf")" != "$fish_line" ]; then
    if make_dirs "$(dirname -- "$fishconf")" && (printf '%s\n' "$fish_line" > "$fishconf") 2>/dev/null; then
      say "escrito: $fishconf"
    else
      cannot_change "$fishconf" "$fish_line"
    fi
  fi
fi
if [ -n "$new_dirs" ]; then
  printf '%s' "$new_dirs" >> "$created_dirs"
fi
if [ "$failed" = 0 ]; then
  say "quelvo está instalado en $bin. Abre una terminal nueva para usar qcd y qv."
else
  say "quelvo está instalado en $bin, pero falta lo indicado arriba."
fi
exit "$failed"
