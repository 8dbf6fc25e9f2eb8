#!/usr/bin/env bash
# Builds the Debian package of the program with CPack, lists it and runs lintian on it; fails
# when lintian reports an error or a warning. The package lands in the build folder, which is
# the first argument (default build-deb).
#
#   scripts/build-deb.sh [build-folder]
#   apt-get install ./build-deb/tralalino_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages
folder=${1:-build-deb}
# Debian's compiler and linker flags, with every hardening feature.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
# Only what the package holds; the tests need not be built for it.
cmake --build "$folder" --target tralalino help_page install_files
(cd "$folder" && cpack -G DEB)
package=$(ls "$folder"/tralalino_*.deb)
dpkg-deb --info "$package"
dpkg-deb --contents "$package"
lintian --fail-on error,warning --info "$package"
echo "lintian: no error and no warning for $package"
