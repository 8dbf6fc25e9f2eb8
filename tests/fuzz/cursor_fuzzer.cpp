// The cursor decoder on arbitrary bytes: a picture whose pixels match its size with the hot spot
// inside it, or an Exception.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/imagecodecs.h"
#include "platform/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        backend::CursorImage cursor = DecodeCursor(std::span(data, size));
        if (cursor.width < 1 || cursor.height < 1 ||
            cursor.pixels.size() != std::size_t(cursor.width) * std::size_t(cursor.height) ||
            cursor.hotSpot.x < 0 || cursor.hotSpot.x >= cursor.width || cursor.hotSpot.y < 0 ||
            cursor.hotSpot.y >= cursor.height) {
            std::abort();
        }
    } catch (const Exception&) {
    }
    return 0;
}
