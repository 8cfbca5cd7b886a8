#!/usr/bin/env bash
# Installs the Debian packages the build needs, when one is missing; the
# cross toolchain, qemu-user and GoogleTest's sources serve the aarch64 build
# (scripts/aarch64.sh).
set -euo pipefail
packages=(g++ cmake ninja-build libgtest-dev libbenchmark-dev libcli11-dev libcsv-dev nlohmann-json3-dev libboost-dev
  pybind11-dev python3-dev python3-numpy python3-pytest python3-dask python3-distributed
  python3-setuptools python3-wheel python3-build python3-venv python3-pip python3-pandas python3-xarray
  python3-scipy python3-tqdm
  pkgconf groff-base clang-format clang-tidy zsh fish
  g++-aarch64-linux-gnu qemu-user-static googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}" >&2
  $sudo apt-get update -qq >&2 || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
fi
