#include "playtest.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "actors/round.h"
#include "engine/paths.h"
#include "engine/random.h"
#include "engine/window.h"
#include "game/game_two_players.h"
#include "world/world_hash.h"
#include "world/zombie_footing.h"

using namespace mirelune;

namespace playtest {

namespace {

// The clock moved on by one frame at 60 a second: exactly one tick of the world.
void next_frame(ManualClock& clock) {
    static int64_t frames = 0;
    clock.advance(Tick_clock::ms_of(frames + 1) - Tick_clock::ms_of(frames));
    ++frames;
}
constexpr int64_t UNDYING = 999'999'999'999;
constexpr int STUCK_FRAMES = 600;  // ten seconds at 60 frames a second
constexpr double STAND_CROWD = 3 * Zombie_entity::attack_range;

void put(Sprite& s, Vec2 at) {
    s.position = at;
    s.save_location();
    s.sync_rect();
}

double dist(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

void remove_wave(Game& g) {
    g.world->zombies->to_enter = 0;
    const auto wave = g.world->zombies->zombies;
    for (const auto& z : wave) {
        g.world->zombies->kill_zombie(z.get());
        g.group->remove(z.get());
    }
}

// Steps on the grid from every free cell to one goal cell (4-connected), -1 where unreachable.
class Distance_field {
  public:
    explicit Distance_field(const Nav_grid& nav) : nav_(nav) {}
    // Recomputes when the goal cell changed; true when it did.
    bool aim(Cell goal) {
        if (ready_ && goal == goal_) return false;
        ready_ = true;
        goal_ = goal;
        d_.assign(size_t(nav_.cols) * nav_.rows, -1);
        if (!nav_.is_free(goal.col, goal.row)) return true;
        std::deque<Cell> todo{goal};
        d_[idx(goal)] = 0;
        while (!todo.empty()) {
            const Cell c = todo.front();
            todo.pop_front();
            const int here = d_[idx(c)];
            for (const Cell n : {Cell{c.col + 1, c.row}, Cell{c.col - 1, c.row},
                                 Cell{c.col, c.row + 1}, Cell{c.col, c.row - 1}}) {
                if (!nav_.is_free(n.col, n.row) || d_[idx(n)] >= 0) continue;
                d_[idx(n)] = here + 1;
                todo.push_back(n);
            }
        }
        return true;
    }
    int at(Cell c) const { return nav_.is_free(c.col, c.row) ? d_[idx(c)] : -1; }

  private:
    size_t idx(Cell c) const { return size_t(c.row) * nav_.cols + c.col; }
    const Nav_grid& nav_;
    bool ready_ = false;
    Cell goal_;
    std::vector<int> d_;
};

Cell steer_cell(const Nav_grid& nav, Vec2 p, Vec2 off) {
    return nearest_free_cell(nav, world_to_cell(nav, p.x + off.x, p.y + off.y));
}

// Follows a path to a target, searched again every 30 frames; returns the next waypoint (the
// target itself on the last step or without a path).
class Path_walk {
  public:
    Vec2 toward(int64_t frame, Path_finder& finder, const Player& p, Vec2 target) {
        const Vec2 off = Zombie_footing::feet_centre(p);
        if (frame >= next_search_) {
            next_search_ = frame + 30;
            path_ = finder.compute_path(p.position.x + off.x, p.position.y + off.y,
                                        target.x + off.x, target.y + off.y);
            step_ = 0;
        }
        Vec2 to = target;
        const int t = finder.nav().tile;
        while (path_ && step_ < path_->size()) {
            const Cell c = (*path_)[step_];
            const Vec2 w{double(c.col * t + t / 2) - off.x, double(c.row * t + t / 2) - off.y};
            if (dist(w, p.position) <= t / 2.0 && step_ + 1 < path_->size()) {
                ++step_;
                continue;
            }
            if (step_ + 1 < path_->size()) to = w;
            break;
        }
        return to;
    }
    // The next call searches again (`forget` also drops the path followed until then).
    void search_at(int64_t frame) { next_search_ = frame; }
    void forget(int64_t frame) {
        next_search_ = frame;
        path_.reset();
    }

  private:
    int64_t next_search_ = 0;
    std::shared_ptr<const Path> path_;
    size_t step_ = 0;
};

// The scripted player: walks a loop from his start to the nearest crates and back, aims at the
// nearest zombie, fires, reloads, and buys at a crate when he has the points.
class Bot {
  public:
    Bot(Game& g, ScriptedInputSource& in) : g_(g), in_(in) {
        start_ = g.world->player().position;
        std::vector<Reach_target> crates;
        for (const Reach_target& t : reach_targets(g))
            if (t.what.rfind("crate", 0) == 0) {
                crates.push_back(t);
                const size_t i = std::stoul(t.what.substr(6));
                if (auto id = g.world->buy_zone[i].weapon_id()) crate_of_[*id] = t.at;
            }
        std::sort(crates.begin(), crates.end(), [&](const Reach_target& a, const Reach_target& b) {
            return dist(a.at, start_) < dist(b.at, start_);
        });
        for (size_t i = 0; i < crates.size() && i < 3; ++i) {
            loop_.push_back({start_, false});
            loop_.push_back({crates[i].at, true});
        }
        if (loop_.empty()) loop_.push_back({start_, false});
    }

    void act(int64_t frame) {
        for (SDL_Keycode k : {SDLK_z, SDLK_q, SDLK_s, SDLK_d}) in_.release(k);
        Player& p = g_.world->player();
        // Shopping for ammunition comes before keeping zombies at arm's length.
        if (on_errand_ || errand() || !back_off()) walk(frame);
        aim_and_fire(frame);
        if (Weapon* w = p.weapon; w && w->current_ammo == 0 && !w->reloading && w->magazine > 0)
            in_.press(SDLK_r);
        hand_best_weapon();
    }

  private:
    struct Stop {
        Vec2 at;
        bool crate;
    };

    // Out of ammunition: the crate that restocks the weapon in hand comes first.
    std::optional<Stop> errand() const {
        const Weapon* w = g_.world->player().weapon;
        if (!w || w->current_ammo > 0 || w->magazine > 0 || w->reloading) return std::nullopt;
        const WeaponRow* row = g_.weapons_data->find(w->name);
        if (!row) return std::nullopt;
        auto it = crate_of_.find(row->id);
        if (it == crate_of_.end()) return std::nullopt;
        return Stop{it->second, true};
    }

    void walk(int64_t frame) {
        Player& p = g_.world->player();
        const std::optional<Stop> urgent = errand();
        if (urgent && !on_errand_) {
            on_errand_ = true;
            loop_.insert(loop_.begin() + long(next_), *urgent);
            best_ = std::numeric_limits<double>::infinity();
            last_progress_ = frame;
            walk_.search_at(frame);
        }
        const Stop& stop = loop_[next_];
        const double d = dist(p.position, stop.at);
        if (d < best_) {
            best_ = d;
            last_progress_ = frame;
        }
        // At a crate, standing in its prompt is arriving (keys move 3 pixels a step).
        if (stop.crate ? (g_.show_buy_prompt && d < 40) : d <= p.speed) {
            if (stop.crate) in_.press(SDLK_e);
            advance(frame);
            return;
        }
        if (frame - last_progress_ > 240) {  // held up (a crowd, a corner): go on round the loop
            advance(frame);
            return;
        }
        const Vec2 to = walk_.toward(frame, *g_.world->zombies->_nav, p, stop.at);
        const double dx = to.x - p.position.x, dy = to.y - p.position.y;
        const double dead = stop.crate ? 0.5 : std::min(p.speed, 2.0);
        if (dy < -dead) in_.hold(SDLK_z);
        if (dy > dead) in_.hold(SDLK_s);
        if (dx < -dead) in_.hold(SDLK_q);
        if (dx > dead) in_.hold(SDLK_d);
    }

    // A zombie on top of the player is past the muzzle, out of reach of his shots: step away.
    bool back_off() {
        const Player& p = g_.world->player();
        const Zombie_entity* near = nullptr;
        double best = 0;
        for (const auto& z : g_.world->zombies->zombies) {
            const double d = dist(z->position, p.position);
            if (!near || d < best) {
                near = z.get();
                best = d;
            }
        }
        if (!near || best > 48) return false;
        const double dx = p.position.x - near->position.x, dy = p.position.y - near->position.y;
        const int sx = dx > 0.5 ? 1 : dx < -0.5 ? -1 : 0;
        const int sy = dy > 0.5 ? 1 : (dy < -0.5 || sx == 0) ? -1 : 0;
        // Only onto cells of the zombies' grid: beside a wall a player can stand where no zombie
        // is ever led (the nearest free cell lies across the wall), and the round would not end.
        const Vec2 off = Zombie_footing::feet_centre(p);
        const Vec2 to{p.position.x + sx * p.speed * 4, p.position.y + sy * p.speed * 4};
        const Cell c = world_to_cell(g_.world->nav, to.x + off.x, to.y + off.y);
        if (!g_.world->nav.is_free(c.col, c.row) || !g_.world->footing.is_free_at(p, to))
            return false;
        if (sy < 0) in_.hold(SDLK_z);
        if (sy > 0) in_.hold(SDLK_s);
        if (sx < 0) in_.hold(SDLK_q);
        if (sx > 0) in_.hold(SDLK_d);
        return true;
    }

    void advance(int64_t frame) {
        if (on_errand_) {
            on_errand_ = false;
            loop_.erase(loop_.begin() + long(next_));
            next_ = next_ % loop_.size();
        } else {
            next_ = (next_ + 1) % loop_.size();
        }
        best_ = std::numeric_limits<double>::infinity();
        last_progress_ = frame;
        walk_.forget(frame);
    }

    void aim_and_fire(int64_t frame) {
        Player& p = g_.world->player();
        const Zombie_entity* target = nullptr;
        double best = 0;
        for (const auto& z : g_.world->zombies->zombies) {
            const double d = dist(z->position, p.position);
            if (!target || d < best) {
                target = z.get();
                best = d;
            }
        }
        if (!target || best > 420 || on_errand_) {  // nothing to shoot with on an errand
            in_.release_button(SDL_BUTTON_LEFT);
            return;
        }
        const Rect view = g_.map_renderer->view();
        const int zoom = g_.map_renderer->zoom();
        const int mx = int((target->rect.centerx() - view.left()) * zoom);
        const int my = int((target->rect.centery() - view.top()) * zoom);
        in_.move_mouse(mx, my);
        // The weapon points to the side the player faces: turn to the zombie.
        const auto [cx, cy] = g_.get_player_screen_center();
        if (mx < cx - 4 && p.facing >= 0) {
            in_.release(SDLK_d);
            in_.hold(SDLK_q);
        } else if (mx > cx + 4 && p.facing < 0) {
            in_.release(SDLK_q);
            in_.hold(SDLK_d);
        }
        in_.hold_button(SDL_BUTTON_LEFT);
        if (frame % 2 == 0) in_.click(mx, my);
    }

    // After a purchase the new weapon waits in its slot: turn the wheel to the strongest.
    void hand_best_weapon() {
        const Inventory& inv = *g_.world->player().inventory;
        int best = -1;
        double best_score = -1;
        for (size_t i = 0; i < inv.weapons_inventory.size(); ++i) {
            const Weapon* w = inv.weapons_inventory[i].get();
            if (!w || (w->current_ammo == 0 && w->magazine == 0)) continue;
            const double score = double(w->damage) * (w->automatic ? 3.0 : 1.0);
            if (score > best_score) {
                best_score = score;
                best = int(i);
            }
        }
        if (best >= 0 && best != g_.current_weapon_index) in_.wheel(1);
    }

    Game& g_;
    ScriptedInputSource& in_;
    Vec2 start_;
    std::vector<Stop> loop_;
    std::map<int, Vec2> crate_of_;  // weapon id -> where to stand to buy it
    bool on_errand_ = false;
    size_t next_ = 0;
    double best_ = std::numeric_limits<double>::infinity();
    int64_t last_progress_ = 0;
    Path_walk walk_;
};

// The second scripted player, on pad 0: presses Start to join, then keeps near the first
// (round the walls on the zombies' grid), aims the right stick at the nearest zombie, pulls
// the trigger and reloads with X.
class Pad_bot {
  public:
    Pad_bot(GameTwoPlayers& g, ScriptedInputSource& in) : g_(g), in_(in) {}

    void act(int64_t frame) {
        if (frame == 1) {
            in_.connect_pad(true);
            in_.hold_pad(PAD_START);
        }
        if (frame == 3) in_.release_pad(PAD_START);  // a short press: player 2 joins
        if (!g_.player2) return;
        Player& p = *g_.player2;
        const Player& lead = g_.world->player();
        follow(frame, p, lead);
        fire(frame, p);
        if (Weapon* w = p.weapon; w && w->current_ammo == 0 && !w->reloading && w->magazine > 0)
            in_.press_pad(PAD_X);
    }

  private:
    void stick(SDL_GameControllerAxis x_axis, SDL_GameControllerAxis y_axis, double dx, double dy) {
        const double len = std::hypot(dx, dy);
        const double ux = len > 0 ? dx / len : 0, uy = len > 0 ? dy / len : 0;
        in_.set_pad_axis(x_axis, static_cast<int16_t>(ux * 30000));
        in_.set_pad_axis(y_axis, static_cast<int16_t>(uy * 30000));
    }

    void follow(int64_t frame, const Player& p, const Player& lead) {
        if (dist(p.position, lead.position) < 60) {
            stick(SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, 0, 0);
            return;
        }
        const Vec2 to = walk_.toward(frame, *g_.world->zombies->_nav, p, lead.position);
        stick(SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, to.x - p.position.x,
              to.y - p.position.y);
    }

    void fire(int64_t frame, const Player& p) {
        const Zombie_entity* target = nullptr;
        double best = 0;
        for (const auto& z : g_.world->zombies->zombies) {
            const double d = dist(z->position, p.position);
            if (!target || d < best) {
                target = z.get();
                best = d;
            }
        }
        if (!target || best > 420) {
            in_.release_pad(PAD_RIGHT_TRIGGER);
            return;
        }
        stick(SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY,
              target->rect.centerx() - p.rect.centerx(), target->rect.centery() - p.rect.centery());
        // Pulls every other tick: the starting weapon fires once a pull.
        if (frame % 2 == 0) {
            in_.hold_pad(PAD_RIGHT_TRIGGER);
            in_.press_pad(PAD_RIGHT_TRIGGER);
        } else {
            in_.release_pad(PAD_RIGHT_TRIGGER);
        }
    }

  public:
    // Before each display frame (the paused ones too, which step no tick): his pad goes and
    // comes back, then goes and he is left out, then he joins again.
    void plug_script(int64_t frame) {
        switch (plug_step_) {
            case 0:
                if (frame >= 600 && g_.two_players())
                    next_plug_step([&] { in_.connect_pad(false); });
                break;
            case 1:
                if (g_.waiting_for_pad()) next_plug_step([&] { in_.connect_pad(true); });
                break;
            case 2:
                if (frame >= 1500 && g_.two_players())
                    next_plug_step([&] { in_.connect_pad(false); });
                break;
            case 3:  // "Continuer sans le joueur 2"
                if (g_.waiting_for_pad()) next_plug_step([&] { in_.press(SDLK_RETURN); });
                break;
            case 4:
                if (frame >= 1560 && !g_.paused)
                    next_plug_step([&] {
                        in_.connect_pad(true);
                        in_.hold_pad(PAD_START);
                    });
                break;
            case 5:
                next_plug_step([&] { in_.release_pad(PAD_START); });  // a short press: he joins
                break;
            default:
                break;
        }
    }

  private:
    template <typename F>
    void next_plug_step(F act) {
        act();
        ++plug_step_;
    }

    GameTwoPlayers& g_;
    ScriptedInputSource& in_;
    Path_walk walk_;
    int plug_step_ = 0;
};

}  // namespace

void setup_headless(const std::string& game_dir, ManualClock& clock, ScriptedInputSource& input) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    static bool media = (init_media(), true);
    (void)media;
    set_game_dir(game_dir);
    FrameLimiter::set_enabled(false);
    set_game_clock(&clock);
    set_input_source(&input);
}

std::unique_ptr<Game> make_game(const std::string& map, uint64_t seed, int players) {
    seed_random(seed);
    std::unique_ptr<Game> g = players == 2 ? std::make_unique<GameTwoPlayers>(1280, 720, map)
                                           : std::make_unique<Game>(1280, 720, map);
    g->draw_enabled = false;
    return g;
}

std::vector<Reach_target> reach_targets(Game& g) {
    std::vector<Reach_target> out;
    const TmxObject* start = g.tmx->find_object_by_name("player");
    if (start) out.push_back({"start", {start->x, start->y}});
    const Player& p = g.world->player();
    const int fx = p.feet.x - p.rect.x, fy = p.feet.y - p.rect.y;
    for (size_t i = 0; i < g.world->buy_zone_collid.size(); ++i) {
        const Rect& c = g.world->buy_zone_collid[i];
        // Feet just clear of the crate and inside its grown rectangle: below, above, left, right.
        const double cx = c.centerx() - fx - p.feet.w / 2.0, cy = c.centery() - fy - p.feet.h / 2.0;
        const Vec2 sides[] = {{cx, double(c.bottom() + 1 - fy)},
                              {cx, double(c.y - 1 - p.feet.h - fy)},
                              {double(c.x - 1 - p.feet.w - fx), cy},
                              {double(c.right() + 1 - fx), cy}};
        // Of the sides the feet fit, the one most open to the zombies' grid (the crate's back
        // is often a wall).
        std::optional<Vec2> best;
        double best_d = 0;
        const Vec2 off = Zombie_footing::feet_centre(p);
        for (const Vec2& at : sides) {
            if (!g.world->footing.is_free_at(p, at)) continue;
            const Cell cell = steer_cell(g.world->nav, at, off);
            if (!g.world->nav.is_free(cell.col, cell.row)) continue;
            const int t = g.world->nav.tile;
            const double d = dist({double(cell.col * t + t / 2), double(cell.row * t + t / 2)},
                                  {at.x + off.x, at.y + off.y});
            if (!best || d < best_d) {
                best = at;
                best_d = d;
            }
        }
        if (best) out.push_back({"crate " + std::to_string(i), *best});
    }
    // At an extractor spot: the nearest place with free feet within pick-up distance of it.
    int k = 0;
    for (const TmxObject& t : g.world->tool_spawner) {
        std::optional<Vec2> best;
        for (int dy = -28; dy <= 28; dy += 2)
            for (int dx = -28; dx <= 28; dx += 2) {
                const Vec2 at{t.x + dx, t.y + dy};
                if (std::hypot(dx, dy) >= 29 || !g.world->footing.is_free_at(p, at)) continue;
                if (!best || std::hypot(dx, dy) < dist(*best, {t.x, t.y})) best = at;
            }
        out.push_back({"tool " + std::to_string(k++), best.value_or(Vec2{t.x, t.y})});
    }
    return out;
}

std::optional<int> walk_one_zombie(Game& g, ManualClock& clock, Vec2 from, Vec2 to, double speed,
                                   int limit) {
    remove_wave(g);
    put(g.world->player(), to);
    auto z = std::make_shared<Zombie_entity>(from.x, from.y, g.world->zombies->hp, speed,
                                             g.zombie_targets(), g.sound.get(), g.world->clock,
                                             "german", g.world->zombies->_nav, g.info.sprite_scale);
    g.world->zombies->zombies.push_back(z);
    g.spawn_zombies();
    std::optional<int> reached;
    for (int frame = 1; frame <= limit; ++frame) {
        next_frame(clock);
        g.world->player().health = UNDYING;
        g.world->player().save_location();
        g.world->clock.advance();
        g.update();
        if (dist(z->position, g.world->player().position) < Zombie_entity::attack_range) {
            reached = frame;
            break;
        }
    }
    if (!reached && std::getenv("PLAYTEST_DEBUG"))
        std::fprintf(stderr, "zombie from %.0f,%.0f to %.0f,%.0f held at %.1f,%.1f path %zu\n",
                     from.x, from.y, to.x, to.y, z->position.x, z->position.y, z->_path.size());
    remove_wave(g);
    return reached;
}

Stand_result stand_at_start(const std::string& map, int round, int frames, uint64_t seed,
                            ManualClock& clock) {
    auto g = make_game(map, seed);
    g->start();
    remove_wave(*g);
    Round r;
    Round_values v{6, 100, 0.1};
    while (r.round < round) v = r.next_round(v.npc, v.hp, v.speed);
    g->world->zombies->number = v.npc;
    g->world->zombies->hp = v.hp;
    g->world->zombies->speed = v.speed;
    // The wave comes in as the game's do, a few a spawn point a tick.
    g->world->zombies->queue_wave(v.npc);
    const int spawners = g->world->zombies->spawners_number;
    std::map<const Zombie_entity*, int> spawn_of;
    int seen = 0;
    const auto note_entered = [&] {
        for (const auto& z : g->world->zombies->zombies)
            if (spawn_of.emplace(z.get(), seen % std::max(1, spawners)).second) ++seen;
    };
    std::vector<bool> reached(size_t(std::max(1, spawners)), false);
    std::map<const Zombie_entity*, Vec2> earlier;
    Stand_result out;
    out.zombies = v.npc;
    out.spawns = std::min<int>(spawners, v.npc);
    const auto all_reached = [&] {
        return std::count(reached.begin(), reached.begin() + out.spawns, true) == out.spawns;
    };
    // Stuck is judged after `frames`; reaching may take longer from the far side of a map.
    const int reach_limit = std::max(frames, 12000);
    for (int f = 1; f <= reach_limit && (f <= frames || !all_reached()); ++f) {
        g->world->player().health = UNDYING;
        next_frame(clock);
        g->frame();
        note_entered();
        for (const auto& z : g->world->zombies->zombies) {
            // Within striking range, or in the crowd around him: the separation keeps all but a
            // ring of the first comers out of striking range.
            if (dist(z->position, g->world->player().position) < STAND_CROWD)
                reached[size_t(spawn_of[z.get()])] = true;
            if (f == frames - STUCK_FRAMES) earlier[z.get()] = z->position;
        }
        if (f == frames) {
            for (const auto& z : g->world->zombies->zombies) {
                const Rect feet = Zombie_footing::feet_at(*z, z->position);
                const bool in_solid = feet.collidelist(g->world->walls) != -1 ||
                                      feet.collidelist(g->world->buy_zone_collid) != -1;
                auto it = earlier.find(z.get());
                if (in_solid && it != earlier.end() && dist(it->second, z->position) < 0.5)
                    ++out.stuck;
            }
        }
    }
    out.spawns_reaching = int(std::count(reached.begin(), reached.begin() + out.spawns, true));
    out.unstuck = g->world->unstuck_count;
    return out;
}

Play_report play(const Play_config& cfg, ManualClock& clock, ScriptedInputSource& input) {
    Play_report rep;
    rep.map = cfg.map;
    auto g = make_game(cfg.map, cfg.seed, cfg.players);
    g->draw_enabled = cfg.draw;
    if (!cfg.record.empty() && !g->record_to(cfg.record))
        rep.problems.push_back("cannot record into " + cfg.record);
    g->start();
    Bot bot(*g, input);
    std::optional<Pad_bot> second;
    if (cfg.players == 2) second.emplace(static_cast<GameTwoPlayers&>(*g), input);
    rep.players = cfg.players;
    const Nav_grid& nav = g->world->zombies->_nav->nav();
    Distance_field field(nav);
    const Rect bounds(g->map_renderer->map_pixel_left(), g->map_renderer->map_pixel_top(),
                      g->map_renderer->map_pixel_width(), g->map_renderer->map_pixel_height());
    const auto inside = [&](const Rect& f) {
        return f.x >= bounds.x && f.y >= bounds.y && f.right() <= bounds.right() &&
               f.bottom() <= bounds.bottom();
    };
    const auto problem = [&](const std::string& text) {
        if (rep.problems.size() < 12) rep.problems.push_back(text);
    };

    // The longest way from a spawn point to the start, for the bound on a round's length.
    double longest = 0;
    {
        const Vec2 start = g->world->player().position;
        for (const Vec2& s : g->world->zombies->spawners) {
            auto path = g->world->zombies->_nav->compute_path(s.x, s.y, start.x, start.y);
            longest = std::max(longest, std::max(dist(s, start), double(path->size() * nav.tile)));
        }
    }
    // The health a frame the player's weakest weapon keeps up, every shot a hit: a magazine at
    // its pace (the bot clicks every other frame), then a reload. The Uzi he favours gives 3.4.
    double rate = std::numeric_limits<double>::infinity();
    for (const WeaponRow& w : g->weapons_data->rows) {
        if (w.damage <= 0 || w.magazine_size <= 0) continue;
        const int every = w.id == Weapon::BURST_ID ? Weapon::BURST_SPACING
                          : w.automatic            ? Weapon::FIRE_RATE
                                                   : 2;
        rate = std::min(rate, double(w.damage) * w.magazine_size /
                                  (w.magazine_size * every + Weapon::RELOAD_TIME));
    }
    if (!std::isfinite(rate)) rate = 1.0;
    const auto round_bound = [&](int n, double speed, int64_t hp) {
        // The pause, every zombie walking the longest way twice over, and time to shoot them all
        // at that rate.
        return int64_t(200 + 2.0 * longest / std::max(speed, 0.05) +
                       n * (60.0 + double(hp) / rate) + 1800);
    };

    struct Track {
        Vec2 anchor;
        int64_t since = 0;
        bool reported = false;
    };
    std::map<const Zombie_entity*, Track> tracks;
    int near_frames[4] = {0, 0, 0, 0};
    int round = g->world->round.round;
    int64_t round_start = 0;
    int64_t bound =
        round_bound(g->world->zombies->number, g->world->zombies->speed, g->world->zombies->hp);

    // The player acts before each tick and the checks run after it, so whatever the display
    // rate the same ticks see the same input.
    int64_t frame = 0;  // ticks stepped
    bool stop = false;
    g->before_tick = [&] {
        ++frame;
        if (cfg.invincible) {
            g->world->player().health = UNDYING;
            // A player who cannot die can still run dry with too few points for ammunition:
            // give him the price of a restock (counted) so the run goes on.
            Inventory& inv = *g->world->player().inventory;
            const bool dry = std::none_of(
                inv.weapons_inventory.begin(), inv.weapons_inventory.end(), [](const auto& w) {
                    return w && (w->current_ammo > 0 || w->magazine > 0 || w->reloading);
                });
            if (dry && inv.points < 500) {
                inv.points = 500;
                ++rep.grants;
            }
        }
        bot.act(frame);
        if (second) {
            auto& two = static_cast<GameTwoPlayers&>(*g);
            if (cfg.invincible && two.player2) {
                two.player2->health = UNDYING;
                // Nobody sells him ammunition: a dry weapon gets a magazine (counted).
                if (Weapon* w = two.player2->weapon;
                    w && w->current_ammo == 0 && w->magazine == 0 && !w->reloading) {
                    w->magazine = 1;
                    ++rep.grants;
                }
            }
            second->act(frame);
        }
    };
    const auto check = [&] {
        rep.frames = frame;
        if (cfg.hash_every > 0 && frame % cfg.hash_every == 0)
            rep.hashes.emplace_back(frame, world_hash(*g->world));
        if (g->world->game_over) {
            rep.died = true;
            stop = true;
            return;
        }

        {
            double nearest = 1e9;
            for (const auto& z : g->world->zombies->zombies)
                nearest = std::min(nearest, dist(z->position, g->world->player().position));
            ++near_frames[nearest <= 120                       ? 0
                          : nearest <= 420                     ? 1
                          : g->world->zombies->zombies.empty() ? 3
                                                               : 2];
        }
        if (g->world->round.round != round) {
            if (std::getenv("PLAYTEST_DEBUG"))
                std::fprintf(stderr,
                             "round %d: %lld frames (bound %lld): near %d mid %d far %d none %d\n",
                             round, static_cast<long long>(frame - round_start),
                             static_cast<long long>(bound), near_frames[0], near_frames[1],
                             near_frames[2], near_frames[3]);
            near_frames[0] = near_frames[1] = near_frames[2] = near_frames[3] = 0;
            rep.frames_per_round.push_back(frame - round_start);
            rep.rounds_cleared = round;
            round = g->world->round.round;
            round_start = frame;
            bound = round_bound(g->world->zombies->number, g->world->zombies->speed,
                                g->world->zombies->hp);
            if (round > cfg.rounds) {
                stop = true;
                return;
            }
        } else if (frame - round_start > bound && frame - round_start == bound + 1) {
            ++rep.late_rounds;
            problem("round " + std::to_string(round) + " outlasted its bound of " +
                    std::to_string(bound) + " frames");
            if (std::getenv("PLAYTEST_DEBUG")) {
                std::fprintf(stderr, "late round %d: player %.0f,%.0f kills %d\n", round,
                             g->world->player().position.x, g->world->player().position.y,
                             g->world->kill_counter);
                for (const auto& z : g->world->zombies->zombies)
                    std::fprintf(stderr, "  zombie at %.0f,%.0f (%.0f from the player) hp %lld\n",
                                 z->position.x, z->position.y,
                                 dist(z->position, g->world->player().position),
                                 static_cast<long long>(z->hp));
            }
        }

        // Every entity inside the map.
        for (const auto& s : g->group->sprites()) {
            if (inside(Zombie_footing::feet_at(*s, s->position))) continue;
            ++rep.outside_frames;
            problem("frame " + std::to_string(frame) + ": an entity's feet outside the map at " +
                    std::to_string(int(s->position.x)) + "," + std::to_string(int(s->position.y)));
        }
        // No zombie's feet in a wall or crate; every zombie making way towards its target.
        for (const auto& z : g->world->zombies->zombies) {
            const Rect feet = Zombie_footing::feet_at(*z, z->position);
            if (inside(feet) && !g->world->footing.is_free(feet)) {
                ++rep.in_wall_frames;
                problem("frame " + std::to_string(frame) + ": zombie feet in a wall or crate at " +
                        std::to_string(int(z->position.x)) + "," +
                        std::to_string(int(z->position.y)));
            }
            // Making way: moving on by a good part of what its speed covers in a while, or
            // being at the player. A zombie held by a wall or a crate moves not at all.
            Track& t = tracks[z.get()];
            if (t.since == 0) {
                t.anchor = z->position;
                t.since = frame;
            }
            const double way = std::min(8.0, z->speed * STUCK_FRAMES * 0.25);
            // The crowd round the player: separation holds all but the first ring out of reach.
            const double crowd = 3 * Zombie_entity::attack_range +
                                 16.0 * std::sqrt(double(g->world->zombies->zombies.size()));
            const bool close = dist(z->position, g->world->player().position) < crowd;
            if (close || dist(z->position, t.anchor) > way) {
                t.anchor = z->position;
                t.since = frame;
            } else if (frame - t.since > STUCK_FRAMES && !t.reported) {
                t.reported = true;
                ++rep.stuck;
                problem("round " + std::to_string(round) + ": a zombie made no way for 10 s at " +
                        std::to_string(int(z->position.x)) + "," +
                        std::to_string(int(z->position.y)));
                if (std::getenv("PLAYTEST_DEBUG"))
                    std::fprintf(
                        stderr,
                        "held zombie %.1f,%.1f (frame start %.1f,%.1f) path %zu next %d,%d "
                        "player %.0f,%.0f\n",
                        z->position.x, z->position.y, z->old_position().x, z->old_position().y,
                        z->_path.size(), z->_path.empty() ? -1 : z->_path.begin()->col,
                        z->_path.empty() ? -1 : z->_path.begin()->row,
                        g->world->player().position.x, g->world->player().position.y);
            }
        }
        if (frame % 600 == 0)  // forget the dead
            std::erase_if(tracks, [&](const auto& kv) {
                return std::none_of(g->world->zombies->zombies.begin(),
                                    g->world->zombies->zombies.end(),
                                    [&](const auto& z) { return z.get() == kv.first; });
            });
        if (frame >= cfg.max_frames) stop = true;
    };
    g->after_tick = [&] {
        check();
        if (stop) g->running = false;  // no further tick in this frame
    };
    // Display frames of 1000 / fps ms each (to the millisecond, never drifting).
    const int fps = std::max(1, cfg.fps);
    for (int64_t shown = 0; !stop; ++shown) {
        clock.advance((shown + 1) * 1000 / fps - shown * 1000 / fps);
        if (second && cfg.unplug) second->plug_script(frame);
        const auto t0 = std::chrono::steady_clock::now();
        g->frame();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        rep.worst_sim_ms = std::max(rep.worst_sim_ms, ms);
    }
    g->before_tick = nullptr;
    g->after_tick = nullptr;
    if (std::getenv("PLAYTEST_DEBUG")) {
        std::fprintf(stderr, "player at %.0f,%.0f weapon %s ammo %d/%d points %d\n",
                     g->world->player().position.x, g->world->player().position.y,
                     g->world->player().weapon ? g->world->player().weapon->name.c_str() : "-",
                     g->world->player().weapon ? g->world->player().weapon->current_ammo : 0,
                     g->world->player().weapon ? g->world->player().weapon->magazine : 0,
                     g->world->player().inventory->points);
        for (const auto& z : g->world->zombies->zombies)
            std::fprintf(stderr, "  zombie at %.0f,%.0f hp %lld\n", z->position.x, z->position.y,
                         static_cast<long long>(z->hp));
    }
    rep.rounds_reached = std::min(round, cfg.rounds);
    if (rep.rounds_cleared >= cfg.rounds) rep.rounds_reached = cfg.rounds;
    rep.kills = g->world->kill_counter;
    rep.unstuck = g->world->unstuck_count;
    rep.final_hash = world_hash(*g->world);
    if (second) {
        auto& two = static_cast<GameTwoPlayers&>(*g);
        if (two.player2) rep.player2_points = two.player2->inventory->points;
    }
    g.reset();  // closes the replay file
    return rep;
}

std::string table(const std::vector<Play_report>& reports) {
    std::ostringstream o;
    char line[512];
    std::snprintf(line, sizeof line, "%-5s %7s %8s %9s %9s %6s %6s %7s %8s %8s %8s %5s %9s\n",
                  "map", "rounds", "cleared", "frames", "f/round", "max f", "kills", "stuck",
                  "unstuck", "in wall", "outside", "late", "worst sim");
    o << line;
    for (const Play_report& r : reports) {
        int64_t sum = 0, mx = 0;
        for (int64_t f : r.frames_per_round) {
            sum += f;
            mx = std::max(mx, f);
        }
        const double mean =
            r.frames_per_round.empty() ? 0 : double(sum) / r.frames_per_round.size();
        std::snprintf(line, sizeof line,
                      "%-5s %7d %8d %9lld %9.0f %6lld %6d %7d %8lld %8d %8d %5d %7.2fms%s\n",
                      r.map.c_str(), r.rounds_reached, r.rounds_cleared,
                      static_cast<long long>(r.frames), mean, static_cast<long long>(mx), r.kills,
                      r.stuck, static_cast<long long>(r.unstuck), r.in_wall_frames,
                      r.outside_frames, r.late_rounds, r.worst_sim_ms, r.died ? "  (died)" : "");
        o << line;
        if (r.players == 2) {
            std::snprintf(line, sizeof line, "%-5s player 2 ended with %d points\n", "",
                          r.player2_points);
            o << line;
        }
    }
    return o.str();
}

}  // namespace playtest
