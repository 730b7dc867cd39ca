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

#region completion
# Tab completion for quelvo, qv and qcd.
# Generated from quelvo's option table (src/cli/options.cpp); do not edit.
# Regenerate: build/linux/tests/quelvo_completions write install
# PowerShell asks this block for the arguments of the program and of the
# two functions above; names compare with case, as the program does.
Register-ArgumentCompleter -Native -CommandName 'quelvo', 'quelvo.exe', 'qv', 'qv.exe', 'qcd' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)
    $options = @(
        @{ Names = @('-n', '--name'); Spellings = @('-n', '--n', '-name', '--name'); Arg = 'text'; Apps = $false; Refused = $false; Tip = "T$([char]0xE9)rmino o patr$([char]0xF3)n a buscar" }
        @{ Names = @('-p', '--path'); Spellings = @('-p', '--p', '-path', '--path'); Arg = 'folder'; Apps = $false; Refused = $true; Tip = "Carpeta ra$([char]0xED)z de la b$([char]0xFA)squeda" }
        @{ Names = @('-m', '--modified'); Spellings = @('-m', '--m', '-modified', '--modified'); Arg = 'period'; Apps = $false; Refused = $true; Tip = 'Solo carpetas modificadas en el periodo' }
        @{ Names = @('--projects'); Spellings = @('-projects', '--projects'); Arg = 'none'; Apps = $false; Refused = $true; Tip = 'Busca carpetas de proyecto' }
        @{ Names = @('--apps'); Spellings = @('-apps', '--apps'); Arg = 'none'; Apps = $true; Refused = $false; Tip = 'Busca aplicaciones instaladas' }
        @{ Names = @('-s', '--size'); Spellings = @('-s', '--s', '-size', '--size'); Arg = 'none'; Apps = $false; Refused = $true; Tip = "Mide cada carpeta y ordena por tama$([char]0xF1)o" }
        @{ Names = @('-a', '--all'); Spellings = @('-a', '--a', '-all', '--all'); Arg = 'none'; Apps = $false; Refused = $true; Tip = 'Incluye carpetas ocultas' }
        @{ Names = @('--exclude'); Spellings = @('-exclude', '--exclude'); Arg = 'text'; Apps = $false; Refused = $true; Tip = 'Carpetas que ni se muestran ni se recorren' }
        @{ Names = @('--json'); Spellings = @('-json', '--json'); Arg = 'none'; Apps = $false; Refused = $false; Tip = "Una l$([char]0xED)nea JSON por resultado" }
        @{ Names = @('--config'); Spellings = @('-config', '--config'); Arg = 'none'; Apps = $false; Refused = $false; Tip = "Crea y abre el archivo de configuraci$([char]0xF3)n" }
        @{ Names = @('-o', '--open'); Spellings = @('-o', '--o', '-open', '--open'); Arg = 'none'; Apps = $false; Refused = $false; Tip = 'Abre la primera coincidencia' }
        @{ Names = @('-v', '--version'); Spellings = @('-v', '--v', '-version', '--version'); Arg = 'none'; Apps = $false; Refused = $false; Tip = "Muestra la versi$([char]0xF3)n" }
        @{ Names = @('-h', '--help'); Spellings = @('-h', '--h', '-help', '--help'); Arg = 'none'; Apps = $false; Refused = $false; Tip = 'Muestra la ayuda' }
        @{ Names = @('--cd-file'); Spellings = @('-cd-file', '--cd-file'); Arg = 'file'; Apps = $false; Refused = $false; Tip = 'Escribe la carpeta elegida en este archivo' }
    )
    $periods = @('hoy', 'ayer', 'semana', 'mes', "a$([char]0xF1)o")
    # The words before the one being completed, without the command.
    $before = @($commandAst.CommandElements | Select-Object -Skip 1 |
        Where-Object { $_.Extent.EndOffset -lt $cursorPosition } | ForEach-Object { $_.Extent.Text })
    $prev = if ($before.Count -gt 0) { $before[-1] } else { '' }
    # A value after "=" in the word itself (--modified=semana): the periods,
    # each written after the option's name as typed.
    if ($wordToComplete -match '^(--?[^=]+)=(.*)$') {
        $name = $Matches[1]
        $value = $Matches[2]
        if ($options | Where-Object { $_.Arg -eq 'period' -and $_.Spellings -ccontains $name }) {
            $periods | Where-Object { $_ -like "$value*" } | ForEach-Object {
                [System.Management.Automation.CompletionResult]::new("$name=$_", $_, 'ParameterValue', $_)
            }
        }
        return
    }
    $taking = $options | Where-Object { $_.Arg -ne 'none' -and $_.Spellings -ccontains $prev } |
        Select-Object -First 1
    if ($taking) {
        switch ($taking.Arg) {
            'period' {
                $periods | Where-Object { $_ -like "$wordToComplete*" } | ForEach-Object {
                    [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)
                }
            }
            'folder' {
                [System.Management.Automation.CompletionCompleters]::CompleteFilename($wordToComplete) |
                    Where-Object { $_.ResultType -eq 'ProviderContainer' }
            }
            'file' { [System.Management.Automation.CompletionCompleters]::CompleteFilename($wordToComplete) }
        }
        return
    }
    if ($before -contains '--' -or ($wordToComplete -and -not $wordToComplete.StartsWith('-'))) { return }
    $apps = [bool]($options | Where-Object { $_.Apps -and ($_.Spellings | Where-Object { $before -ccontains $_ }) })
    $refused = [bool]($options | Where-Object { $_.Refused -and ($_.Spellings | Where-Object { $before -ccontains $_ }) })
    foreach ($o in $options) {
        if (($apps -and $o.Refused) -or ($refused -and $o.Apps)) { continue }
        foreach ($n in $o.Names) {
            if ($n.StartsWith($wordToComplete, [System.StringComparison]::Ordinal)) {
                [System.Management.Automation.CompletionResult]::new($n, $n, 'ParameterName', $o.Tip)
            }
        }
    }
}
#endregion completion
