#pragma once
// The co-op messages, each declared once with its fields, their defaults and accepted values.
// Building a message is `X{...}.to_json()`, reading one is `X::from_json(m)`; a reader never
// fails: an absent field or a value outside the accepted set takes the default.
#include <array>
#include <string>
#include <string_view>

#include "engine/map_table.h"
#include "net/wire.h"

namespace mirelune {

inline constexpr const char* PLAYER_2_NAME = "Joueur 2";

// The "type" of a message, or "" when it has none (such messages are ignored everywhere).
std::string message_type(const Message& m);

// client -> host, once, when the join lobby's connection opens.
struct HelloMsg {
    static constexpr const char* TYPE = "hello";
    std::string name = PLAYER_2_NAME;  // any text

    Message to_json() const;
    static HelloMsg from_json(const Message& m);
};

// host -> client, once, when the host picks the map.
struct StartMsg {
    static constexpr const char* TYPE = "start";
    std::string map = DEFAULT_MAP;  // a code of MAP_TABLE, otherwise DEFAULT_MAP

    Message to_json() const;
    static StartMsg from_json(const Message& m);
};

}  // namespace mirelune
