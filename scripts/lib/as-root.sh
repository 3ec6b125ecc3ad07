# Sourced by the scripts that change the machine: commands run as root,
# directly for root and through sudo for a user.
#   as_root COMMAND...    runs COMMAND as root
#   apt_get ARGUMENT...   apt-get as root, without questions, waiting for
#                         another install that holds dpkg's lock rather than
#                         failing
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

apt_get() {
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@"
}
