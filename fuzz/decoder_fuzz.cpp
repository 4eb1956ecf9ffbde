// Fuzz target of the multiplayer protocol decoder: every packet is decoded as a
// client message, as a server message and as a stream record; whatever decodes
// must encode into bytes that decode again. Bad input must never crash.

#include "platform/net/Protocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Tolvane::Platform::Net::decodeAnyForFuzzing(data, size);
    return 0;
}
