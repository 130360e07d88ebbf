// Any text may be typed or pasted into the join lobby's code field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/codec_xor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const mirelune::HostAddress a = mirelune::CodecXOR::decode(text);
        // Whatever decodes must be a real address and port, and encode back to itself.
        if (a.port < 0 || a.port > 65535) std::abort();
        if (!(mirelune::CodecXOR::decode(mirelune::CodecXOR::encode(a.ip, a.port)) == a))
            std::abort();
    } catch (const mirelune::CodeError& e) {
        const std::string_view msg = e.what();
        if (msg != "Code vide." && msg.rfind("Code invalide : ", 0) != 0) std::abort();
    }
    return 0;
}
