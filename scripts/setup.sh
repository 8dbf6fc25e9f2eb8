# Shared by ./run and ./test: installs the Debian packages the build, the program and its tests
# need, then configures and builds. Sourced, not run.

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libxext-dev libxtst-dev
  qt6-base-dev libgl-dev
  fonts-comic-neue fonts-liberation2
  xdg-utils libglib2.0-bin
  xvfb openbox trayer xfce4-panel xdotool x11-utils x11-xserver-utils imagemagick libfaketime
  fonts-dejavu-core
  valgrind
  tidy python3 file
  dbus-daemon at-spi2-core python3-gi python3-pyatspi
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64 wine wine64
  desktop-file-utils appstream librsvg2-bin dpkg-dev lintian
)

ensure_packages() {
  local missing=()
  for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return
  fi
  echo "Installing: ${missing[*]}"
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
  fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
}

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build
}
