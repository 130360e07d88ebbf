#pragma once
// A replay file: what a game needs to be played again bit for bit (its map, mode and seed, then
// one command per player per tick) and the world's hash every HASH_EVERY ticks, so that a replay
// can tell where it went off.
//
// Layout, little-endian throughout:
//   header  "MIRELREP", u16 format version, u16 length of the rest, the rest (game version, map,
//           mode as u8-length strings; u64 seed; i64 start date in Unix seconds; u8 players;
//           u16 screen width, height), u32 CRC-32 of everything before it
//   records one kind byte each, closed by the CRC-32 of the record:
//     'T'  u32 first tick, u32 tick count, u32 payload length, payload: the next part of one zstd
//          stream, flushed at the record's end, holding for each tick and player a 17-byte
//          command XORed with the same player's command of the tick before
//     'H'  u32 tick, u64 world hash after that tick
//     'A'  u32 tick, u16 count, then `count` times what the co-op partner's machine did before
//          that tick (u8 kind, u8 flags: 1 at a point, 2 with its effect, 4 after the tick;
//          f64 x, y, angle; i64 value), written before the 'T' record that holds the tick
//     'E'  u32 last tick, u8 why it ended, i32 round, kills, points, u64 world hash
// Records are appended as the game goes and flushed to the file each second of play, so that a
// game that crashes keeps what was played up to the last second.
//
// The reader takes the file as hostile: every length is bounded before anything is allocated,
// each record's checksum is checked before its payload is used, and a problem ends the reading
// with one clear line (`error`), the ticks before it still playable.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "world/link_act.h"
#include "world/player_command.h"

typedef struct ZSTD_CCtx_s ZSTD_CCtx;
typedef struct ZSTD_DCtx_s ZSTD_DCtx;

namespace mirelune {

inline constexpr uint16_t REPLAY_FORMAT_VERSION = 1;
inline constexpr int REPLAY_HASH_EVERY = 600;       // ticks between two world hashes in a file
inline constexpr int REPLAY_CHUNK_TICKS = 60;       // ticks a record holds when it is flushed
inline constexpr int REPLAY_MAX_CHUNK_TICKS = 600;  // the most a reader accepts in one record
inline constexpr int REPLAY_MAX_PLAYERS = 2;
inline constexpr size_t REPLAY_COMMAND_BYTES = 17;
// What one tick can hold of the partner's doings: a frame's batch of his messages is bounded
// far below this, and every act but his position and his shots comes once in a while.
inline constexpr int REPLAY_MAX_LINK_ACTS = 256;
// Far beyond any map, as the commands' aim: what a file says must fit what the game can hold.
inline constexpr double REPLAY_LINK_LIMIT = 1.0e6;

struct Replay_header {
    uint16_t format = REPLAY_FORMAT_VERSION;
    std::string game_version;
    std::string map;         // a map code
    std::string mode;        // a record mode key: "solo", "coop_host"
    uint64_t seed = 0;       // of the world's generator
    int64_t start_date = 0;  // Unix seconds
    int players = 1;         // commands per tick
    int screen_w = 1280, screen_h = 720;
    bool operator==(const Replay_header&) const = default;
};

enum class Replay_end_reason : uint8_t { game_over = 0, left = 1 };

struct Replay_end {
    int64_t tick = 0;  // the last tick played
    Replay_end_reason reason = Replay_end_reason::game_over;
    int round = 0, kills = 0, points = 0;
    uint64_t hash = 0;
    bool operator==(const Replay_end&) const = default;
};

// One command as its 17 bytes, and back (nothing when a flag bit is out of place).
void encode_command(const PlayerCommand& c, uint8_t* out);
std::optional<PlayerCommand> decode_command(const uint8_t* in);

// Writes a replay as the game goes. Every failure (the file cannot be made, the disk is full) is
// logged once; the recorder then writes no more, and the game goes on unaffected.
class Replay_recorder {
  public:
    Replay_recorder(const std::string& path, const Replay_header& header);
    ~Replay_recorder();  // flushes what is pending, without an end record
    Replay_recorder(const Replay_recorder&) = delete;
    Replay_recorder& operator=(const Replay_recorder&) = delete;

    // The commands of `tick` (one per player, in slot order); ticks come one after the other.
    void add_tick(int64_t tick, const PlayerCommand* commands);
    // The world's hash after `tick`, the tick last added.
    void add_hash(int64_t tick, uint64_t hash);
    // What the partner's machine did before `tick`, the tick about to be added (at most
    // REPLAY_MAX_LINK_ACTS: more are not recorded, and the replay will say it went off).
    void add_link_acts(int64_t tick, const std::vector<Link_act>& acts);
    // The last record; nothing is written after it.
    void finish(const Replay_end& end);

    bool ok() const { return file_ != nullptr; }
    bool finished() const { return finished_; }
    int64_t last_tick() const { return last_tick_; }
    const std::string& path() const { return path_; }

  private:
    void flush_ticks();
    bool write(const std::vector<uint8_t>& bytes);
    void fail(const std::string& why);

    std::string path_;
    int players_;
    std::FILE* file_ = nullptr;
    ZSTD_CCtx* cctx_ = nullptr;
    std::vector<uint8_t> prev_, raw_, out_;
    int64_t first_pending_ = 0, last_tick_ = 0;
    int pending_ = 0;
    bool finished_ = false;
};

// Reads a replay tick by tick, from a file or any stream.
class Replay_reader {
  public:
    enum class Status {
        reading,   // more ticks may follow
        complete,  // the end record was read and every tick before it
        cut,       // the file stops short (a crash, a copy cut off): it plays up to there
        bad        // not a replay, another format, or damaged: `error` says which and where
    };

    explicit Replay_reader(std::unique_ptr<std::istream> in);
    static Replay_reader open(const std::string& path);
    ~Replay_reader();
    Replay_reader(Replay_reader&& other) noexcept;
    Replay_reader& operator=(Replay_reader&&) = delete;
    Replay_reader(const Replay_reader&) = delete;

    // Whether the header could be read; false means no tick will come.
    bool has_header() const { return header_ok_; }
    const Replay_header& header() const { return header_; }

    // The commands of the next tick (header().players of them), or false once there is none.
    bool next(std::vector<PlayerCommand>& out);
    int64_t tick() const { return tick_; }  // the tick `next` returned last
    // The world hash the file gives after `tick`, when it gives one (known once `next` has
    // returned that tick).
    std::optional<uint64_t> hash_at(int64_t tick) const;
    // What the partner's machine did before `tick` (known once `next` has returned that tick).
    std::vector<Link_act> link_acts_at(int64_t tick) const;
    const std::optional<Replay_end>& end() const { return end_; }

    Status status() const { return status_; }
    // One line saying what is wrong (empty while nothing is).
    const std::string& error() const { return error_; }

  private:
    void read_header();
    bool read_record();  // false once there is nothing more to read
    void fill();
    void set_bad(const std::string& why);
    void set_cut();
    bool get(void* data, size_t n);

    std::unique_ptr<std::istream> in_;
    ZSTD_DCtx* dctx_ = nullptr;
    Replay_header header_;
    bool header_ok_ = false;
    Status status_ = Status::reading;
    std::string error_;
    std::deque<std::vector<PlayerCommand>> ticks_;
    std::vector<uint8_t> prev_;
    std::map<int64_t, uint64_t> hashes_;
    std::map<int64_t, std::vector<Link_act>> acts_;
    std::optional<Replay_end> end_;
    int64_t tick_ = 0;       // returned last
    int64_t read_tick_ = 0;  // the last tick decoded
    bool at_end_ = false;    // nothing more will be read
};

}  // namespace mirelune
