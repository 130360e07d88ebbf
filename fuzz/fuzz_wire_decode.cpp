// Every received WebSocket message goes through decode_wire_text before the game sees it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/messages.h"
#include "net/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto m = mirelune::decode_wire_text(text);
    if (!m) return 0;
    if (!m->is_object()) std::abort();
    // What the lobbies do with a message, and what a later handler may do with a copy of it.
    (void)mirelune::message_type(*m);
    const auto hello = mirelune::HelloMsg::from_json(*m);
    const auto start = mirelune::StartMsg::from_json(*m);
    if (start.map != "gdt" && start.map != "dotb" && start.map != "jnt") std::abort();
    // Writing and reading come from one table: what was read, written and read again, is alike.
    if (mirelune::HelloMsg::from_json(hello.to_json()).to_json() != hello.to_json()) std::abort();
    if (mirelune::StartMsg::from_json(start.to_json()).to_json() != start.to_json()) std::abort();
    const mirelune::Message copy = *m;
    (void)copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}
