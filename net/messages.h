#pragma once
// The lobby's messages and the return's greeting. Each struct's members are its fields, their
// initialisers the defaults; the keys and accepted values are the message's table in the source.
// Building a message is `X{...}.to_json()`, reading one is `X::from_json(m)`; a reader never
// fails: an absent field or a value outside the accepted set takes the default.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/map_table.h"
#include "net/wire.h"

namespace mirelune {

inline constexpr const char* PLAYER_2_NAME = "Joueur 2";

// The "type" of a message, or "" when it has none (such messages are ignored everywhere).
std::string message_type(const Message& m);
// A message of that type with no field yet.
Message new_message(const char* type);

// The host's "start" carries a random token that only the partner of this game learns; a
// partner who lost the connection presents it to come back. REJOIN_TOKEN_CHARS lowercase hex
// digits; any other value reads as absent.
inline constexpr std::size_t REJOIN_TOKEN_CHARS = 32;
std::optional<std::string> rejoin_token_of(const Message& m);

// client -> host, once, when the join lobby's connection opens; again, with the token and where
// the partner stands, when he comes back to a game under way.
struct HelloMsg {
    static constexpr const char* TYPE = "hello";
    std::string name = PLAYER_2_NAME;  // any text
    std::optional<std::string> token{};
    std::optional<double> x{}, y{};   // within the coordinates' bound
    std::optional<int64_t> health{};  // within the health bounds of the co-op messages

    Message to_json() const;
    static HelloMsg from_json(const Message& m);
};

// host -> client, once, when the host picks the map.
struct StartMsg {
    static constexpr const char* TYPE = "start";
    std::string map = DEFAULT_MAP;  // a code of MAP_TABLE, otherwise DEFAULT_MAP
    std::optional<std::string> token{};

    Message to_json() const;
    static StartMsg from_json(const Message& m);
};

}  // namespace mirelune
