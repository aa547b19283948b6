# shellcheck shell=bash
# Sourced by the CI scripts that install packages on this machine, so that two CI runs on one
# machine take turns there instead of failing on dpkg's or apt's lock:
#   apt_lock     waits, at most 30 minutes and saying so, until no other run installs
#   apt_unlock   lets the next run install
#   install_as_root
#                runs the lines on its standard input that start with sudo (a document's lines
#                that install), without sudo, as root and in turn: for a user who has no sudo
# The lock is a file of its own in /run/lock (the lock of flock(1), which goes with the process
# that holds it, however it ends). apt_options make apt wait too, for 10 minutes, where another
# program holds dpkg's own lock.
apt_lock_file=/run/lock/rpsls-ci-apt
apt_lock_minutes=30
# shellcheck disable=SC2034 # for the scripts that source this
apt_options=(-o DPkg::Lock::Timeout=600)

apt_lock() {
    mkdir -p "${apt_lock_file%/*}"
    exec {apt_lock_fd}>>"$apt_lock_file"
    if ! flock --nonblock "$apt_lock_fd"; then
        echo "another CI run on this machine is installing packages ($apt_lock_file);" \
             "waiting for it, at most $apt_lock_minutes minutes" >&2
        if ! flock --timeout $((apt_lock_minutes * 60)) "$apt_lock_fd"; then
            echo "gave up after $apt_lock_minutes minutes: $apt_lock_file is still held by" \
                 "another CI run" >&2
            return 1
        fi
        echo "the other run has installed; installing now" >&2
    fi
}

apt_unlock() {
    exec {apt_lock_fd}>&-
}

install_as_root() {
    apt_lock
    { grep '^sudo ' || true; } | sed 's/\bsudo //g' | bash -e -o pipefail >/dev/null
    apt_unlock
}
