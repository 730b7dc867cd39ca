# fish completion for quelvo (qv and qcd wrap it).
# Generated from quelvo's option table (src/cli/options.cpp); do not edit.
# Regenerate: build/linux/tests/quelvo_completions write install
# The words of the term are no file names.
complete -c quelvo -f
complete -c quelvo -s n -l name -x -d 'Término o patrón a buscar'
complete -c quelvo -s p -l path -n 'not __fish_contains_opt apps' -x -a '(__fish_complete_directories (commandline -ct))' -d 'Carpeta raíz de la búsqueda'
complete -c quelvo -s m -l modified -n 'not __fish_contains_opt apps' -x -a 'hoy ayer semana mes año' -d 'Solo carpetas modificadas en el periodo'
complete -c quelvo -l projects -n 'not __fish_contains_opt apps' -d 'Busca carpetas de proyecto'
complete -c quelvo -l apps -n 'not __fish_contains_opt -s p path -s m modified projects -s s size -s a all exclude' -d 'Busca aplicaciones instaladas'
complete -c quelvo -s s -l size -n 'not __fish_contains_opt apps' -d 'Mide cada carpeta y ordena por tamaño'
complete -c quelvo -s a -l all -n 'not __fish_contains_opt apps' -d 'Incluye carpetas ocultas'
complete -c quelvo -l exclude -n 'not __fish_contains_opt apps' -x -d 'Carpetas que ni se muestran ni se recorren'
complete -c quelvo -l json -d 'Una línea JSON por resultado'
complete -c quelvo -l config -d 'Crea y abre el archivo de configuración'
complete -c quelvo -s o -l open -d 'Abre la primera coincidencia'
complete -c quelvo -s v -l version -d 'Muestra la versión'
complete -c quelvo -s h -l help -d 'Muestra la ayuda'
complete -c quelvo -l cd-file -r -F -d 'Escribe la carpeta elegida en este archivo'
