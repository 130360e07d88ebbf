/*
 * Converts the lobby messages to JSON and back. Each message has one field table that both
 * directions walk, so a key is spelled once for writing and reading. The tables must be
 * specialised before the conversions below instantiate them.
 */
#include "net/messages.h"

#include "net/message_fields.h"

namespace mirelune {

namespace msg_fields {

// "type" names every message; a message without it is ignored everywhere.
constexpr const char* TYPE_KEY = "type";

// The rejoin token of "hello" and "start".
template <class Msg>
constexpr auto token_field(std::optional<std::string> Msg::*member) {
    return field("token", member, Token{});
}

template <>
struct Table<HelloMsg> {
    // The position counts only as a pair: a message with x 10 but no numeric y leaves both empty,
    // while its health is still taken.
    static constexpr auto fields =
        std::tuple{field("name", &HelloMsg::name, Text{}), token_field(&HelloMsg::token),
                   both(field("x", &HelloMsg::x, coord), field("y", &HelloMsg::y, coord)),
                   field("health", &HelloMsg::health, health)};
};

template <>
struct Table<StartMsg> {
    static constexpr auto fields =
        std::tuple{field("map", &StartMsg::map, MapCode{}), token_field(&StartMsg::token)};
};

}  // namespace msg_fields

Message new_message(const char* type) {
    Message m = Message::object();
    m[msg_fields::TYPE_KEY] = type;
    return m;
}

std::string message_type(const Message& m) {
    return msg_fields::Text{}(msg_fields::find(m, msg_fields::TYPE_KEY), {}).value_or("");
}

// Applies only the token's reader, whatever the message's type; 31 digits or an uppercase A gives
// nothing.
std::optional<std::string> rejoin_token_of(const Message& m) {
    return msg_fields::token_field(&HelloMsg::token).value(m, {});
}

Message HelloMsg::to_json() const {
    return msg_fields::write(*this);
}

HelloMsg HelloMsg::from_json(const Message& m) {
    return msg_fields::read<HelloMsg>(m);
}

Message StartMsg::to_json() const {
    return msg_fields::write(*this);
}

StartMsg StartMsg::from_json(const Message& m) {
    return msg_fields::read<StartMsg>(m);
}

}  // namespace mirelune
