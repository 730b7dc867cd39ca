# fish completion for quelvo (qv and qcd wrap it).
# Generated from quelvo's option table (src/cli/options.cpp); do not edit.
# Regenerate: build/linux/tests/quelvo_completions write install
# quelvo takes -m semana and -m=semana, never -msemana nor -as for -a -s:
# to fish its short names are old-style options (-o), which behave so.
# The words of the term are no file names.
complete -c quelvo -f

# Whether a word before the one being completed (and before any --) is
# one of these names, alone or with "=value".
function __quelvo_given
    set -l words (commandline -opc)
    set -e words[1]
    for word in $words
        test "x$word" = x--; and return 1
        contains -- (string replace -r '=.*' '' -- $word) $argv; and return 0
    end
    return 1
end

complete -c quelvo -o n -l name -x -d 'Término o patrón a buscar'
complete -c quelvo -o p -l path -n 'not __quelvo_given -apps --apps' -x -a '(__fish_complete_directories (commandline -ct))' -d 'Carpeta raíz de la búsqueda'
complete -c quelvo -o m -l modified -n 'not __quelvo_given -apps --apps' -x -a 'hoy ayer semana mes año' -d 'Solo carpetas modificadas en el periodo'
complete -c quelvo -l projects -n 'not __quelvo_given -apps --apps' -d 'Busca carpetas de proyecto'
complete -c quelvo -l apps -n 'not __quelvo_given -p --p -path --path -m --m -modified --modified -projects --projects -s --s -size --size -a --a -all --all -exclude --exclude' -d 'Busca aplicaciones instaladas'
complete -c quelvo -o s -l size -n 'not __quelvo_given -apps --apps' -d 'Mide cada carpeta y ordena por tamaño'
complete -c quelvo -o a -l all -n 'not __quelvo_given -apps --apps' -d 'Incluye carpetas ocultas'
complete -c quelvo -l exclude -n 'not __quelvo_given -apps --apps' -x -d 'Carpetas que ni se muestran ni se recorren'
complete -c quelvo -l json -d 'Una línea JSON por resultado'
complete -c quelvo -l config -d 'Crea y abre el archivo de configuración'
complete -c quelvo -o o -l open -d 'Abre la primera coincidencia'
complete -c quelvo -o v -l version -d 'Muestra la versión'
complete -c quelvo -o h -l help -d 'Muestra la ayuda'
complete -c quelvo -l cd-file -r -F -d 'Escribe la carpeta elegida en este archivo'
complete -c quelvo -n 'contains -- (commandline -opc)[-1] --p -path' -x -a '(__fish_complete_directories (commandline -ct))'
complete -c quelvo -n 'contains -- (commandline -opc)[-1] --m -modified' -x -a 'hoy ayer semana mes año'
complete -c quelvo -n 'contains -- (commandline -opc)[-1] -cd-file' -F
