// The language catalogues lie in the game's directory, where anything may write them: any
// bytes read as a catalogue are either refused or give texts that lie inside the file, at a
// cost bounded by the reader's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/mo_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto cat = mirelune::Mo_catalogue::parse(bytes, &error);
    if (!cat) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    if (cat->size() > size / 16) std::abort();  // an entry takes 16 bytes of tables at least
    mirelune::Mo_catalogue moved = std::move(*cat);
    for (const char* id : {"Back", "Retour", "", "Settings"})
        if (const auto found = moved.find(id))
            if (found->size() > size) std::abort();
    (void)moved.header_field("Language");
    (void)moved.header_field("X-Language-Name");
    return 0;
}
