# Sourced by tools/release --sign KEY: the one key that KEY names, and the release's signatures
# by exactly that key. KEY names a key as gpg's --local-user does (a fingerprint, a key id, an
# address or a name); where it ends in !, it names that very subkey.
#
# choose_signing_key, before the release's namespace, reads the public keyring alone, which
# starts no gpg-agent: of the keys that KEY names, the one that can sign (not expired, revoked or
# disabled, with a signing (sub)key whose secret part is in the keyring), and its newest signing
# subkey, or the subkey that KEY! names. Several such keys, or none, are refused. It sets
# signing_fingerprint (the (sub)key that signs), signing_keygrip, primary_fingerprint, signer (the
# key's first user id) and public_key.
#
# In the namespace, every signature is made in a keyring of the release's own, in its /tmp: the
# key's public part and the secret part of the (sub)key that signs, with a gpg-agent of the
# release's own, which asks for the passphrase at the start and keeps it for the whole release.
# So the user's keyring and agent are read and never written or asked (nothing in the namespace
# can leave a lock in the keyring), and everything of the release's gpg ends with it.
# shellcheck shell=bash
# shellcheck disable=SC2154 # the variables of tools/release, which sources this

gnupg_home=${GNUPGHOME:-$HOME/.gnupg}
published_key=$top/debian/upstream/signing-key.asc

choose_signing_key() {
    local listing keys primaries line
    if ! listing=$(gpg --batch --with-colons --with-keygrip --list-keys -- "${key%!}" 2>&1); then
        refuse "gpg finds no key $key in the keyring of $gnupg_home:"$'\n'"$listing"
    fi
    # A line for each key (its fingerprint, validity and first user id), and one for each of its
    # (sub)keys that can sign (the key's fingerprint, the (sub)key's creation and fingerprint).
    keys=$(awk -F: -v secrets="$gnupg_home/private-keys-v1.d" '
        function usable(validity) { return validity !~ /^[erdin]$/ }
        $1 == "pub" || $1 == "sub" { kind = $1; validity = $2; capabilities = $12; created = $6 }
        $1 == "pub" { key_validity = $2; name = "" }
        $1 == "fpr" { fingerprint = $10; if (kind == "pub") primary = $10 }
        $1 == "uid" && name == "" { name = $10; print "key", primary, key_validity, name }
        $1 == "grp" && usable(validity) && usable(key_validity) && capabilities ~ /s/ &&
            system("test -f \"" secrets "/" $10 ".key\"") == 0 {
            print "signer", primary, created, fingerprint, $10
        }' <<<"$listing")
    if [[ $key == *! ]]; then
        line=$(awk -v wanted="${key%!}" '$1 == "signer" && toupper($4) == toupper(wanted)' \
            <<<"$keys")
        if [[ -z $line ]]; then
            refuse "gpg cannot sign with the subkey $key: none of the keyring's signing" \
                "(sub)keys that is valid and has its secret part there has that fingerprint"
        fi
        read -r _ primary_fingerprint _ signing_fingerprint signing_keygrip <<<"$line"
    else
        primaries=$(awk '$1 == "signer" { print $2 }' <<<"$keys" | LC_ALL=C sort -u)
        if [[ -z $primaries ]]; then
            refuse "gpg cannot sign with the key $key:"$'\n'"$(awk '$1 == "key" {
                why = "has no valid signing key whose secret part is in the keyring"
                if ($3 == "e") why = "has expired"
                if ($3 == "r") why = "is revoked"
                if ($3 == "d") why = "is disabled"
                $1 = ""; $3 = ""; print " " $0 " " why }' <<<"$keys")"
        fi
        if [[ $primaries == *$'\n'* ]]; then
            refuse "$key names $(wc -l <<<"$primaries") keys that can sign; name one by its" \
                "fingerprint:"$'\n'"$(awk '$1 == "key" { $1 = ""; $3 = ""; print " " $0 }' \
                <<<"$keys")"
        fi
        primary_fingerprint=$primaries
        # gpg's choice: the newest of the key's signing (sub)keys.
        read -r _ signing_fingerprint signing_keygrip < <(awk -v key="$primary_fingerprint" \
            '$1 == "signer" && $2 == key { print $3, $4, $5 }' <<<"$keys" | sort -n | tail -n 1)
    fi
    public_key=$(gpg --batch --armor --export "$primary_fingerprint")
    signer=$(awk -v key="$primary_fingerprint" '$1 == "key" && $2 == key {
        $1 = ""; $2 = ""; $3 = ""; sub(/^ +/, ""); print; exit }' <<<"$keys")
}

# Says which key signs, and whether it is the key that the project publishes.
say_signing_key() {
    echo "tools/release: signs with $signing_fingerprint, of the key $primary_fingerprint" \
         "($signer)"
    if [[ ! -f $published_key ]]; then
        echo "tools/release: the project publishes no signing key yet" \
             "(debian/upstream/signing-key.asc), so a player cannot tell who signed the release"
    elif [[ $'\n'$(gpg --batch --with-colons --show-keys "$published_key" |
        awk -F: '$1 == "fpr" { print $10 }')$'\n' != *$'\n'"$primary_fingerprint"$'\n'* ]]; then
        echo "tools/release: $primary_fingerprint is not the key that the project publishes" \
             "(debian/upstream/signing-key.asc): players' checks will refuse this release"
    else
        echo "tools/release: it is the key that the project publishes" \
             "(debian/upstream/signing-key.asc)"
    fi
}

# In the namespace: the release's keyring and agent, and a line of nothing signed, for which the
# agent's pinentry asks for the passphrase now. Where /run/user holds the user's gpg sockets, the
# namespace has a folder of its own there.
unlock_signing_key() {
    local home=$work/gnupg sockets status
    sockets=/run/user/$(id -u)/gnupg
    as_user mkdir -m 700 "$home" "$home/private-keys-v1.d"
    as_user cp -- "$gnupg_home/private-keys-v1.d/$signing_keygrip.key" "$home/private-keys-v1.d/"
    if [[ -f $gnupg_home/gpg-agent.conf ]]; then
        as_user cp -- "$gnupg_home/gpg-agent.conf" "$home/"
    fi
    export GNUPGHOME=$home
    if [[ -d ${sockets%/gnupg} ]]; then
        as_user mkdir -p -m 700 -- "$sockets"
        as_root mount -t tmpfs -o "mode=700,uid=$(id -u),gid=$(id -g)" tmpfs "$sockets"
    fi
    as_user gpg-agent --daemon --default-cache-ttl 86400 --max-cache-ttl 86400 >/dev/null
    # shellcheck disable=SC2034 # tools/release's cleanup ends the agent
    agent_started=yes
    as_user gpg --batch --quiet --import <<<"$public_key"
    if ! status=$(echo | as_user gpg --batch --status-fd 1 --local-user "$signing_fingerprint!" \
        --detach-sign --output /dev/null 2>"$work/unlock.log"); then
        if [[ ! -t 0 ]]; then
            echo "(standard input is no terminal, where pinentry would ask for a passphrase)" \
                >>"$work/unlock.log"
        fi
        refuse "gpg cannot sign with the key $key:"$'\n'"$(cat "$work/unlock.log")"
    fi
    if [[ $(awk '$2 == "SIG_CREATED" { print $NF }' <<<"$status") != "$signing_fingerprint" ]]
    then
        refuse "gpg signed with another key than $signing_fingerprint:"$'\n'"$status"
    fi
    as_user gpg --batch --export "$primary_fingerprint" >"$work/signer.gpg"
}

# Debian's way: debsign signs each .changes with the .dsc and .buildinfo files that it names, and
# writes their new sums into it. The source release gets a detached signature of its own, which
# uscan verifies.
sign_upload() {
    local changes
    cd "$system$stage" || exit
    for changes in rpsls_"$version"_{source,amd64,arm64}.changes; do
        as_user debsign --no-conf -k"$signing_fingerprint!" --re-sign "$changes"
    done
    as_user gpg --batch --local-user "$signing_fingerprint!" --armor --detach-sign \
        --output "rpsls-$version.tar.gz.asc" "rpsls-$version.tar.gz"
}

# A detached, ASCII-armoured signature of SHA256SUMS, which lists every other file.
sign_sums() {
    cd "$system$stage" || exit
    as_user gpg --batch --local-user "$signing_fingerprint!" --armor --detach-sign \
        --output SHA256SUMS.asc SHA256SUMS
}

# Every signature, checked with the key's public part alone, as a player and a distribution
# check them: each must be by exactly the (sub)key that signed.
check_signatures() {
    local signed status
    cd "$system$stage" || exit
    as_user dscverify --no-conf --no-default-keyrings --keyring "$work/signer.gpg" \
        rpsls_"$version"_*.changes
    for signed in *.dsc *.buildinfo *.changes SHA256SUMS.asc "rpsls-$version.tar.gz.asc"; do
        if [[ $signed == *.asc ]]; then
            status=$(as_user gpgv --status-fd 1 --keyring "$work/signer.gpg" "$signed" \
                "${signed%.asc}")
        else
            status=$(as_user gpgv --status-fd 1 --keyring "$work/signer.gpg" "$signed")
        fi
        if [[ $(awk '$2 == "VALIDSIG" { print $3 }' <<<"$status") != "$signing_fingerprint" ]]
        then
            echo "$signed is not signed by $signing_fingerprint:"$'\n'"$status"
            exit 1
        fi
        echo "$signed: signed by $signing_fingerprint"
    done
}

say_signed() {
    echo "tools/release: signed by $signing_fingerprint, of the key $primary_fingerprint:" \
         "SHA256SUMS.asc, rpsls-$version.tar.gz.asc, and each .changes with the .dsc and" \
         ".buildinfo files that it names"
    say_signing_key | sed -n '2,$p'
}
