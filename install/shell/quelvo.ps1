# quelvo for PowerShell (Windows PowerShell 5.1 and PowerShell 7): `qv` is the
# program under a short name; `qcd` searches interactively and changes into
# the chosen folder. Loaded from the user's profile by install.cmd.

# The program beside this file when installed, else the one on the PATH.
$script:QuelvoExe = Join-Path $PSScriptRoot 'quelvo.exe'
if (-not (Test-Path -LiteralPath $script:QuelvoExe)) { $script:QuelvoExe = 'quelvo.exe' }

function qv {
    # quelvo writes UTF-8 to pipes and files, and PowerShell decodes what a
    # program writes with [Console]::OutputEncoding (the OEM code page unless
    # changed): so UTF-8 for the call, and the user's setting back after it.
    # Without a console the setting cannot change, and nothing needs it.
    $saved = [Console]::OutputEncoding
    try { [Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false } catch { }
    try {
        & $script:QuelvoExe @args
    } finally {
        try { [Console]::OutputEncoding = $saved } catch { }
    }
}

function qcd {
    # The program writes the chosen folder as UTF-8 without a line break, and
    # nothing when nothing was chosen; finally also runs after Ctrl+C.
    $file = Join-Path ([System.IO.Path]::GetTempPath()) ('quelvo-cd-' + [guid]::NewGuid().ToString('N') + '.txt')
    try {
        & $script:QuelvoExe --cd-file $file @args
        $rc = $LASTEXITCODE
        if (Test-Path -LiteralPath $file) {
            $dir = [System.IO.File]::ReadAllText($file, (New-Object System.Text.UTF8Encoding $false))
            if ($dir) { Set-Location -LiteralPath $dir }
        }
    } finally {
        Remove-Item -LiteralPath $file -Force -ErrorAction SilentlyContinue
    }
    $global:LASTEXITCODE = $rc
}
