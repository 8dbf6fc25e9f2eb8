// Ends a Qt program right after it has put the first frame of its 512 x 256 window on the
// screen, so that a profiler's totals at exit count exactly the work from exec to the first
// paint. Loaded with LD_PRELOAD; the program itself knows nothing of it:
//
//   LD_PRELOAD=libfirst_paint_probe.so valgrind --tool=callgrind PROGRAM
//
// Qt's xcb backing store puts its frames with MIT-SHM. The probe passes every put through and,
// at the first one from a 512 x 256 image (a window frame, not a tray icon's), flushes the
// connection, writes what it put to stderr and ends the process:
//
//   first_paint_probe: process 4242 put 512x256 at 0,0 of a 512x256 image into window 0xa0000e
//
// A put of part of the frame shows as a smaller size; whoever reads the line checks it. A Qt
// that puts without MIT-SHM (a remote display) never meets the probe, and runs on.
//
// FIRST_PAINT_PROBE_TIME=seconds since 1970 stops time(): what a program draws from the wall
// clock (the joke it shows first) then stays the same from run to run, and so does the count.
// Only time() stops; clock_gettime() runs on, so timers and waits behave.
#include <dlfcn.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr std::uint16_t kFrameWidth = 512;
constexpr std::uint16_t kFrameHeight = 256;

using ShmPutImage = xcb_void_cookie_t (*)(xcb_connection_t*, xcb_drawable_t, xcb_gcontext_t,
                                          std::uint16_t, std::uint16_t, std::uint16_t,
                                          std::uint16_t, std::uint16_t, std::uint16_t, std::int16_t,
                                          std::int16_t, std::uint8_t, std::uint8_t, std::uint8_t,
                                          std::uint32_t, std::uint32_t);
using Flush = int (*)(xcb_connection_t*);

// Qt loads the xcb libraries with its platform plugin, outside the global scope, so
// dlsym(RTLD_NEXT) cannot see them; by the time the plugin calls in, they are loaded.
void* Symbol(const char* library, const char* name) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    void* symbol = handle != nullptr ? dlsym(handle, name) : nullptr;
    if (symbol == nullptr) {
        std::fprintf(stderr, "first_paint_probe: no %s in %s\n", name, library);
        _exit(127);
    }
    return symbol;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::time_t time(std::time_t* result) {
    using Time = std::time_t (*)(std::time_t*);
    static const char* const stopped = std::getenv("FIRST_PAINT_PROBE_TIME");
    if (stopped == nullptr) {
        static const auto real = reinterpret_cast<Time>(dlsym(RTLD_NEXT, "time"));
        return real(result);
    }
    const std::time_t now = std::strtoll(stopped, nullptr, 10);
    if (result != nullptr) {
        *result = now;
    }
    return now;
}

extern "C" __attribute__((visibility("default"))) xcb_void_cookie_t xcb_shm_put_image(
    xcb_connection_t* connection, xcb_drawable_t drawable, xcb_gcontext_t gc,
    std::uint16_t total_width, std::uint16_t total_height, std::uint16_t src_x, std::uint16_t src_y,
    std::uint16_t src_width, std::uint16_t src_height, std::int16_t dst_x, std::int16_t dst_y,
    std::uint8_t depth, std::uint8_t format, std::uint8_t send_event, std::uint32_t shmseg,
    std::uint32_t offset) {
    static const auto put =
        reinterpret_cast<ShmPutImage>(Symbol("libxcb-shm.so.0", "xcb_shm_put_image"));
    const xcb_void_cookie_t cookie =
        put(connection, drawable, gc, total_width, total_height, src_x, src_y, src_width,
            src_height, dst_x, dst_y, depth, format, send_event, shmseg, offset);
    if (total_width != kFrameWidth || total_height != kFrameHeight) {
        return cookie;
    }
    reinterpret_cast<Flush>(Symbol("libxcb.so.1", "xcb_flush"))(connection);
    std::fprintf(stderr,
                 "first_paint_probe: process %d put %ux%u at %u,%u of a %ux%u image into window "
                 "0x%x\n",
                 static_cast<int>(getpid()), src_width, src_height, src_x, src_y, total_width,
                 total_height, drawable);
    // No exit handlers, no destructors: the count ends at the paint.
    _exit(0);
}
