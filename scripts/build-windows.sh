#!/bin/bash
# Cross-builds tralalino.exe and its unit tests for 64-bit Windows into build-win/. The
# resource compiler runs on this machine, so it comes from the Linux build in build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja >/dev/null
fi
cmake --build build --target tralalino-rc

if [ ! -f build-win/build.ninja ]; then
  cmake -S . -B build-win -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DTRALALINO_HOST_RC="$root/build/tools/rc/tralalino-rc" >/dev/null
fi
cmake --build build-win "$@"

# The zip to hand out: the executable, without its debugging symbols, and its help page in a
# folder named help beside it, where the program looks for it.
stage=build-win/zip/Tralalino
rm -rf build-win/zip
mkdir -p "$stage/help"
x86_64-w64-mingw32-strip -o "$stage/tralalino.exe" build-win/shell/tralalino.exe
cp resources/help/index.html resources/help/joke-window.png "$stage/help/"
(cd build-win/zip && cmake -E tar cf ../tralalino-windows.zip --format=zip Tralalino)
echo "build-win/tralalino-windows.zip"
