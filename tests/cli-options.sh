# shellcheck shell=bash
# shellcheck disable=SC2154 # $cli is the caller's
# What taven9-cli itself says about its commands and options, asked as a user would ask it: for the
# tests that hold the completion and the man pages against the program. Sourced; $cli is the
# program.

# The options that `--help` names as options (each entry's first words, not the prose), sorted.
help_options() {
    LC_ALL=C LANG=C LANGUAGE='' "$@" --help | grep -oE '^ *(-[a-z], )?--[a-z][a-z-]*' |
        grep -oE -- '--?[a-z][a-z-]*' | sort -u
}

# The commands, in the order the program lists them when none is given.
cli_commands() {
    LC_ALL=C LANG=C LANGUAGE='' "$cli" 2>&1 | sed -n 's/.*no command given: //p' |
        sed 's/ or /, /' | tr -d ',' | tr ' ' '\n' | sed '/^$/d'
}

# Operands that let COMMAND's options be read: a command that needs some is given these.
cli_operands() {
    case $1 in
    read) echo temps ;;
    set) echo interval 5 ;;
    restore) echo backup.json ;;
    esac
}

# Whether COMMAND takes OPTION: the program refuses an option that is another command's at once,
# naming it; a bad --timeout behind it ends the run before anything is opened either way.
cli_takes() {
    local command=$1 option=$2 out
    # shellcheck disable=SC2046
    out=$(LC_ALL=C LANG=C LANGUAGE='' timeout 20 "$cli" "$command" $(cli_operands "$command") \
        "$option" --timeout 0 2>&1)
    [[ $out != *"$option is only for"* ]]
}

# Which command takes which option, one "COMMAND OPTION" a line; an option that every command
# takes is "* OPTION". The options that only say something (--help, --version) are left out.
cli_option_table() {
    local option command takers all
    all=$(cli_commands | wc -l)
    for option in $(help_options "$cli"); do
        case $option in -h | --help | -v | --version) continue ;; esac
        takers=()
        for command in $(cli_commands); do
            cli_takes "$command" "$option" && takers+=("$command")
        done
        if [ "${#takers[@]}" = "$all" ]; then
            echo "* $option"
        else
            for command in "${takers[@]}"; do echo "$command $option"; done
        fi
    done
}
