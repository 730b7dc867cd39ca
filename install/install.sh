#!/bin/sh
# Installs quelvo for the current user, or removes it again:
#
#   sh install.sh [--prefix DIR] [--uninstall]
#
# The program goes to DIR/bin (default ~/.local), the shell functions `qcd` and
# `qv` to DIR/share/quelvo, and one marked line that loads them to ~/.bashrc,
# ~/.zshrc and fish's conf.d, for the shells this machine has. Running it again
# changes nothing; --uninstall removes exactly what it added.
set -eu

here=$(cd -P -- "$(dirname -- "$0")" && pwd)
prefix="$HOME/.local"
mode=install
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) [ $# -ge 2 ] || { echo "error: falta la carpeta de --prefix" >&2; exit 2; }
              prefix=$2; shift 2 ;;
    --prefix=*) prefix=${1#--prefix=}; shift ;;
    --uninstall) mode=uninstall; shift ;;
    -h|--help)
      echo "uso: sh install.sh [--prefix CARPETA] [--uninstall]"
      echo "Instala quelvo con qcd y qv para el usuario actual (CARPETA por omisión: ~/.local)"
      echo "y lo quita con --uninstall."
      exit 0 ;;
    *) echo "error: opción desconocida: $1" >&2
       echo "uso: sh install.sh [--prefix CARPETA] [--uninstall]" >&2; exit 2 ;;
  esac
done
case $prefix in
  /*) ;;
  '') echo "error: --prefix vacío" >&2; exit 2 ;;
  *) prefix="$(pwd)/$prefix" ;;
esac

bin="$prefix/bin"
share="$prefix/share/quelvo"
mark="# quelvo: qcd y qv"
created="$share/rc-creados"   # start files this installer created, one a line

# The line that loads the functions, quoted for sh and for fish.
sh_quote() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
fish_quote() { printf "'%s'" "$(printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e "s/'/\\\\'/g")"; }
sh_line="if [ -f $(sh_quote "$share/quelvo.sh") ]; then . $(sh_quote "$share/quelvo.sh"); fi  $mark"
fish_line="test -f $(fish_quote "$share/quelvo.fish"); and source $(fish_quote "$share/quelvo.fish")  $mark"

bashrc="$HOME/.bashrc"
zshrc="${ZDOTDIR:-$HOME}/.zshrc"
fishconf="${XDG_CONFIG_HOME:-$HOME/.config}/fish/conf.d/quelvo.fish"

say() { printf '%s\n' "$*"; }

# Copies a file unless the target already holds the same bytes.
put() { # SOURCE TARGET MODE
  if [ -f "$2" ] && cmp -s -- "$1" "$2"; then
    return 0
  fi
  mkdir -p -- "$(dirname -- "$2")"
  cp -- "$1" "$2.tmp$$"
  chmod "$3" "$2.tmp$$"
  mv -f -- "$2.tmp$$" "$2"
  say "instalado: $2"
}

ends_without_newline() { [ -s "$1" ] && [ -n "$(tail -c 1 -- "$1")" ]; }

# Rewrites a file in place (keeping its owner, mode and any symbolic link)
# from the standard input.
rewrite() {
  t=$(mktemp "${TMPDIR:-/tmp}/quelvo-rc.XXXXXXXX")
  cat > "$t"
  cat -- "$t" > "$1"
  rm -f -- "$t"
}

# Adds LINE to FILE once; a marked line of an older installation is replaced.
add_line() { # FILE LINE
  if [ -f "$1" ] && grep -qxF -- "$2" "$1"; then
    return 0
  fi
  if [ -f "$1" ] && grep -qF -- "$mark" "$1"; then
    remove_line "$1" quiet
  fi
  if [ ! -e "$1" ]; then
    mkdir -p -- "$(dirname -- "$1")" "$share"
    : > "$1"
    printf '%s\n' "$1" >> "$created"
  fi
  # A file without a final line break gets the line after one of its own, so
  # that removing the line gives back the same bytes.
  if ends_without_newline "$1"; then
    printf '\n%s' "$2" >> "$1"
  else
    printf '%s\n' "$2" >> "$1"
  fi
  say "añadido a $1: $2"
}

remove_line() { # FILE [quiet]
  [ -f "$1" ] && grep -qF -- "$mark" "$1" || return 0
  if ends_without_newline "$1" && tail -n 1 -- "$1" | grep -qF -- "$mark"; then
    # The line was added after a line break of its own: take both away.
    last=$(tail -n 1 -- "$1"; printf x)
    n=$(( $(printf '%s' "${last%x}" | wc -c) + 1 ))
    head -c "-$n" -- "$1" | rewrite "$1"
  fi
  if grep -qF -- "$mark" "$1"; then
    { grep -vF -- "$mark" "$1" || true; } | rewrite "$1"
  fi
  [ "${2-}" = quiet ] || say "quitado de $1"
}

# A start file this installer created goes away when it is empty again.
remove_created() { # FILE
  [ -f "$created" ] && grep -qxF -- "$1" "$created" || return 0
  if [ -f "$1" ] && [ ! -s "$1" ]; then
    rm -f -- "$1"
  fi
}

has() { command -v "$1" >/dev/null 2>&1; }

if [ "$mode" = uninstall ]; then
  for f in "$bashrc" "$zshrc"; do
    remove_line "$f"
    remove_created "$f"
  done
  if [ -f "$fishconf" ]; then
    rm -f -- "$fishconf"
    say "borrado: $fishconf"
    # conf.d and the folders above it go when this left them empty.
    d=$(dirname -- "$fishconf")
    rmdir -- "$d" "$(dirname -- "$d")" "$(dirname -- "$(dirname -- "$d")")" 2>/dev/null || true
  fi
  for f in "$bin/quelvo" "$share/quelvo.sh" "$share/quelvo.fish"; do
    if [ -f "$f" ]; then rm -f -- "$f"; say "borrado: $f"; fi
  done
  rm -f -- "$created"
  # Folders this left empty go too; anything else in them stays.
  for d in "$share" "$bin" "$prefix/share" "$prefix"; do
    rmdir -- "$d" 2>/dev/null || true
  done
  say "quelvo desinstalado."
  exit 0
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
for f in quelvo.sh quelvo.fish; do
  [ -f "$here/shell/$f" ] || { echo "error: falta $here/shell/$f" >&2; exit 2; }
done

put "$program" "$bin/quelvo" 755
put "$here/shell/quelvo.sh" "$share/quelvo.sh" 644
put "$here/shell/quelvo.fish" "$share/quelvo.fish" 644

has bash && add_line "$bashrc" "$sh_line"
has zsh && add_line "$zshrc" "$sh_line"
if has fish; then
  if [ ! -f "$fishconf" ] || [ "$(cat -- "$fishconf")" != "$fish_line" ]; then
    mkdir -p -- "$(dirname -- "$fishconf")"
    printf '%s\n' "$fish_line" > "$fishconf"
    say "escrito: $fishconf"
  fi
fi
say "quelvo está instalado en $bin. Abre una terminal nueva para usar qcd y qv."
