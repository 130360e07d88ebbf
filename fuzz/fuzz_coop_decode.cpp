// Every co-op message the game reads comes from the peer: decode the text as the
// transport does, then run each reader on it. A reader must never throw, and what
// it returns must be within the bounds the game relies on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "net/coop_messages.h"
#include "net/wire.h"

namespace {

const mirelune::CoopTables& tables() {
    static const mirelune::CoopTables t = [] {
        const std::string data = std::string(MIRELUNE_SOURCE_DIR) + "/data/";
        std::ifstream w(data + "weapons.json"), p(data + "perks.json");
        const auto weapons = mirelune::ojson::parse(w, nullptr, false);
        const auto perks = mirelune::ojson::parse(p, nullptr, false);
        if (!weapons.is_object() || !perks.is_object()) std::abort();
        // The rows the readers look at; the game's loader checks them further.
        mirelune::Weapons_table w_rows;
        for (auto it = weapons.begin(); it != weapons.end(); ++it)
            w_rows.rows.push_back({.name = it.key(),
                                   .id = it->at("id").get<int>(),
                                   .category = it->at("category").get<std::string>(),
                                   .sound = it->at("sound").get<std::string>()});
        mirelune::Perks_table p_rows;
        for (auto it = perks.begin(); it != perks.end(); ++it)
            p_rows.rows[std::stoi(it.key())].id = std::stoi(it.key());
        return mirelune::CoopTables::from(w_rows, p_rows);
    }();
    return t;
}

void check_coord(double v) {
    if (!std::isfinite(v) || std::abs(v) > mirelune::MAX_COORD) std::abort();
}

// Writing and reading come from one table: what was read, written and read again, is read alike.
template <class Read>
void check_rereads(const mirelune::Message& written, Read read) {
    if (read(written).to_json() != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirelune;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto m = decode_wire_text(text);
    if (!m) return 0;
    const CoopTables& t = tables();
    const StateMsg s = StateMsg::from_json(*m, t);
    if (s.zombies.size() > MAX_STATE_ENTRIES || s.bonuses.size() > MAX_STATE_ENTRIES) std::abort();
    for (const auto& z : s.zombies) {
        check_coord(z.x);
        check_coord(z.y);
    }
    check_rereads(s.to_json(), [&](const Message& w) { return StateMsg::from_json(w, t); });
    check_rereads(InputMsg::from_json(*m, t).to_json(),
                  [&](const Message& w) { return InputMsg::from_json(w, t); });
    if (const auto b = BulletMsg::from_json(*m, t)) {
        check_coord(b->wx);
        check_coord(b->wy);
        if (!std::isfinite(b->angle) || b->damage < 0) std::abort();
        check_rereads(b->to_json(), [&](const Message& w) { return *BulletMsg::from_json(w, t); });
    }
    const auto award = PointsAwardMsg::from_json(*m);
    if (award.amount < 0 || award.amount > PointsAwardMsg::MAX_AMOUNT) std::abort();
    check_rereads(award.to_json(), PointsAwardMsg::from_json);
    check_rereads(GameOverMsg::from_json(*m).to_json(), GameOverMsg::from_json);
    check_rereads(BonusCollectMsg::from_json(*m).to_json(), BonusCollectMsg::from_json);
    // Whatever was read can be written again.
    (void)encode_wire_text(s.to_json());
    return 0;
}
