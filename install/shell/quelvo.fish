# quelvo for fish: `qv` is the program under a short name; `qcd` searches
# interactively and changes into the chosen folder. Sourced from fish's
# conf.d by the installer.

# The installed program lives in PREFIX/bin beside this file's PREFIX/share/quelvo.
# (No `path`: fish before 3.5 has none; this file keeps to what fish 3.1 has.)
set -l qlv_bin (string replace -r '/[^/]*/[^/]*/[^/]*$' /bin -- (status filename))
if test -x $qlv_bin/quelvo; and not contains -- $qlv_bin $PATH
    set -gx PATH $qlv_bin $PATH
end

# Tab completion, also where fish would not look (a --prefix of the user's
# choice): PREFIX/share/fish/vendor_completions.d, after fish's own folders.
set -l qlv_comp (string replace -r '/[^/]*/[^/]*$' /fish/vendor_completions.d -- (status filename))
if test -f $qlv_comp/quelvo.fish; and not contains -- $qlv_comp $fish_complete_path
    set -g fish_complete_path $fish_complete_path $qlv_comp
end

# Both complete like quelvo.
function qv --wraps quelvo --description 'quelvo'
    command quelvo $argv
end

function qcd --wraps quelvo --description 'Busca una carpeta con quelvo y entra en ella'
    set -l tmp /tmp
    set -q TMPDIR[1]; and test -n "$TMPDIR"; and set tmp $TMPDIR
    set -l file (mktemp $tmp/quelvo-cd.XXXXXXXX); or return 2
    # fish abandons a function whose program dies of Ctrl+C; a plain sh that
    # catches the signal turns that into exit status 130, so the file still
    # goes away below.
    sh -c 'trap : INT; "$@"' sh quelvo --cd-file $file $argv
    set -l rc $status
    # The path's bytes alone: no splitting, no trimming of line breaks.
    set -l dir (cat -- $file 2>/dev/null | string collect --no-trim-newlines)
    rm -f -- $file
    if test -n "$dir"
        cd $dir; or return
    end
    return $rc
end
