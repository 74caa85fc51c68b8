# bash completion for kilnmoor-cli: commands, options, effect ids (from
# "kilnmoor-cli list"), slider heights, and WAV files.

_kilnmoor_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    # The commands and options of cli/Options.h, as --help spells them: those
    # that count before a command, and those of a render.
    local commands="render list help" anywhere="--help --version"
    local options="--effect --p1 --p2 --p3 --mix --out-dir -j --quiet -v --version --help"
    local command= word name
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        for name in $commands; do
            [ "$word" = "$name" ] && command=$name
        done
        [ -n "$command" ] && break
    done

    # The value of an option, by either of its spellings.
    case $prev in
        --effect)
            COMPREPLY=($(compgen -W "$("${COMP_WORDS[0]}" list 2>/dev/null | awk '{ print $2 }')" -- "$cur"))
            return ;;
        --p1|--p2|--p3|--mix)
            COMPREPLY=($(compgen -W "0 25 50 75 100" -- "$cur"))
            return ;;
        -j|--jobs)
            COMPREPLY=($(compgen -W "$(seq 1 "$(nproc 2>/dev/null || echo 4)")" -- "$cur"))
            return ;;
        --out-dir)
            COMPREPLY=($(compgen -d -- "$cur"))
            return ;;
    esac

    if [ -z "$command" ]; then
        COMPREPLY=($(compgen -W "$commands $anywhere" -- "$cur"))
        return
    fi
    if [ "$command" = render ]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$options" -- "$cur"))
        else
            COMPREPLY=($(compgen -f -X '!*.@(wav|WAV)' -- "$cur") $(compgen -d -- "$cur"))
        fi
    fi
}
complete -o filenames -F _kilnmoor_cli kilnmoor-cli
