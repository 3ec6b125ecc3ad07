# shellcheck shell=bash
# Sourced by ./test.sh, ./package.sh, .ci/run and the commands they call: the
# table of targets, targets.txt, its one reader. The first call of a process
# reads the whole table (again only if its file or text changes) and every
# call stops at its first fault, with the line and what is wrong, status 65: a field it does not know, one written twice, one a row must have and
# lacks, a value it cannot take, two rows of one name, or other than one row
# without a build (the machine's).
#   target_names             prints the targets, one a line, in the table's order
#   target_machine           prints the target whose programs the test build
#                            makes: the row without a build, this machine's
#   target_row NAME          sets, from its row, target_system,
#                            target_architecture, target_programs (its
#                            folder, absolute), target_build,
#                            target_program_suffix, target_line_ending,
#                            target_interposer (absolute), target_launcher,
#                            target_patience, target_runtimes (an array: the
#                            row's runtimes this machine has, the release's
#                            own first), target_suite, target_package and
#                            target_release_test (commands: a path in the
#                            project made absolute); a field the row leaves
#                            out is empty (target_patience 1); status 64 and a
#                            message for a target the table lacks
#   target_runtime NAME [RUNTIME]
#                            prints the runtime the tests of NAME's programs
#                            run on: RUNTIME (compat made this machine's
#                            sdl12-compat), by default the first; status 64
#                            and one line naming those it has if the machine
#                            has no such runtime for them
#   target_env NAME RUNTIME  fills the array target_env with the environment
#                            that runs the tests on NAME's programs on RUNTIME
#                            (the DEMO_ settings of tests/support/target.h)
#   target_each_runtime NAME COMMAND...
#                            runs COMMAND in that environment on each of the
#                            row's runtimes this machine has, saying which;
#                            stops at the first that fails, with its status
#   target_labels_excluded NAME [LABEL...]
#                            prints the CTest label regex of the tests that
#                            do not run for NAME's programs: in_process (a
#                            module built here, run in-process) unless the
#                            test build makes NAME's programs, only_OTHER
#                            for every other row, and each LABEL given
# A test may point targets_table at a table of its own after sourcing this.
targets_project=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
targets_table=$targets_project/targets.txt
. "$targets_project/scripts/lib/sdl-runtime.sh"
. "$targets_project/scripts/lib/build.sh"

# targets_parse TABLE-NAME: checks the whole table on standard input, then
# prints "machine<TAB>NAME", then "row<TAB>NAME" for each row in its order,
# each followed by its fields ("field<TAB>NAME<TAB>field<TAB>value"); at a
# fault, "fault<TAB>message" alone, status 65.
targets_parse() {
    awk -v table="$1" '
        function fault(line, text) {
            printf "fault\t%s:%d: %s\n", table, line, text
            failed = 1
            exit 65
        }
        function known(f) {
            return f ~ /^(target|system|architecture|programs|build|program-suffix|line-ending|interposer|launcher|patience|runtimes|suite|package|release-test)$/
        }
        # Checks the stanza that ends here, started at line "at".
        function close_stanza(   f, i, required, n) {
            if (!open)
                return
            open = 0
            if (!("target" in field))
                fault(at, "this row has no \"target\": every row is named")
            t = field["target"]
            if (t !~ /^[a-z0-9_-]+$/)
                fault(line_of["target"], "the target \"" t "\" is not a name of a-z, 0-9, - and _")
            if (t in seen)
                fault(line_of["target"], "a second row named \"" t "\" (the first at line " seen[t] ")")
            seen[t] = line_of["target"]
            n = split("system runtimes suite package release-test", required, " ")
            for (i = 1; i <= n; i++)
                if (!(required[i] in field))
                    fault(at, "the row \"" t "\" has no \"" required[i] "\"")
            if (field["system"] !~ /^(linux|windows|web)$/)
                fault(line_of["system"], "system \"" field["system"] "\": linux, windows or web")
            if (field["suite"] !~ /^(ctest|node)$/)
                fault(line_of["suite"], "suite \"" field["suite"] "\": ctest or node")
            if (field["suite"] == "ctest" && !("line-ending" in field))
                fault(at, "the row \"" t "\" has no \"line-ending\", which its ctest suite needs")
            if (("line-ending" in field) && field["line-ending"] !~ /^(lf|crlf)$/)
                fault(line_of["line-ending"], "line-ending \"" field["line-ending"] "\": lf or crlf")
            if (("patience" in field) && field["patience"] !~ /^[1-9][0-9]*$/)
                fault(line_of["patience"], "patience \"" field["patience"] "\": a whole number of 1 or more")
            if (("build" in field) != ("programs" in field))
                fault(at, "the row \"" t "\" has a \"build\" or a \"programs\" folder without the other")
            if (!("build" in field)) {
                if (machine != "")
                    fault(at, "the rows \"" machine "\" and \"" t "\" both have no build: only one row'"'"'s programs are the test build'"'"'s")
                machine = t
            }
            order[++rows] = t
            picked[t] = ""
            for (f in field)
                picked[t] = picked[t] "field\t" t "\t" f "\t" field[f] "\n"
            split("", field)
            split("", line_of)
        }
        /^#/ { next }
        /^[[:space:]]*$/ { close_stanza(); next }
        {
            if (!match($0, /^[a-z][a-z-]*:[[:space:]]*/))
                fault(NR, "not a \"field: value\" line: " $0)
            f = substr($0, 1, RLENGTH)
            sub(/:[[:space:]]*$/, "", f)
            value = substr($0, RLENGTH + 1)
            sub(/[[:space:]]+$/, "", value)
            if (!known(f))
                fault(NR, "no field \"" f "\" is known (the fields are in the comment atop the table)")
            if (value == "")
                fault(NR, "\"" f "\" has no value: a field left out is none")
            if (!open) {
                open = 1
                at = NR
            }
            if (f in field)
                fault(NR, "\"" f "\" a second time in one row (first at line " line_of[f] ")")
            field[f] = value
            line_of[f] = NR
        }
        END {
            if (failed)
                exit 65
            close_stanza()
            if (failed)
                exit 65
            if (machine == "")
                fault(NR, "no row without a build: one row'"'"'s programs are the test build'"'"'s")
            print "machine\t" machine
            for (i = 1; i <= rows; i++)
                printf "row\t%s\n%s", order[i], picked[order[i]]
        }'
}

# The table as last read, and what was read from it: it is read again only
# when targets_table names another file or its text has changed (a test's
# tables), so a process reads it once.
targets_read_path='' targets_read_text='' targets_read_fault=''
targets_read_machine='' targets_read_order=()
declare -A targets_read_fields=()

# targets_read: reads the table, if it is not what was read last; status 65
# and its fault, with its line, if it has one.
targets_read() {
    local text='' kind name field value parsed status=0
    IFS= read -r -d '' text <"$targets_table" || [ -n "$text" ] || [ -r "$targets_table" ] || return 66
    if [ -z "$targets_read_path" ] || [ "$targets_table" != "$targets_read_path" ] || [ "$text" != "$targets_read_text" ]; then
        # shellcheck disable=SC2094 # the table is only read: its name, then its text
        parsed=$(targets_parse "$(basename "$targets_table")" <"$targets_table") || status=$?
        targets_read_path=$targets_table targets_read_text=$text targets_read_fault=''
        targets_read_machine='' targets_read_order=()
        targets_read_fields=()
        while IFS=$'\t' read -r kind name field value; do
            case "$kind" in
                fault) targets_read_fault="$name${field:+$'\t'$field}${value:+$'\t'$value}" ;;
                machine) targets_read_machine=$name ;;
                row) targets_read_order+=("$name") targets_read_fields[$name]= ;;
                field) targets_read_fields[$name]+=$field$'\t'$value$'\n' ;;
            esac
        done <<<"$parsed"
        [ "$status" -eq 0 ] || [ -n "$targets_read_fault" ] || targets_read_fault="$targets_table: awk failed ($status)"
    fi
    if [ -n "$targets_read_fault" ]; then
        echo "$targets_read_fault" >&2
        return 65
    fi
}

target_names() {
    targets_read || return
    printf '%s\n' "${targets_read_order[@]}"
}

target_machine() {
    targets_read || return
    echo "$targets_read_machine"
}

# A command of the table: a path in the project made absolute.
target_command() {
    case "$1" in
        */*) echo "$targets_project/$1" ;;
        *) echo "$1" ;;
    esac
}

# shellcheck disable=SC2034 # the row's fields, for the scripts that source this
target_row() {
    local field value
    targets_read || return
    if [ -z "$1" ] || [ -z "${targets_read_fields[$1]+set}" ]; then
        echo "no target \"$1\": the targets are ${targets_read_order[*]}" >&2
        return 64
    fi
    target_system='' target_architecture='' target_programs='' target_build='' target_program_suffix=''
    target_line_ending='' target_interposer='' target_launcher='' target_patience=1 target_suite=''
    target_package='' target_release_test=
    local listed=()
    while IFS=$'\t' read -r field value; do
        case "$field" in
            system) target_system=$value ;;
            architecture) target_architecture=$value ;;
            programs) target_programs=$(build_dir "$value") ;;
            build) target_build=$(target_command "$value") ;;
            program-suffix) target_program_suffix=$value ;;
            line-ending) target_line_ending=$value ;;
            interposer) target_interposer=$value ;;
            launcher) target_launcher=$(target_command "$value") ;;
            patience) target_patience=$value ;;
            runtimes) read -r -a listed <<<"$value" ;;
            suite) target_suite=$value ;;
            package) target_package=$(target_command "$value") ;;
            release-test) target_release_test=$(target_command "$value") ;;
        esac
    done <<<"${targets_read_fields[$1]}"
    # The row without a build is the test build's.
    [ -n "$target_build" ] || target_programs=$test_build_folder
    [ -z "$target_interposer" ] || target_interposer=$target_programs/$target_interposer
    target_runtimes=("${listed[@]}")
    # A Linux row's programs run on this machine's SDL 1.2, rather than on
    # one their release ships (Windows) or the browser's.
    target_machine_sdl=
    [ "$target_system" != linux ] || target_machine_sdl=1
    if [ -n "$target_machine_sdl" ]; then
        sdl_runtime_read_all
        # In the order of this machine's runtimes: its release's own first.
        mapfile -t target_runtimes < <(grep -Fx -f <(printf '%s\n' "${listed[@]}") <<<"$(sdl_runtimes)")
    fi
}

target_runtime() {
    target_row "$1" || return
    local asked=${2:-} name
    if [ -z "$asked" ]; then
        if [ ${#target_runtimes[@]} -eq 0 ]; then
            echo "the $1 programs run on none of this machine's SDL 1.2 runtimes ($(sdl_runtimes | paste -sd' '))" >&2
            return 64
        fi
        echo "${target_runtimes[0]}"
        return
    fi
    name=$asked
    if [ -n "$target_machine_sdl" ]; then
        name=$(sdl_runtime_name "$asked") || return
    fi
    if ! printf '%s\n' "${target_runtimes[@]}" | grep -qx -- "$name"; then
        echo "SDL_RUNTIME=$asked: the $1 programs run here on ${target_runtimes[*]}" >&2
        return 64
    fi
    echo "$name"
}

target_env() {
    target_row "$1" || return
    if [ -n "$target_machine_sdl" ]; then
        sdl_runtime_env "$2" || return
    else
        runtime_env=(SDL_RUNTIME="$2")
    fi
    target_env=(DEMO_TARGET="$1" DEMO_SYSTEM="$target_system" DEMO_PROGRAMS_DIR="$target_programs"
                DEMO_PROGRAM_SUFFIX="$target_program_suffix" DEMO_LINE_ENDING="$target_line_ending"
                DEMO_INTERPOSER="$target_interposer" DEMO_LAUNCHER="$target_launcher"
                DEMO_PATIENCE="$target_patience" "${runtime_env[@]}")
}

target_each_runtime() {
    local name=$1 runtime runtimes
    shift
    target_row "$name" || return
    runtimes=("${target_runtimes[@]}")
    for runtime in "${runtimes[@]}"; do
        target_env "$name" "$runtime" || return
        echo "The $name programs on the $runtime SDL 1.2 runtime"
        env "${target_env[@]}" "$@" || return
    done
}

target_labels_excluded() {
    target_row "$1" || return
    local excluded=("${@:2}") other names
    [ -z "$target_build" ] || excluded+=(in_process)
    names=$(target_names) || return
    for other in $names; do
        [ "$other" = "$1" ] || excluded+=("only_$other")
    done
    echo "^($(IFS='|'; echo "${excluded[*]}"))\$"
}
