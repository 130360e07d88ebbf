#pragma once
// How the messages' fields are declared (for net/'s message sources only). Each message's
// fields are one table: the key, the member, and the reader that holds the values it accepts;
// writing and reading the whole message are derived from the table. A field that is absent, or
// whose value its reader refuses, leaves the member as the struct declares it: the member's
// initialiser is the field's default, and is written nowhere else.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/map_table.h"
#include "net/coop_messages.h"
#include "net/messages.h"
#include "net/wire.h"

namespace mirelune::msg_fields {

// What a reader may need beyond the value: the names the game has, and where to count the list
// entries it drops.
struct Context {
    const CoopTables* tables = nullptr;
    int* dropped = nullptr;
};

inline const Message* find(const Message& m, const char* key) {
    if (!m.is_object()) return nullptr;
    const auto it = m.find(key);
    return it == m.end() ? nullptr : &*it;
}

// ---- readers: the value of a field (nullptr when absent) to the member's, or nothing ----

// A finite number clamped to [lo, hi]. JSON cannot carry NaN or infinities, but a huge literal
// parses to a double beyond any integer type.
struct Number {
    double lo = -std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::max();
    // Written rounded to 1 / per_unit when above 0: a position only shown needs no 17 digits.
    double per_unit = 0;
    std::optional<double> operator()(const Message* v, const Context& /*unused*/) const {
        if (!v || !v->is_number()) return std::nullopt;
        const double d = v->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return std::clamp(d, lo, hi);
    }
};

// A whole number clamped to [lo, hi]; a fractional value is truncated toward zero.
template <class Int>
struct Integer {
    Int lo = std::numeric_limits<Int>::min();
    Int hi = std::numeric_limits<Int>::max();
    std::optional<Int> operator()(const Message* v, const Context& /*unused*/) const {
        const auto i = saturated(v);
        if (!i) return i;
        return std::clamp(*i, lo, hi);
    }

  private:
    static std::optional<Int> saturated(const Message* v) {
        if (!v || !v->is_number()) return std::nullopt;
        constexpr Int min = std::numeric_limits<Int>::min(), max = std::numeric_limits<Int>::max();
        if (v->is_number_integer() && !v->is_number_unsigned())
            return static_cast<Int>(std::clamp<int64_t>(v->get<int64_t>(), min, max));
        if (v->is_number_unsigned()) {
            const uint64_t u = v->get<uint64_t>();
            return u > static_cast<uint64_t>(max) ? max : static_cast<Int>(u);
        }
        const double d = v->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        if (d <= static_cast<double>(min)) return min;
        if (d >= static_cast<double>(max)) return max;
        return static_cast<Int>(d);
    }
};

// Angles are only ever fed to cos/sin and rotations: they are kept within one turn.
struct Angle {
    std::optional<double> operator()(const Message* v, const Context& c) const {
        const auto a = Number{}(v, c);
        if (!a) return a;
        return std::remainder(*a, 360.0);
    }
};

struct Text {
    std::optional<std::string> operator()(const Message* v, const Context& /*unused*/) const {
        if (!v || !v->is_string()) return std::nullopt;
        return v->get<std::string>();
    }
};

struct Boolean {
    std::optional<bool> operator()(const Message* v, const Context& /*unused*/) const {
        if (!v || !v->is_boolean()) return std::nullopt;
        return v->get<bool>();
    }
};

// A text that is one of `values`.
template <std::size_t N>
struct TextIn {
    std::array<std::string_view, N> values;
    std::optional<std::string> operator()(const Message* v, const Context& c) const {
        auto t = Text{}(v, c);
        if (t && std::find(values.begin(), values.end(), *t) == values.end()) t.reset();
        return t;
    }
};

// A number that is exactly one of `values`.
template <std::size_t N>
struct NumberIn {
    std::array<double, N> values;
    std::optional<double> operator()(const Message* v, const Context& c) const {
        auto d = Number{}(v, c);
        if (d && std::find(values.begin(), values.end(), *d) == values.end()) d.reset();
        return d;
    }
};

// The players send "right" or "left": any text but "right" faces left.
struct Facing {
    std::optional<std::string> operator()(const Message* v, const Context& c) const {
        const auto t = Text{}(v, c);
        if (!t) return t;
        return std::string(*t == "right" ? "right" : "left");
    }
};

// A code of MAP_TABLE.
struct MapCode {
    std::optional<std::string> operator()(const Message* v, const Context& c) const {
        auto t = Text{}(v, c);
        if (t && !find_map(*t)) t.reset();
        return t;
    }
};

// REJOIN_TOKEN_CHARS lowercase hex digits.
struct Token {
    std::optional<std::string> operator()(const Message* v, const Context& c) const {
        auto t = Text{}(v, c);
        if (t && (t->size() != REJOIN_TOKEN_CHARS || !std::all_of(t->begin(), t->end(), hex)))
            t.reset();
        return t;
    }

  private:
    static bool hex(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'); }
};

// The ranges, each written once.
inline constexpr Number coord{-MAX_COORD, MAX_COORD};
// Where the client only shows a thing (a zombie, a death animation): a tenth of a pixel is finer
// than any zoom draws, and the state carries a few hundred of them 20 times a second.
inline constexpr Number shown_coord{-MAX_COORD, MAX_COORD, 10};
inline constexpr Integer<int64_t> health{MIN_HEALTH, MAX_HEALTH};
inline constexpr Integer<int> round_number{1, MAX_ROUND};
inline constexpr Integer<int> kill_count{0, MAX_KILLS};
inline constexpr Integer<int64_t> clock_ms{0, MAX_CLOCK_MS};
inline constexpr Integer<int> any_int{};
inline constexpr Integer<int64_t> any_int64{};

// Two coordinates in an array of two.
struct Point {
    std::optional<std::array<double, 2>> operator()(const Message* v, const Context& c) const {
        if (!v || !v->is_array() || v->size() != 2) return std::nullopt;
        const auto x = coord(&(*v)[0], c), y = coord(&(*v)[1], c);
        if (!x || !y) return std::nullopt;
        return std::array<double, 2>{*x, *y};
    }
};

// ---- fields ----

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// The table of a message or list entry: `static constexpr auto fields = std::tuple{...};`.
template <class Msg>
struct Table;

template <class Msg>
void write_fields(const Msg& msg, Message& out);
template <class Msg>
bool read_fields(Msg& msg, const Message& m, const Context& c, std::string* error);

// One key into one member. An optional member is written only when it holds a value; a
// required field that is absent or refused fails the whole read.
template <class Msg, class T, class Reader>
struct Field {
    const char* key;
    T Msg::*member;
    Reader reader;
    bool required = false;

    auto value(const Message& m, const Context& c) const { return reader(find(m, key), c); }

    void write(const Msg& msg, Message& out) const {
        const T& v = msg.*member;
        if constexpr (is_optional<T>::value) {
            if (v) out[key] = wire_value(*v);
        } else if constexpr (std::is_same_v<T, double> && std::is_same_v<Reader, Number>) {
            out[key] = reader.per_unit > 0
                           ? Message(std::round(v * reader.per_unit) / reader.per_unit)
                           : Message(v);
        } else {
            out[key] = wire_value(v);
        }
    }

    bool read(Msg& msg, const Message& m, const Context& c, std::string* error) const {
        const Message* v = find(m, key);
        if (auto r = reader(v, c)) {
            msg.*member = std::move(*r);
        } else if (required) {
            // The required fields are all numbers.
            if (error)
                *error = std::string(v ? "champ non numerique '" : "champ manquant '") + key + "'";
            return false;
        }
        return true;
    }

  private:
    template <class V>
    static Message wire_value(const V& v) {
        return Message(v);
    }
    template <class E>
    static Message wire_value(const std::vector<E>& list) {
        Message a = Message::array();
        a.get_ref<Message::array_t&>().reserve(list.size());
        for (const E& e : list) {
            Message& o = a.emplace_back(Message::object());
            write_fields(e, o);
        }
        return a;
    }
};

template <class Msg, class T, class Reader>
constexpr Field<Msg, T, Reader> field(const char* key, T Msg::*member, Reader reader) {
    return {key, member, reader, false};
}

template <class Msg, class T, class Reader>
constexpr Field<Msg, T, Reader> required(const char* key, T Msg::*member, Reader reader) {
    return {key, member, reader, true};
}

// Two optional fields that travel together: written when both hold a value, read when both
// are accepted.
template <class A, class B>
struct Both {
    A a;
    B b;
    template <class Msg>
    void write(const Msg& msg, Message& out) const {
        if (msg.*a.member && msg.*b.member) {
            a.write(msg, out);
            b.write(msg, out);
        }
    }
    template <class Msg>
    bool read(Msg& msg, const Message& m, const Context& c, std::string* /*error*/) const {
        auto x = a.value(m, c);
        auto y = b.value(m, c);
        if (x && y) {
            msg.*a.member = std::move(*x);
            msg.*b.member = std::move(*y);
        }
        return true;
    }
};

template <class A, class B>
constexpr Both<A, B> both(A a, B b) {
    return {a, b};
}

// A list of entries, each read with its own table. An entry that is no object or lacks a
// required field is dropped and counted, and so is every entry past MAX_STATE_ENTRIES.
template <class Entry>
struct List {
    std::optional<std::vector<Entry>> operator()(const Message* list, const Context& c) const {
        int ignored = 0;
        int& dropped = c.dropped ? *c.dropped : ignored;
        if (!list) return std::nullopt;
        if (!list->is_array()) {
            ++dropped;
            return std::nullopt;
        }
        std::vector<Entry> out;
        out.reserve(std::min(list->size(), MAX_STATE_ENTRIES));
        for (const Message& e : *list) {
            if (out.size() == MAX_STATE_ENTRIES) {
                ++dropped;
                continue;
            }
            Entry entry;
            if (e.is_object() && read_fields(entry, e, c, nullptr))
                out.push_back(std::move(entry));
            else
                ++dropped;
        }
        return out;
    }
};

template <class Msg>
void write_fields(const Msg& msg, Message& out) {
    std::apply([&](const auto&... f) { (f.write(msg, out), ...); }, Table<Msg>::fields);
}

template <class Msg>
bool read_fields(Msg& msg, const Message& m, const Context& c, std::string* error) {
    return std::apply([&](const auto&... f) { return (f.read(msg, m, c, error) && ...); },
                      Table<Msg>::fields);
}

// A whole message: its "type", then its fields.
template <class Msg>
Message write(const Msg& msg) {
    Message out = new_message(Msg::TYPE);
    write_fields(msg, out);
    return out;
}

template <class Msg>
Msg read(const Message& m, const Context& c = {}) {
    Msg msg;
    read_fields(msg, m, c, nullptr);
    return msg;
}

}  // namespace mirelune::msg_fields
