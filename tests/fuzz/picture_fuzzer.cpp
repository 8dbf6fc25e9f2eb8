// A picture decoder, DECODER, on arbitrary bytes: a picture whose pixels match its size, or an
// Exception.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/imagecodecs.h"
#include "platform/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        backend::Image image = DECODER(std::span(data, size));
        if (image.width < 1 || image.height < 1 ||
            image.argb.size() != std::size_t(image.width) * std::size_t(image.height)) {
            std::abort();
        }
    } catch (const Exception&) {
    }
    return 0;
}
