/*
 * Records a game as the commands each player gave at each tick, and reads such a recording back.
 * The file is a header followed by records marked 'T' (ticks), 'H' (a hash), 'A' (the partner's
 * acts) and 'E' (the end), each closed by a CRC. Commands are XORed with the same player's
 * previous ones and pass through one zstd stream that runs across all 'T' records, so both sides
 * must handle them in order from the first. The recorder gathers ticks and writes them in blocks;
 * the reader checks each record before queuing its content, and next() hands out one tick at a
 * time.
 */
#include "world/replay_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <sstream>

#include "engine/log.h"

namespace mirelune {
namespace {

constexpr char MAGIC[8] = {'M', 'I', 'R', 'E', 'L', 'R', 'E', 'P'};
// Above anything the recorder writes: three strings of at most 256 bytes with their length byte,
// plus 21 bytes of numbers, make 789.
constexpr size_t MAX_HEADER_BYTES = 1024;
// A whole record of the most ticks at the most players compresses to no more than this.
const size_t MAX_PAYLOAD_BYTES =
    ZSTD_COMPRESSBOUND(REPLAY_MAX_CHUNK_TICKS * REPLAY_MAX_PLAYERS * REPLAY_COMMAND_BYTES) + 64;
// The zstd window the writer uses, and the most the reader grants a stream it did not write.
constexpr int WINDOW_LOG = 20;
// An act of the partner's in an 'A' record: kind, flags, three doubles and a value.
constexpr size_t LINK_ACT_BYTES = 2 + 4 * 8;
// Records carry u32 ticks: about 2 years of play at 60 a second.
constexpr int64_t MAX_TICK = 0xFFFFFFFF;

uint32_t crc_of(const uint8_t* data, size_t n, uint32_t crc = 0) {
    return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(n)));
}

// Builds a header or record in memory, with numbers stored low byte first whatever the machine.
// crc() must come last, since it covers only what was added before it.
class Bytes {
  public:
    std::vector<uint8_t> v;
    void u8(uint8_t x) { v.push_back(x); }
    void u16(uint16_t x) { put(x, 2); }
    void u32(uint32_t x) { put(x, 4); }
    void u64(uint64_t x) { put(x, 8); }
    void str(const std::string& s) {
        // The length has to fit in one byte, so a longer string is cut to its first 255 bytes.
        const size_t n = std::min<size_t>(s.size(), 255);
        u8(static_cast<uint8_t>(n));
        v.insert(v.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    void crc() { u32(crc_of(v.data(), v.size())); }

  private:
    void put(uint64_t x, int n) {
        // Low byte first: 0x0102 on two bytes becomes 02 01. Cursor::get() undoes exactly this.
        for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    }
};

// Reads fields from a buffer already in memory; past its end every read fails.
class Cursor {
  public:
    Cursor(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool u8(uint8_t& x) {
        uint64_t v = 0;
        if (!get(v, 1)) return false;
        x = static_cast<uint8_t>(v);
        return true;
    }
    bool u16(uint16_t& x) {
        uint64_t v = 0;
        if (!get(v, 2)) return false;
        x = static_cast<uint16_t>(v);
        return true;
    }
    bool u32(uint32_t& x) {
        uint64_t v = 0;
        if (!get(v, 4)) return false;
        x = static_cast<uint32_t>(v);
        return true;
    }
    bool u64(uint64_t& x) { return get(x, 8); }
    bool str(std::string& s) {
        uint8_t n = 0;
        // `at_` never passes `n_`, so the subtraction cannot wrap, and a length that points past
        // the buffer is refused before anything is copied.
        if (!u8(n) || n_ - at_ < n) return false;
        s.assign(reinterpret_cast<const char*>(p_ + at_), n);
        at_ += n;
        return true;
    }
    size_t left() const { return n_ - at_; }

  private:
    bool get(uint64_t& x, int n) {
        // Tested before any change, so a failed read leaves both the position and `x` as they
        // were.
        if (n_ - at_ < static_cast<size_t>(n)) return false;
        x = 0;
        for (int i = 0; i < n; ++i) x |= uint64_t(p_[at_ + i]) << (8 * i);
        at_ += static_cast<size_t>(n);
        return true;
    }
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
};

void put_f32(float f, uint8_t* out) {
    // The bit pattern is stored, not a rounded value, so the float read back is identical and a
    // replay sees the same input.
    const uint32_t b = std::bit_cast<uint32_t>(f);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(b >> (8 * i));
}
float get_f32(const uint8_t* in) {
    uint32_t b = 0;
    for (int i = 0; i < 4; ++i) b |= uint32_t(in[i]) << (8 * i);
    return std::bit_cast<float>(b);
}

// One bit each, filling the whole flags byte: another flag would need a longer command and so
// another file format.
constexpr uint8_t FIRE_HELD = 1, FIRE_PRESSED = 2, RELOAD = 4, INTERACT = 8, GIVE = 16,
                  SLOT_NEXT = 32, SLOT_PREV = 64, ABSENT = 128;

}  // namespace

// Lays a command out on 17 bytes: the flags at 0, then four floats at 1, 5, 9 and 13. Only the
// sign of slot_change is kept, so a value outside -1 to 1 would not come back as it was.
void encode_command(const PlayerCommand& c, uint8_t* out) {
    uint8_t f = 0;
    if (c.fire_held) f |= FIRE_HELD;
    if (c.fire_pressed) f |= FIRE_PRESSED;
    if (c.reload) f |= RELOAD;
    if (c.interact) f |= INTERACT;
    if (c.give_weapons) f |= GIVE;
    if (c.slot_change > 0) f |= SLOT_NEXT;
    if (c.slot_change < 0) f |= SLOT_PREV;
    if (c.absent) f |= ABSENT;
    out[0] = f;
    put_f32(c.move_x, out + 1);
    put_f32(c.move_y, out + 5);
    put_f32(c.aim_x, out + 9);
    put_f32(c.aim_y, out + 13);
}

std::optional<PlayerCommand> decode_command(const uint8_t* in) {
    const uint8_t f = in[0];
    // One command cannot ask for the next and the previous slot together; encode_command() never
    // sets both bits.
    if ((f & SLOT_NEXT) && (f & SLOT_PREV)) return std::nullopt;
    PlayerCommand c;
    c.fire_held = f & FIRE_HELD;
    c.fire_pressed = f & FIRE_PRESSED;
    c.reload = f & RELOAD;
    c.interact = f & INTERACT;
    c.give_weapons = f & GIVE;
    c.absent = f & ABSENT;
    c.slot_change = (f & SLOT_NEXT) ? int8_t(1) : (f & SLOT_PREV) ? int8_t(-1) : int8_t(0);
    c.move_x = get_f32(in + 1);
    c.move_y = get_f32(in + 5);
    c.aim_x = get_f32(in + 9);
    c.aim_y = get_f32(in + 13);
    // What a file says must be what a device could say: a NaN or a huge value never reaches the
    // rules, and a command that needed clamping was not written by the game.
    if (!(c.sanitized() == c)) return std::nullopt;
    return c;
}

// ---- Recorder ----

Replay_recorder::Replay_recorder(const std::string& path, const Replay_header& h)
    : path_(path), players_(std::clamp(h.players, 1, REPLAY_MAX_PLAYERS)) {
    // The first tick is XORed with zeros and so stored as it is. The reader starts from the same
    // zeros; a different start here would garble every command.
    prev_.assign(static_cast<size_t>(players_) * REPLAY_COMMAND_BYTES, 0);
    Bytes body;
    body.str(h.game_version);
    body.str(h.map);
    body.str(h.mode);
    body.u64(h.seed);
    body.u64(static_cast<uint64_t>(h.start_date));
    body.u8(static_cast<uint8_t>(players_));
    body.u16(static_cast<uint16_t>(h.screen_w));
    body.u16(static_cast<uint16_t>(h.screen_h));
    Bytes head;
    head.v.assign(MAGIC, MAGIC + sizeof MAGIC);
    head.u16(h.format);
    // The body's length goes before it, so the reader knows how much to fetch before it checks the
    // CRC, which covers everything from the magic on.
    head.u16(static_cast<uint16_t>(body.v.size()));
    head.v.insert(head.v.end(), body.v.begin(), body.v.end());
    head.crc();

    // Never through a link: a name taken by a link would lead the file out of its folder.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    file_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    // When fdopen fails the descriptor still belongs to this function; once it succeeds, fclose
    // closes both.
    if (!file_ && fd >= 0) ::close(fd);
    if (!file_) {
        log_line("[REPLAY] Impossible d'écrire " + path + " : la partie n'est pas enregistrée.");
        return;
    }
    cctx_ = ZSTD_createCCtx();
    if (!cctx_) {
        fail("zstd");
        return;
    }
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_compressionLevel, 6);
    // Must not exceed the reader's ZSTD_d_windowLogMax, or zstd would refuse the stream. 20 means
    // a window of 1 MiB.
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_windowLog, WINDOW_LOG);
    write(head.v);
}

Replay_recorder::~Replay_recorder() {
    // A recording dropped without finish() still gets its waiting ticks, but no 'E' record: the
    // reader plays it and reports it as cut.
    if (!finished_) flush_ticks();
    if (file_) std::fclose(file_);
    ZSTD_freeCCtx(cctx_);
}

// Stops the recording for good. A null `file_` is what the other methods test, so after a failure
// they do nothing and the game carries on.
void Replay_recorder::fail(const std::string& why) {
    log_line("[REPLAY] Enregistrement arrêté (" + why + ") : " + path_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool Replay_recorder::write(const std::vector<uint8_t>& bytes) {
    if (!file_) return false;
    // Flushed after every record, so if the game crashes the file keeps the records already
    // written and loses only the ticks still waiting in `raw_`.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
        std::fflush(file_) != 0) {
        fail("écriture");
        return false;
    }
    return true;
}

// `commands` must hold one command per recorded player. Ticks have to follow one another without a
// gap, because a record stores just its first tick and a count; a tick out of order is ignored.
void Replay_recorder::add_tick(int64_t tick, const PlayerCommand* commands) {
    if (!file_ || finished_ || tick != last_tick_ + 1 || tick > MAX_TICK) return;
    if (pending_ == 0) first_pending_ = tick;
    last_tick_ = tick;
    for (int p = 0; p < players_; ++p) {
        uint8_t bytes[REPLAY_COMMAND_BYTES];
        // Sanitized first, because decode_command() refuses a command that clamping would change.
        encode_command(commands[p].sanitized(), bytes);
        uint8_t* prev = prev_.data() + static_cast<size_t>(p) * REPLAY_COMMAND_BYTES;
        for (size_t i = 0; i < REPLAY_COMMAND_BYTES; ++i) {
            // A byte that didn't change becomes 0, and long runs of zeros compress very well: 05
            // after 05 gives 00, 04 after 05 gives 01.
            raw_.push_back(bytes[i] ^ prev[i]);
            prev[i] = bytes[i];
        }
    }
    if (++pending_ >= REPLAY_CHUNK_TICKS) flush_ticks();
}

void Replay_recorder::flush_ticks() {
    if (!file_ || pending_ == 0) return;
    out_.resize(ZSTD_compressBound(raw_.size()) + 64);
    ZSTD_inBuffer in{raw_.data(), raw_.size(), 0};
    ZSTD_outBuffer out{out_.data(), out_.size(), 0};
    for (;;) {
        // Flushed, not ended: the bytes so far can be decoded at once, while the stream goes on
        // and later records can refer back to earlier ones. A result of 0 means nothing is held
        // back any more.
        const size_t left = ZSTD_compressStream2(cctx_, &out, &in, ZSTD_e_flush);
        if (ZSTD_isError(left)) return fail("zstd");
        if (left == 0) break;
        // Room for what the stream still holds back.
        out_.resize(out_.size() * 2);
        // Growing the vector may move it, so the pointer is taken again; `out.pos` stays, and the
        // output goes on where it stopped.
        out.dst = out_.data();
        out.size = out_.size();
    }
    Bytes rec;
    rec.u8('T');
    rec.u32(static_cast<uint32_t>(first_pending_));
    rec.u32(static_cast<uint32_t>(pending_));
    rec.u32(static_cast<uint32_t>(out.pos));
    rec.v.insert(rec.v.end(), out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(out.pos));
    rec.crc();
    raw_.clear();
    pending_ = 0;
    write(rec.v);
}

void Replay_recorder::add_hash(int64_t tick, uint64_t hash) {
    if (!file_ || finished_ || tick != last_tick_) return;
    // The reader accepts a hash only right after the record that holds its tick, so the waiting
    // ticks go out first. It also wants the tick to be a multiple of REPLAY_HASH_EVERY, which the
    // caller must see to.
    flush_ticks();
    Bytes rec;
    rec.u8('H');
    rec.u32(static_cast<uint32_t>(tick));
    rec.u64(hash);
    rec.crc();
    write(rec.v);
}

void Replay_recorder::add_link_acts(int64_t tick, const std::vector<Link_act>& acts) {
    // Acts are added before add_tick() for the same tick, and in a single call, since the reader
    // refuses a second 'A' record for one tick. Waiting ticks are not flushed: with 61 to 79 still
    // waiting, the acts of tick 80 land in the file ahead of the record that starts at 61.
    if (!file_ || finished_ || acts.empty() || tick != last_tick_ + 1 || tick > MAX_TICK) return;
    // Acts beyond the limit are dropped, as the reader would refuse the whole record.
    const size_t n = std::min<size_t>(acts.size(), REPLAY_MAX_LINK_ACTS);
    Bytes rec;
    rec.u8('A');
    rec.u32(static_cast<uint32_t>(tick));
    rec.u16(static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const Link_act& a = acts[i];
        rec.u8(static_cast<uint8_t>(a.kind));
        // Bit 1 is `at`, 2 is `effect` and 4 is `after`; the reader refuses a flags byte with any
        // other bit set.
        rec.u8(static_cast<uint8_t>((a.at ? 1 : 0) | (a.effect ? 2 : 0) | (a.after ? 4 : 0)));
        rec.u64(std::bit_cast<uint64_t>(a.x));
        rec.u64(std::bit_cast<uint64_t>(a.y));
        rec.u64(std::bit_cast<uint64_t>(a.angle));
        rec.u64(static_cast<uint64_t>(a.value));
    }
    rec.crc();
    write(rec.v);
}

void Replay_recorder::finish(const Replay_end& end) {
    if (!file_ || finished_) return;
    flush_ticks();
    Bytes rec;
    rec.u8('E');
    // Taken from the last tick recorded, not from `end.tick`: the reader requires it to equal the
    // number of ticks it has read.
    rec.u32(static_cast<uint32_t>(last_tick_));
    rec.u8(static_cast<uint8_t>(end.reason));
    rec.u32(static_cast<uint32_t>(end.round));
    rec.u32(static_cast<uint32_t>(end.kills));
    rec.u32(static_cast<uint32_t>(end.points));
    rec.u64(end.hash);
    rec.crc();
    write(rec.v);
    // From here on the add methods ignore their calls and the destructor only closes the file, so
    // nothing follows the 'E' record.
    finished_ = true;
}

// ---- Reader ----

Replay_reader::Replay_reader(std::unique_ptr<std::istream> in) : in_(std::move(in)) {
    dctx_ = ZSTD_createDCtx();
    // Caps the memory a stream can demand: zstd reports an error for a frame that asks for a
    // larger window.
    if (dctx_) ZSTD_DCtx_setParameter(dctx_, ZSTD_d_windowLogMax, WINDOW_LOG);
    // A header that fails leaves the reader in the bad state with an empty queue, so next()
    // returns false from the first call.
    read_header();
}

namespace {
// A stream over a descriptor it owns.
class Fd_stream : public std::istream {
  public:
    // The base is built before `buf_`, so it starts with no buffer and gets the real one in the
    // body; rdbuf() also clears the error flag that the null buffer set.
    explicit Fd_stream(int fd) : std::istream(nullptr), buf_(fd, std::ios::in | std::ios::binary) {
        rdbuf(&buf_);
    }

  private:
    // Built from a descriptor, this buffer closes it when destroyed, so open() must not close it
    // after handing it over.
    __gnu_cxx::stdio_filebuf<char> buf_;
};
}  // namespace

Replay_reader Replay_reader::open(const std::string& path) {
    // Opened without waiting, so that a pipe or a device in the file's place is refused at once
    // instead of holding the game; only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular) {
        if (fd >= 0) ::close(fd);
        // The empty stream makes the header check fail, which puts the reader in the bad state;
        // the message that leaves is then replaced by one naming the path.
        Replay_reader r(std::make_unique<std::istringstream>());
        r.error_ = "Replay illisible : " + path + (fd >= 0 ? " (pas un fichier ordinaire)" : "");
        return r;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return Replay_reader(std::make_unique<Fd_stream>(fd));
}

Replay_reader::~Replay_reader() {
    ZSTD_freeDCtx(dctx_);
}

Replay_reader::Replay_reader(Replay_reader&& o) noexcept
    : in_(std::move(o.in_)),
      dctx_(o.dctx_),
      header_(std::move(o.header_)),
      header_ok_(o.header_ok_),
      status_(o.status_),
      error_(std::move(o.error_)),
      ticks_(std::move(o.ticks_)),
      prev_(std::move(o.prev_)),
      hashes_(std::move(o.hashes_)),
      end_(o.end_),
      tick_(o.tick_),
      read_tick_(o.read_tick_),
      at_end_(o.at_end_) {
    // The moved-from reader still runs its destructor; freeing a null context does nothing, so the
    // context is freed once.
    o.dctx_ = nullptr;
}

// True only when all `n` bytes came; a short read counts as a failure, and the callers take it as
// the end of a cut file.
bool Replay_reader::get(void* data, size_t n) {
    in_->read(static_cast<char*>(data), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in_->gcount()) == n;
}

void Replay_reader::set_bad(const std::string& why) {
    // The first damage found keeps its message; what goes wrong after it is usually a consequence.
    if (status_ == Status::bad) return;
    status_ = Status::bad;
    at_end_ = true;
    error_ = header_ok_
                 ? "Replay endommagé après le tick " + std::to_string(read_tick_) + " : " + why
                 : why;
    // What was decoded before the damage stays playable, what follows it is not read.
}

// A cut file is not a damaged one: the ticks already queued still play, and the status lets the
// caller tell the two apart.
void Replay_reader::set_cut() {
    status_ = Status::cut;
    at_end_ = true;
    error_ = "Replay coupé au tick " + std::to_string(read_tick_) + " : il se joue jusque-là.";
}

void Replay_reader::read_header() {
    // Eight bytes of magic, two of version and two of body length.
    uint8_t fixed[12];
    if (!dctx_) return set_bad("zstd");
    if (!get(fixed, sizeof fixed) || std::memcmp(fixed, MAGIC, sizeof MAGIC) != 0)
        return set_bad("Ce fichier n'est pas un replay.");
    const uint16_t version = uint16_t(fixed[8] | fixed[9] << 8);
    const size_t length = size_t(fixed[10] | fixed[11] << 8);
    // Tested before the CRC and the fields, whose layout belongs to this version, so a file of
    // another format gets a message that names its number.
    if (version != REPLAY_FORMAT_VERSION)
        return set_bad("Replay au format " + std::to_string(version) + " : ce jeu lit le format " +
                       std::to_string(REPLAY_FORMAT_VERSION) + ".");
    if (length > MAX_HEADER_BYTES) return set_bad("En-tête du replay endommagé.");
    // The first 12 bytes are kept with the rest because the CRC covers them too.
    std::vector<uint8_t> all(fixed, fixed + sizeof fixed);
    all.resize(sizeof fixed + length + 4);
    if (!get(all.data() + sizeof fixed, length + 4)) return set_bad("Replay coupé dans l'en-tête.");
    Cursor crc(all.data() + sizeof fixed + length, 4);
    uint32_t want = 0;
    crc.u32(want);
    if (crc_of(all.data(), sizeof fixed + length) != want)
        return set_bad("En-tête du replay endommagé.");
    Cursor c(all.data() + sizeof fixed, length);
    Replay_header h;
    h.format = version;
    uint64_t date = 0;
    uint8_t players = 0;
    uint16_t w = 0, hgt = 0;
    if (!c.str(h.game_version) || !c.str(h.map) || !c.str(h.mode) || !c.u64(h.seed) ||
        !c.u64(date) || !c.u8(players) || !c.u16(w) || !c.u16(hgt) || players < 1 ||
        players > REPLAY_MAX_PLAYERS)
        return set_bad("En-tête du replay endommagé.");
    h.start_date = static_cast<int64_t>(date);
    h.players = players;
    h.screen_w = w;
    h.screen_h = hgt;
    header_ = h;
    // Set last, once every field has passed. read_record() refuses to run without it, and from now
    // on set_bad() names the tick where the damage lies.
    header_ok_ = true;
    prev_.assign(static_cast<size_t>(players) * REPLAY_COMMAND_BYTES, 0);
}

// Takes one record from the stream and returns true when another may follow. It returns false at
// the end record, on damage and on a cut, having set the status that says which.
bool Replay_reader::read_record() {
    if (at_end_ || !header_ok_) return false;
    uint8_t kind = 0;
    if (!get(&kind, 1)) {
        // A file without its end record: the game crashed, or the copy was cut.
        set_cut();
        return false;
    }
    if (end_) {
        set_bad("des commandes suivent la fin de la partie.");
        return false;
    }
    Bytes seen;  // what the checksum covers
    seen.u8(kind);
    // Reads `n` bytes and adds them to `seen`, so that whatever a record's branch reads through
    // here falls under its checksum.
    const auto fixed = [&](size_t n, std::vector<uint8_t>& out) {
        out.resize(n);
        if (!get(out.data(), n)) return false;
        seen.v.insert(seen.v.end(), out.begin(), out.end());
        return true;
    };
    // False has two meanings: the four bytes are missing and the status is untouched, or they are
    // wrong and the status is already bad. The callers look at the status to report the first as a
    // cut.
    const auto check_crc = [&] {
        uint8_t b[4];
        if (!get(b, 4)) return false;
        Cursor c(b, 4);
        uint32_t want = 0;
        c.u32(want);
        if (crc_of(seen.v.data(), seen.v.size()) != want) {
            set_bad("somme de contrôle fausse.");
            return false;
        }
        return true;
    };
    std::vector<uint8_t> f;
    if (kind == 'T') {
        if (!fixed(12, f)) return set_cut(), false;
        Cursor c(f.data(), f.size());
        uint32_t first = 0, count = 0, length = 0;
        c.u32(first);
        c.u32(count);
        c.u32(length);
        // Checked ahead of the CRC, which can only be verified once the payload is in memory: a
        // wrong length must not lead to a huge allocation. The first tick must directly follow the
        // last one read.
        if (first != read_tick_ + 1 || count < 1 || count > REPLAY_MAX_CHUNK_TICKS ||
            length > MAX_PAYLOAD_BYTES)
            return set_bad("bloc de commandes hors limites."), false;
        std::vector<uint8_t> payload;
        if (!fixed(length, payload)) return set_cut(), false;
        if (!check_crc()) return status_ != Status::bad ? (set_cut(), false) : false;
        // The exact size the block must unpack to: 60 ticks of 2 players at 17 bytes make 2040.
        const size_t want = size_t(count) * prev_.size();
        std::vector<uint8_t> raw(want + 1);  // one byte more shows a payload that says too much
        ZSTD_inBuffer in{payload.data(), payload.size(), 0};
        ZSTD_outBuffer out{raw.data(), raw.size(), 0};
        while (in.pos < in.size && out.pos < out.size) {
            const size_t rc = ZSTD_decompressStream(dctx_, &out, &in);
            if (ZSTD_isError(rc)) return set_bad("commandes illisibles."), false;
        }
        // All the input must be used and the output must match to the byte. A payload that unpacks
        // to more fills the spare byte and fails here.
        if (in.pos < in.size || out.pos != want) return set_bad("commandes illisibles."), false;
        const size_t players = prev_.size() / REPLAY_COMMAND_BYTES;
        for (uint32_t t = 0; t < count; ++t) {
            std::vector<PlayerCommand> cmds;
            cmds.reserve(players);
            for (size_t p = 0; p < players; ++p) {
                uint8_t* prev = prev_.data() + p * REPLAY_COMMAND_BYTES;
                // Commands lie tick by tick, and player by player within a tick: with 2 players,
                // player 1 of tick 3 in the block is command number 7, at byte 119.
                const uint8_t* x = raw.data() + (size_t(t) * players + p) * REPLAY_COMMAND_BYTES;
                // Undoes the recorder's XOR in place, so `prev` holds the full command, ready both
                // to decode and to serve as the base for the next tick.
                for (size_t i = 0; i < REPLAY_COMMAND_BYTES; ++i) prev[i] ^= x[i];
                const std::optional<PlayerCommand> cmd = decode_command(prev);
                if (!cmd) return set_bad("commande hors limites."), false;
                cmds.push_back(*cmd);
            }
            ticks_.push_back(std::move(cmds));
            // Counted tick by tick, so if a later command in the block is refused, the earlier
            // ones stay queued and the message names the right tick.
            ++read_tick_;
        }
        return true;
    }
    if (kind == 'H') {
        if (!fixed(12, f)) return set_cut(), false;
        if (!check_crc()) return status_ != Status::bad ? (set_cut(), false) : false;
        Cursor c(f.data(), f.size());
        uint32_t tick = 0;
        uint64_t hash = 0;
        c.u32(tick);
        c.u64(hash);
        // One hash at each multiple of the period, after the ticks it follows.
        if (tick != read_tick_ || tick % REPLAY_HASH_EVERY != 0 || hashes_.count(tick))
            return set_bad("empreinte mal placée."), false;
        hashes_[tick] = hash;
        return true;
    }
    if (kind == 'A') {
        if (!fixed(6, f)) return set_cut(), false;
        Cursor head(f.data(), f.size());
        uint32_t tick = 0;
        uint16_t count = 0;
        head.u32(tick);
        head.u16(count);
        // Acts come before the record of their tick, never further ahead than one record holds.
        if (tick <= read_tick_ || tick > read_tick_ + REPLAY_MAX_CHUNK_TICKS || count < 1 ||
            count > REPLAY_MAX_LINK_ACTS || acts_.count(tick))
            return set_bad("actes du partenaire mal placés."), false;
        std::vector<uint8_t> body;
        if (!fixed(size_t(count) * LINK_ACT_BYTES, body)) return set_cut(), false;
        if (!check_crc()) return status_ != Status::bad ? (set_cut(), false) : false;
        Cursor c(body.data(), body.size());
        std::vector<Link_act> acts;
        acts.reserve(count);
        for (uint16_t i = 0; i < count; ++i) {
            uint8_t k = 0, flags = 0;
            uint64_t x = 0, y = 0, angle = 0, value = 0;
            c.u8(k);
            c.u8(flags);
            c.u64(x);
            c.u64(y);
            c.u64(angle);
            c.u64(value);
            Link_act a;
            // Any byte can be cast, since the enum's underlying type is uint8_t; whether it names
            // a real kind is settled by the test on `k` below.
            a.kind = static_cast<Link_act_kind>(k);
            a.at = flags & 1;
            a.effect = flags & 2;
            a.after = flags & 4;
            a.x = std::bit_cast<double>(x);
            a.y = std::bit_cast<double>(y);
            a.angle = std::bit_cast<double>(angle);
            a.value = static_cast<int64_t>(value);
            // A NaN or an infinity is refused outright, so neither can reach the host's world
            // through a file.
            const auto fits = [](double d) {
                return std::isfinite(d) && std::abs(d) <= REPLAY_LINK_LIMIT;
            };
            if (k < 1 || k > LINK_ACT_LAST || (flags & ~7) || !fits(a.x) || !fits(a.y) ||
                !fits(a.angle) || std::abs(a.value) > int64_t(REPLAY_LINK_LIMIT))
                return set_bad("acte du partenaire hors limites."), false;
            acts.push_back(a);
        }
        // Stored only when the whole list is valid; one act out of range discards the record.
        acts_[tick] = std::move(acts);
        return true;
    }
    if (kind == 'E') {
        // Tick 4, reason 1, round, kills and points 4 each, hash 8: 25 bytes.
        if (!fixed(25, f)) return set_cut(), false;
        if (!check_crc()) return status_ != Status::bad ? (set_cut(), false) : false;
        Cursor c(f.data(), f.size());
        uint32_t tick = 0, round = 0, kills = 0, points = 0;
        uint8_t reason = 0;
        Replay_end e;
        c.u32(tick);
        c.u8(reason);
        c.u32(round);
        c.u32(kills);
        c.u32(points);
        c.u64(e.hash);
        if (tick != read_tick_ || reason > 1) return set_bad("fin de partie mal placée."), false;
        e.tick = tick;
        e.reason = static_cast<Replay_end_reason>(reason);
        e.round = static_cast<int32_t>(round);
        e.kills = static_cast<int32_t>(kills);
        e.points = static_cast<int32_t>(points);
        end_ = e;
        // Nothing may follow the end.
        uint8_t more = 0;
        if (get(&more, 1)) {
            set_bad("des commandes suivent la fin de la partie.");
        } else {
            status_ = Status::complete;
            at_end_ = true;
        }
        // False even after a good end record, as there is nothing left to read; fill() stops on
        // it.
        return false;
    }
    // Without knowing the kind there is no telling how long the record is, so it cannot be
    // skipped.
    set_bad("bloc inconnu.");
    return false;
}

void Replay_reader::fill() {
    // Two ticks ahead: the hash of a tick comes after its record and before the next one.
    while (ticks_.size() < 2 && read_record()) {
    }
}

// Hands out the next tick's commands, one per player, and returns false once the queue is empty
// and no record can refill it. Ticks read before a cut or damage are still handed out, so the
// caller learns how the file ended from the status, not from this result.
bool Replay_reader::next(std::vector<PlayerCommand>& out) {
    fill();
    if (ticks_.empty()) return false;
    out = std::move(ticks_.front());
    ticks_.pop_front();
    ++tick_;
    // Reads on past the tick just returned, so that its hash, which the file stores after it, is
    // loaded before the caller asks. The clean-up below keeps the entries of this very tick and
    // drops older ones.
    fill();
    // Hashes of ticks played are no longer needed.
    while (!hashes_.empty() && hashes_.begin()->first < tick_) hashes_.erase(hashes_.begin());
    while (!acts_.empty() && acts_.begin()->first < tick_) acts_.erase(acts_.begin());
    return true;
}

// Meant to be asked right after next() returns `tick`: its acts are loaded by then, and the
// following next() discards them. A tick without acts gives an empty list.
std::vector<Link_act> Replay_reader::link_acts_at(int64_t tick) const {
    const auto it = acts_.find(tick);
    if (it == acts_.end()) return {};
    return it->second;
}

// Follows the same timing as link_acts_at(). Ticks that carry no hash give nullopt, which means
// there is nothing to compare, not that the replay has diverged.
std::optional<uint64_t> Replay_reader::hash_at(int64_t tick) const {
    const auto it = hashes_.find(tick);
    if (it == hashes_.end()) return std::nullopt;
    return it->second;
}

}  // namespace mirelune
