# bash completion for kilnmoor-cli: commands, options, effect ids (from
# "kilnmoor-cli list"), preset names (from "kilnmoor-cli presets"), slider
# heights, and WAV files.

_kilnmoor_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    # The commands and options of cli/Options.h, as --help spells them: those
    # that count before a command, those of a render and those of presets.
    local commands="render list presets help" anywhere="--help --version"
    local options="--effect --preset --p1 --p2 --p3 --mix --preset-file --out-dir -j --quiet -v --version --help"
    local preset_options="--preset-file --check --version --help"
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
        --preset)
            # Each preset's line, as one word: kilnmoor-cli takes a line too.
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$("${COMP_WORDS[0]}" presets 2>/dev/null | awk '/^  / { sub(/^  /, ""); sub(/  +.*/, ""); print "\"" $0 "\"" }')" -- "$cur"))
            return ;;
        --preset-file)
            COMPREPLY=($(compgen -f -- "$cur"))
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
    if [ "$command" = presets ]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$preset_options" -- "$cur"))
        else
            COMPREPLY=($(compgen -f -X '!*.@(wav|WAV)' -- "$cur") $(compgen -d -- "$cur"))
        fi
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
