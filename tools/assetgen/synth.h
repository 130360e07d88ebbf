#pragma once
// A small synthesiser: mono float buffers at 44.1 kHz, oscillators, noise, filters,
// envelopes and a plate-like reverb. Everything is deterministic for a given seed.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

constexpr int kRate = 44100;
using Buffer = std::vector<float>;

inline int samples(double seconds) {
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): seconds are never negative here
    return int(seconds * kRate + 0.5);
}

// White noise from a seeded generator.
struct Noise {
    uint32_t s;
    explicit Noise(uint32_t seed) : s(seed * 2654435761u + 12345u) {}
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return float(int32_t(s)) / 2147483648.0f;
    }
};

// RBJ biquad; set() may be called per sample for sweeps.
struct Biquad {
    enum Kind { Low, High, Band };
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void set(Kind k, double freq, double q);
    float run(float x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return float(y);
    }
};

// One-pole low-pass, cheap for smoothing and darkening.
struct OnePole {
    double a = 0, z = 0;
    void set(double freq) { a = 1.0 - std::exp(-2.0 * 3.14159265358979 * freq / kRate); }
    float run(float x) { return float(z += a * (x - z)); }
};

// Plate-like reverb: parallel combs into series all-passes. `mix` is the wet gain.
void reverb(Buffer& b, double room, double damp, double mix);
// Peak normalisation to `peak` (linear, 0..1).
void normalize(Buffer& b, double peak);
double peak_of(const Buffer& b);
double rms_of(const Buffer& b);
// Mixes `src` into `dst` at sample offset `at`, growing `dst` when needed.
void mix_into(Buffer& dst, const Buffer& src, int at, double gain = 1.0);
// Short fades at both ends so a one-shot never starts or stops with a click.
void edge_fades(Buffer& b, double in_s, double out_s);
// Cuts the reverb tail once it has decayed below `floor` of the peak, with a short fade.
void trim_tail(Buffer& b, double floor);
// Makes a loop seamless: the part past `loop_len` is cross-faded into the start.
void fold_loop(Buffer& b, int loop_len, int fade_len);

// Encodes 16-bit mono PCM; clips are impossible because callers normalise below 1.
std::vector<unsigned char> wav_bytes(const Buffer& b);

}  // namespace assetgen
