#!/bin/bash
# scripts/install-packages against a fake dpkg, apt-get, sudo and id: what
# it asks apt-get to do, and what it says when a package cannot be had.
#
#   install_packages_test.sh PATH/TO/install-packages
set -u
script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# The fakes keep their state in $tmp/state: "installed" and "unavailable"
# hold package names, one a line; "log" gets each apt-get command line.
mkdir -p "$tmp/tools"
for tool in bash env grep cat; do ln -s "$(command -v $tool)" "$tmp/tools/$tool"; done
cat > "$tmp/tools/dpkg-query" <<'FAKE'
#!/bin/bash
pkg=${!#}
if grep -qxF -- "$pkg" "$STATE/installed"; then echo "install ok installed"; exit 0; fi
echo "dpkg-query: no packages found matching $pkg" >&2
exit 1
FAKE
cat > "$tmp/tools/apt-get" <<'FAKE'
#!/bin/bash
echo "${FAKE_SUDO:+sudo }apt-get $*" >> "$STATE/log"
[[ $1 == install ]] || exit 0
pkgs=()
for a in "${@:2}"; do
    [[ $a == -* ]] && continue
    if grep -qxF -- "$a" "$STATE/unavailable"; then echo "E: Unable to locate package $a" >&2; exit 100; fi
    pkgs+=("$a")
done
printf '%s\n' "${pkgs[@]}" >> "$STATE/installed"
FAKE
cat > "$tmp/tools/sudo" <<'FAKE'
#!/bin/bash
FAKE_SUDO=1 exec "$@"
FAKE
cat > "$tmp/tools/id" <<'FAKE'
#!/bin/bash
echo "$FAKE_UID"
FAKE
chmod +x "$tmp/tools/"*

# Runs install-packages with PKG... on a fresh state.
#   WITHOUT: fake tools taken out of PATH; UID: the fake user id.
run() {  # INSTALLED UNAVAILABLE WITHOUT UID PKG...
    export STATE=$tmp/state FAKE_UID=$4
    rm -rf "${tmp:?}/state" "${tmp:?}/bin"
    mkdir -p "$STATE"
    cp -a "$tmp/tools" "$tmp/bin"
    # The lists are split into one package a line.
    # shellcheck disable=SC2086
    printf '%s\n' $1 > "$STATE/installed"
    # shellcheck disable=SC2086
    printf '%s\n' $2 > "$STATE/unavailable"
    : > "$STATE/log"
    for t in $3; do rm "$tmp/bin/$t"; done
    shift 4
    out=$(PATH=$tmp/bin bash "$script" "$@" 2>&1)
    rc=$?
    log=$(cat "$STATE/log")
}

check() {  # NAME CONDITION...
    local name=$1
    shift
    if ! "$@"; then
        echo "FAIL $name: [$*]"
        echo "  exit $rc; apt-get calls:"; echo "    ${log//$'\n'/$'\n    '}"
        echo "  output:"; echo "    ${out//$'\n'/$'\n    '}"
        failures=$((failures + 1))
    fi
}
has() { grep -qF -- "$1" <<< "$2"; }
lacks() { ! has "$@"; }
is_installed() { grep -qxF -- "$1" "$STATE/installed"; }

run "cmake dosbox" "" "" 0 cmake dosbox
check "nothing missing: no apt-get" [ "$rc" -eq 0 -a -z "$log" ]

run "cmake" "" "" 0 cmake g++ dosbox
check "root: one update, then one install of the missing ones" \
    [ "$rc" -eq 0 -a "$log" = $'apt-get update\napt-get install -y --no-install-recommends g++ dosbox' ]

run "" "" "" 1000 dosbox
check "not root: apt-get through sudo" \
    [ "$rc" -eq 0 -a "$log" = $'sudo apt-get update\nsudo apt-get install -y --no-install-recommends dosbox' ]

run "" "" "sudo" 1000 dosbox
check "not root, no sudo: stops before apt-get" [ "$rc" -eq 1 -a -z "$log" ]
check "not root, no sudo: says why" has "cannot install dosbox: not root and no sudo" "$out"

run "" "" "apt-get" 0 cmake
check "no apt-get: fails naming the package" [ "$rc" -eq 1 ]
check "no apt-get: says why" has "cannot install cmake: no apt-get on this machine; cmake is needed for the build" "$out"

run "" "dosbox" "" 0 libpng-dev dosbox
check "one unavailable: fails" [ "$rc" -eq 1 ]
check "one unavailable: the other is still installed" is_installed libpng-dev
check "one unavailable: names it and what it is needed for" \
    has "cannot install dosbox: apt-get failed; dosbox is needed for the DOSBox tests" "$out"
check "one unavailable: names only it" lacks "cannot install libpng-dev" "$out"

if ((failures)); then echo "$failures failed"; exit 1; fi
echo "install-packages: all cases passed"
