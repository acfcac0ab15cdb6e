#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Tavolex needs.
# Safe to run again: apt only adds what is missing.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git python3
  # Qt 6 widgets, SQL with SQLite, XML, network, multimedia, SVG, translation tools
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-multimedia-dev qt6-svg-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev
  # Boost, protobuf, websocketpp, OpenSSL, zlib
  libboost-dev libboost-system-dev libboost-thread-dev libboost-filesystem-dev
  libboost-iostreams-dev libboost-regex-dev libboost-date-time-dev libboost-random-dev
  libprotobuf-dev protobuf-compiler libwebsocketpp-dev libssl-dev openssl zlib1g-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev sqlite3 xvfb xauth
  # fuzzing (libFuzzer comes with clang's runtime libraries)
  clang libclang-rt-dev
  # sources of the data folder (rendered or converted at build time)
  gnome-cards-data breeze-icon-theme famfamfam-flag-png fonts-dejavu-core
  fonts-noto-color-emoji fonts-urw-base35 unicode-data librsvg2-bin
)

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${PACKAGES[@]}"
