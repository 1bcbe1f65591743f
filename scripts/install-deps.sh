#!/usr/bin/env bash
# Installs every Debian package the tree needs. Safe to run again: only what is
# missing is installed. Needs root (or sudo) on Debian 12.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config python3 git
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libpcre2-dev nlohmann-json3-dev libfmt-dev libcli11-dev
  libzip-dev libpugixml-dev libsqlite3-dev libcurl4-openssl-dev libcpp-httplib-dev libasio-dev
  libboost-dev libthrift-dev thrift-compiler
  libprotobuf-dev libprotoc-dev protobuf-compiler
  libluajit-5.1-dev luajit lua-cjson-dev lua-socket-dev lua-lpeg-dev lua-socket
  libstb-dev fonts-dejavu-core
  libsdl2-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  libvorbis-dev
  zip unzip curl
)

# `install-deps.sh fuzz` adds the compiler the fuzz targets need, `format` the formatter.
if [ "${1:-}" = "fuzz" ]; then
  PACKAGES+=(clang libclang-rt-dev)
fi
if [ "${1:-}" = "format" ]; then
  PACKAGES=(clang-format)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
