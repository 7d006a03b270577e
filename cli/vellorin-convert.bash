# bash completion for vellorin-convert: options, workbooks by the formats it reads,
# worksheet names and numbers of the workbook already on the line, folders after -o --all.

# The workbook named on the line so far (the first word that is neither an option nor an
# option's value), without the shell's quoting; empty when there is none yet.
_vellorin_convert_workbook() {
    local i word skip=
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $skip ]]; then
            skip=
        elif [[ $word == @(--sheet|--name|-o|--output|--max-input-size|--target) ]]; then
            skip=1
        elif [[ $word != -?* ]]; then
            word=${word//\\/}
            word=${word#[\"\']}
            word=${word%[\"\']}
            [[ $word == "~/"* ]] && word=$HOME/${word#"~/"}
            printf '%s' "$word"
            return
        fi
    done
}

# The program being completed: the one typed when it was named by its path.
_vellorin_convert_program() {
    local program=${COMP_WORDS[0]}
    if [[ $program == */* && -x $program ]]; then
        printf '%s' "$program"
    else
        printf '%s' vellorin-convert
    fi
}

# One worksheet per line, "NUMBER<tab>NAME", of the workbook on the line.
_vellorin_convert_sheets() {
    local workbook
    workbook=$(_vellorin_convert_workbook)
    [[ -n $workbook && $workbook != - && -r $workbook ]] || return
    "$(_vellorin_convert_program)" "$workbook" --list --quiet 2>/dev/null
}

_vellorin_convert() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    local line number name typed
    case $prev in
    --name)
        typed=${cur#[\"\']}
        while IFS=$'\t' read -r number name; do
            [[ $name == "$typed"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
        done < <(_vellorin_convert_sheets)
        return
        ;;
    --sheet)
        while IFS=$'\t' read -r number name; do
            [[ $number == "$cur"* ]] && COMPREPLY+=("$number")
        done < <(_vellorin_convert_sheets)
        return
        ;;
    --max-input-size)
        return
        ;;
    --target)
        mapfile -t COMPREPLY < <(compgen -W 'basic python c' -- "$cur")
        return
        ;;
    -o | --output)
        compopt -o filenames 2>/dev/null
        if [[ " ${COMP_WORDS[*]} " == *" --all "* ]]; then
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        fi
        return
        ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--sheet --name --list --report --all --json --xml --target
            -o --output -q --quiet --max-input-size --version -h --help' -- "$cur")
        return
    fi
    # Workbooks by the formats read, whatever the case of their extension, and folders.
    compopt -o filenames 2>/dev/null
    local file
    while IFS= read -r file; do
        if [[ -d $file || ${file,,} == *.@(xml|xls|xlsx|xlsm|xltx|xltm|xlsb) ]]; then
            COMPREPLY+=("$file")
        fi
    done < <(compgen -f -- "$cur")
}

complete -F _vellorin_convert vellorin-convert
