#!/usr/bin/env bash
# Installs everything the builds and tests need on Debian 12 (run as root).
# usage: setup.sh [LUA_SOURCE_DIR]
# With a folder, also unpacks Debian's Lua 5.1 source package there (skipped
# when present): the Windows build compiles lua51.dll and lua.exe from it.
set -euo pipefail
lua_source=${1:-}

packages=(
    cmake ninja-build g++ pkg-config
    liblua5.1-0-dev lua5.1 luajit libluajit-5.1-dev
    libgtest-dev googletest
    libfreetype-dev libfontconfig-dev libharfbuzz-dev libfribidi-dev fonts-ipafont-gothic fonts-ipafont-mincho
    fonts-dejavu-core fonts-noto-cjk fonts-noto-color-emoji fonts-liberation
    g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386
    g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64
    python3 python3-pefile python3-markdown dpkg-dev
    gcc-multilib g++-multilib libfreetype-dev:i386 libfontconfig-dev:i386 libharfbuzz-dev:i386 libfribidi-dev:i386 liblua5.1-0-dev:i386
    clang libclang-rt-14-dev valgrind
    libpng-dev luarocks make
)

update=0
# wine32 and the 32-bit native build's libraries are i386 packages.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    update=1
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
elif ((update)); then
    apt-get update
fi

has_lua_source() {
    apt-cache showsrc lua5.1 2>/dev/null | grep -q '^Package: lua5.1$'
}

# deb-src entries for the archives this machine already installs from: a copy
# of every enabled deb stanza (deb822) or deb line (classic) as deb-src.
enable_deb_src() {
    local lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
    local stanzas=(/etc/apt/sources.list.d/*.sources)
    local own=/etc/apt/sources.list.d/glyphkiln-deb-src
    local f existing=()
    for f in "${stanzas[@]}"; do
        [[ -f $f && $f != "$own.sources" ]] && existing+=("$f")
    done
    if ((${#existing[@]})); then
        awk '
            function flush() {
                if (is_deb && enabled) print "Types: deb-src" body "\n"
                body = ""; is_deb = 0; enabled = 1; field = ""
            }
            FNR == 1 { flush() }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]/ { if (field != "types") body = body "\n" $0; next }
            {
                field = tolower(substr($0, 1, index($0, ":") - 1))
                value = tolower(substr($0, index($0, ":") + 1))
                if (field == "types") { is_deb = value ~ /(^|[ \t])deb([ \t]|$)/; next }
                if (field == "enabled" && value ~ /^[ \t]*no[ \t]*$/) enabled = 0
                body = body "\n" $0
            }
            END { flush() }
        ' "${existing[@]}" >"$own.sources"
    fi
    existing=()
    for f in "${lists[@]}"; do
        [[ -f $f && $f != "$own.list" ]] && existing+=("$f")
    done
    if ((${#existing[@]})); then
        sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "${existing[@]}" >"$own.list"
    fi
    apt-get update
}

if [[ -n $lua_source && ! -f $lua_source/src/lua.h ]]; then
    has_lua_source || enable_deb_src
    download="$lua_source.download"
    rm -rf "$download"
    mkdir -p "$download"
    (cd "$download" && apt-get source lua5.1)
    mv "$download"/lua5.1-*/ "$lua_source"
    rm -rf "$download"
fi
