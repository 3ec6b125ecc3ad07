# shellcheck shell=bash
# Sourced by the scripts that change the machine: commands run as root,
# directly for root and through sudo for a user.
#   can_be_root           succeeds where as_root can run a command now: for
#                         root, or a user whom sudo lets in without a password
#                         or with one typed on the terminal (sudo asks on the
#                         console); otherwise sets root_problem to why not
#   as_root COMMAND...    runs COMMAND as root
#   apt_get ARGUMENT...   apt-get as root, without questions, its messages
#                         untranslated (scripts/install-deps.sh reads them),
#                         waiting for another install that holds dpkg's lock
#                         rather than failing
# shellcheck disable=SC2034 # root_problem, for the scripts that source this
can_be_root() {
    root_problem=
    [ "$(id -u)" -ne 0 ] || return 0
    if ! command -v sudo >/dev/null; then
        root_problem="sudo is not installed"
    elif sudo -n true 2>/dev/null; then
        return 0
    elif { : </dev/tty; } 2>/dev/null; then
        # sudo asks for the password on the terminal, or says itself why
        # this user may not use it.
        sudo -v && return 0
        root_problem="sudo did not let $(id -un) in"
    else
        root_problem="sudo lets $(id -un) in only with a password, if at all, and there is no terminal to type one on"
    fi
    return 1
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

apt_get() {
    as_root env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 apt-get -o DPkg::Lock::Timeout=900 "$@"
}
