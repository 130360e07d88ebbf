// Every sound effect and the music, synthesised; MP3s are encoded from our own WAV output.
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "generators.h"
#include "image_io.h"
#include "synth.h"

namespace assetgen {
namespace {

constexpr double kTau = 6.283185307179586;

double note_hz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// --- Building blocks ------------------------------------------------------------------------

// A decaying noise burst through a band: the crack of a shot.
Buffer crack(double len, double hp, double lp, double decay, uint32_t seed) {
    Buffer b(size_t(samples(len)));
    Noise n(seed);
    Biquad h, l;
    h.set(Biquad::High, hp, 0.7);
    l.set(Biquad::Low, lp, 0.7);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        double env = std::exp(-t / decay) * std::min(1.0, t / 0.0008);
        b[i] = float(l.run(h.run(n.next())) * env);
    }
    return b;
}

// A pitch-dropping sine: the thump of a muzzle blast in the chest.
Buffer thump(double len, double f0, double f1, double decay) {
    Buffer b(size_t(samples(len)));
    double ph = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        double f = f1 + (f0 - f1) * std::exp(-t / (decay * 0.5));
        ph += kTau * f / kRate;
        b[i] = float(std::sin(ph) * std::exp(-t / decay) * std::min(1.0, t / 0.002));
    }
    return b;
}

// A short metallic click (bolts, pumps, coins).
Buffer click(double freq, double decay, uint32_t seed) {
    Buffer b(size_t(samples(decay * 6)));
    Noise n(seed);
    Biquad bp;
    bp.set(Biquad::Band, freq, 6);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        b[i] = float(bp.run(n.next()) * std::exp(-t / decay) * 3.0);
    }
    return b;
}

// A bell from inharmonic partials.
Buffer bell(double f, double len, double decay, double bright) {
    const double ratios[] = {1.0, 2.0, 2.76, 4.07, 5.4};
    const double amps[] = {1.0, 0.55, 0.4, 0.25, 0.15};
    Buffer b(size_t(samples(len)));
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate, v = 0;
        for (int k = 0; k < 5; ++k)
            v += amps[k] * (k ? bright : 1.0) * std::sin(kTau * f * ratios[k] * t) *
                 std::exp(-t * (1 + k * 0.8) / decay);
        b[i] = float(v * std::min(1.0, t / 0.002));
    }
    return b;
}

// --- Shots ----------------------------------------------------------------------------------

Buffer pistol_shot() {
    Buffer b = crack(0.35, 900, 9000, 0.025, 1);
    mix_into(b, crack(0.3, 200, 2500, 0.06, 2), 0, 0.6);
    mix_into(b, thump(0.25, 180, 60, 0.05), 0, 0.9);
    reverb(b, 0.35, 0.5, 0.35);
    mix_into(b, click(3200, 0.004, 3), samples(0.09), 0.25);  // slide cycling
    b.resize(size_t(samples(0.7)));
    edge_fades(b, 0, 0.15);
    normalize(b, 0.85);
    return b;
}

Buffer smg_shot() {
    Buffer b = crack(0.2, 1400, 11000, 0.016, 11);
    mix_into(b, crack(0.2, 300, 3000, 0.03, 12), 0, 0.5);
    mix_into(b, thump(0.12, 220, 90, 0.03), 0, 0.7);
    mix_into(b, click(4200, 0.003, 13), samples(0.045), 0.3);
    reverb(b, 0.2, 0.5, 0.25);
    b.resize(size_t(samples(0.32)));
    edge_fades(b, 0, 0.08);
    normalize(b, 0.78);
    return b;
}

Buffer rifle_shot() {
    Buffer b = crack(0.5, 700, 12000, 0.03, 21);
    mix_into(b, crack(0.5, 120, 1800, 0.09, 22), 0, 0.8);
    mix_into(b, thump(0.35, 140, 45, 0.08), 0, 1.0);
    // A supersonic snap just ahead of the report.
    mix_into(b, crack(0.02, 4000, 16000, 0.002, 23), 0, 0.6);
    reverb(b, 0.55, 0.45, 0.45);
    b.resize(size_t(samples(0.9)));
    edge_fades(b, 0, 0.25);
    normalize(b, 0.88);
    return b;
}

Buffer shotgun_shot() {
    Buffer b = crack(0.9, 80, 3500, 0.08, 31);
    mix_into(b, crack(0.4, 600, 8000, 0.03, 32), 0, 0.6);
    mix_into(b, thump(0.6, 110, 35, 0.14), 0, 1.3);
    reverb(b, 0.7, 0.55, 0.5);
    // The pump: back, then forward.
    mix_into(b, click(1800, 0.006, 33), samples(0.42), 0.35);
    mix_into(b, crack(0.05, 500, 3000, 0.01, 34), samples(0.42), 0.2);
    mix_into(b, click(2400, 0.005, 35), samples(0.55), 0.4);
    mix_into(b, crack(0.05, 700, 4000, 0.008, 36), samples(0.55), 0.2);
    b.resize(size_t(samples(1.2)));
    edge_fades(b, 0, 0.2);
    normalize(b, 0.9);
    return b;
}

// --- Zombies --------------------------------------------------------------------------------

// A voice: a buzzing glottal source with a jittering pitch, shaped by gliding formants.
struct Voice {
    double len = 1.2;
    double pitch0 = 90, pitch1 = 70;                     // Hz, glides from start to end
    double f1a = 600, f1b = 400, f2a = 1000, f2b = 800;  // formant glides
    double rough = 0.4;                                  // gurgle: amplitude flutter depth
    double flutter = 28;                                 // gurgle rate, Hz
    double breath = 0.3;                                 // hiss mixed in
    double attack = 0.15, release = 0.4;
    double wobble = 5;  // pitch vibrato rate, Hz
};

Buffer voice(const Voice& v, uint32_t seed) {
    Buffer b(size_t(samples(v.len)));
    Noise n(seed);
    Biquad f1, f2, f3, br;
    OnePole jitter;
    jitter.set(12);
    double ph = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate, u = t / v.len;
        double j = jitter.run(n.next()) * 3.0;
        double pitch = (v.pitch0 + (v.pitch1 - v.pitch0) * u) *
                       (1 + 0.06 * std::sin(kTau * v.wobble * t) + 0.08 * j);
        ph += pitch / kRate;
        ph -= std::floor(ph);
        double src = (ph < 0.15 ? 1.0 : -0.18) + 0.15 * n.next();  // narrow pulses: a harsh throat
        if ((i & 31) == 0) {
            f1.set(Biquad::Band, v.f1a + (v.f1b - v.f1a) * u, 5);
            f2.set(Biquad::Band, v.f2a + (v.f2b - v.f2a) * u, 6);
            f3.set(Biquad::Band, 2600, 4);
            br.set(Biquad::Band, 1800 + 800 * u, 1.2);
        }
        double s = f1.run(float(src)) * 1.0 + f2.run(float(src)) * 0.6 + f3.run(float(src)) * 0.2;
        s += br.run(n.next()) * v.breath;
        double gurgle = 1 - v.rough * (0.5 + 0.5 * std::sin(kTau * v.flutter * t + 3 * j));
        double env = std::min(1.0, t / v.attack) * std::min(1.0, (v.len - t) / v.release);
        b[i] = float(std::tanh(s * 2.5) * gurgle * std::max(0.0, env));
    }
    return b;
}

Buffer growl(int k) {
    // Each growl differs in throat, vowel, length and texture; seeds keep them fixed.
    Noise r(uint32_t(100 + k));
    auto u = [&] { return 0.5 + 0.5 * r.next(); };
    Voice v;
    v.len = 0.7 + 1.3 * u();
    v.pitch0 = 55 + 90 * u();
    v.pitch1 = v.pitch0 * (0.6 + 0.6 * u());
    // Vowels from "ooh" to "aah" to "eeh".
    const double f1s[] = {350, 500, 700, 800, 450, 300};
    const double f2s[] = {700, 900, 1200, 1100, 1800, 2200};
    int va = int(u() * 5.99), vb = int(u() * 5.99);
    v.f1a = f1s[va], v.f2a = f2s[va], v.f1b = f1s[vb], v.f2b = f2s[vb];
    v.rough = 0.2 + 0.7 * u();
    v.flutter = 14 + 30 * u();
    v.breath = 0.15 + 0.5 * u();
    v.attack = 0.05 + 0.3 * u();
    v.release = 0.2 + 0.4 * u();
    v.wobble = 3 + 6 * u();
    Buffer b = voice(v, uint32_t(200 + k));
    // Some growls break into a second gasp.
    if (k % 3 == 0) {
        Voice g = v;
        g.len = 0.35 + 0.3 * u();
        g.pitch0 *= 1.3;
        g.pitch1 = g.pitch0 * 0.8;
        g.attack = 0.03;
        g.release = 0.15;
        mix_into(b, voice(g, uint32_t(300 + k)), int(b.size()) - samples(0.1), 0.8);
    }
    reverb(b, 0.3, 0.6, 0.2);
    trim_tail(b, 0.004);
    edge_fades(b, 0.005, 0.1);
    normalize(b, 0.5);  // growls come often: they sit under the gunfire
    return b;
}

Buffer zombie_attack() {
    // A swipe (swept noise), the hit, and a snarl.
    Buffer b(size_t(samples(0.25)));
    Noise n(41);
    Biquad bp;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate, u = t / 0.25;
        bp.set(Biquad::Band, 600 + 2500 * u, 1.5);
        b[i] = float(bp.run(n.next()) * std::sin(M_PI * u) * 1.5);
    }
    Buffer hit = thump(0.2, 130, 50, 0.05);
    mix_into(hit, crack(0.15, 150, 1500, 0.03, 42), 0, 0.9);
    mix_into(b, hit, samples(0.2), 1.0);
    Voice v;
    v.len = 0.45;
    v.pitch0 = 120;
    v.pitch1 = 80;
    v.f1a = 700, v.f1b = 500, v.f2a = 1200, v.f2b = 900;
    v.rough = 0.6;
    v.attack = 0.02;
    v.release = 0.2;
    mix_into(b, voice(v, 43), samples(0.12), 0.7);
    reverb(b, 0.25, 0.5, 0.2);
    trim_tail(b, 0.004);
    edge_fades(b, 0.002, 0.1);
    normalize(b, 0.85);
    return b;
}

// --- Interface sounds -----------------------------------------------------------------------

Buffer purchase() {
    // Coins and a bright two-note chime rising a fifth.
    Buffer b;
    for (int i = 0; i < 4; ++i)
        mix_into(b, click(5200 + 700 * i, 0.006, 50 + i), samples(0.03 * i), 0.5);
    mix_into(b, bell(note_hz(88), 0.6, 0.35, 0.5), samples(0.08), 0.5);
    mix_into(b, bell(note_hz(95), 0.8, 0.45, 0.5), samples(0.2), 0.6);
    reverb(b, 0.3, 0.3, 0.3);
    b.resize(size_t(samples(1.0)));
    edge_fades(b, 0.002, 0.25);
    normalize(b, 0.7);
    return b;
}

Buffer error_buzz() {
    // Two short, low, detuned square buzzes: no.
    Buffer b(size_t(samples(0.45)));
    OnePole lp;
    lp.set(2500);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        bool on = (t < 0.16) || (t > 0.22 && t < 0.40);
        double tt = t < 0.2 ? t : t - 0.22;
        double env = on ? std::min(1.0, tt / 0.005) * std::min(1.0, (0.16 - tt) / 0.02 + 0.0) : 0.0;
        env = std::max(0.0, env);
        double s =
            (std::fmod(t * 110, 1.0) < 0.5 ? 1 : -1) + (std::fmod(t * 116.5, 1.0) < 0.5 ? 1 : -1);
        b[i] = float(lp.run(float(s * 0.5 * env)));
    }
    reverb(b, 0.1, 0.5, 0.1);
    trim_tail(b, 0.003);
    edge_fades(b, 0.002, 0.05);
    normalize(b, 0.6);
    return b;
}

Buffer next_round() {
    // A deep bell tolls twice over a swelling dissonant drone: another wave is coming.
    Buffer b(size_t(samples(3.2)));
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        double swell = std::sin(std::min(1.0, t / 3.2) * M_PI);
        double s = std::sin(kTau * 73.4 * t) + 0.6 * std::sin(kTau * 77.8 * t) +
                   0.3 * std::sin(kTau * 146.8 * t + 1);
        b[i] = float(s * 0.18 * swell);
    }
    mix_into(b, bell(note_hz(38), 3.0, 1.4, 0.8), 0, 0.9);
    mix_into(b, bell(note_hz(45), 2.4, 1.2, 0.8), samples(0.8), 0.6);
    reverb(b, 0.7, 0.4, 0.5);
    b.resize(size_t(samples(3.6)));
    edge_fades(b, 0.003, 0.6);
    normalize(b, 0.8);
    return b;
}

Buffer bonus_jingle() {
    // A glittering arpeggio that ends in a breath of silence, so a loop restart is natural.
    const int notes[] = {74, 77, 81, 86, 84, 81, 77, 81};
    const double step = 0.16;
    Buffer b(size_t(samples(step * 8 + 0.5)), 0.0f);
    for (int i = 0; i < 8; ++i)
        mix_into(b, bell(note_hz(notes[i]), 0.6, 0.25, 0.3), samples(step * i), 0.5);
    mix_into(b, bell(note_hz(62), 1.4, 0.6, 0.2), 0, 0.35);
    reverb(b, 0.3, 0.3, 0.3);
    const int loop = samples(step * 8 + 0.4);
    fold_loop(b, loop, samples(0.3));
    normalize(b, 0.6);
    return b;
}

// --- Ambience and music ---------------------------------------------------------------------

Buffer ambience() {
    // Wind over the mire and a low drone; every modulation completes whole cycles in the loop,
    // and the noise overhang is folded back, so the loop has no seam.
    const double L = 24.0;
    const int n = samples(L + 2.0);
    Buffer b(static_cast<size_t>(n));
    Noise nz(61);
    Biquad wind1, wind2;
    OnePole rumble;
    rumble.set(90);
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        if ((i & 63) == 0) {
            wind1.set(Biquad::Band,
                      380 + 260 * std::sin(kTau * t * 2 / L) + 90 * std::sin(kTau * t * 7 / L),
                      2.5);
            wind2.set(Biquad::Band, 900 + 400 * std::sin(kTau * t * 3 / L + 1), 4);
        }
        double x = nz.next();
        double gust = 0.55 + 0.45 * std::sin(kTau * t * 3 / L) * std::sin(kTau * t * 5 / L + 0.5);
        double s = wind1.run(float(x)) * gust * 0.9 + wind2.run(float(x)) * gust * gust * 0.35;
        s += rumble.run(float(x)) * 1.5;
        double drone = std::sin(kTau * 55 * t) + 0.7 * std::sin(kTau * (55 + 2.0 / L * 4) * t) +
                       0.25 * std::sin(kTau * 82.5 * t) * (0.5 + 0.5 * std::sin(kTau * t * 2 / L));
        s += drone * 0.06;
        b[size_t(i)] = float(s);
    }
    fold_loop(b, samples(L), samples(2.0));
    // The game plays this stream at full music volume whatever the settings say, while effects
    // play at the settings' quarter volume: keep the bed well under them.
    normalize(b, 0.12);
    return b;
}

// A soft detuned-saw pad voice through a low-pass.
void pad_note(Buffer& out, int midi, double start, double len, double gain) {
    const int n = samples(len + 1.5);
    const int at = samples(start);
    if (out.size() < size_t(at) + size_t(n)) out.resize(size_t(at) + size_t(n), 0.0f);
    const double f = note_hz(midi);
    double p1 = 0, p2 = 0.3, p3 = 0.6;
    Biquad lp;
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        p1 += f * 0.997 / kRate, p2 += f * 1.003 / kRate, p3 += f * 0.5 / kRate;
        p1 -= std::floor(p1), p2 -= std::floor(p2), p3 -= std::floor(p3);
        double s = (2 * p1 - 1) + (2 * p2 - 1) + 0.6 * std::sin(kTau * p3);
        if ((i & 31) == 0)
            lp.set(Biquad::Low, 500 + 500 * std::sin(std::min(1.0, t / len) * M_PI), 0.9);
        double env = std::min(1.0, t / 0.9) * (t < len ? 1.0 : std::exp(-(t - len) / 0.4));
        out[size_t(at) + size_t(i)] += float(lp.run(float(s)) * env * gain);
    }
}

// A music-box lead: a sine with a touch of FM, a quick attack and a long decay.
void lead_note(Buffer& out, int midi, double start, double len, double gain) {
    const int n = samples(len + 1.2);
    const int at = samples(start);
    if (out.size() < size_t(at) + size_t(n)) out.resize(size_t(at) + size_t(n), 0.0f);
    const double f = note_hz(midi);
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double mod = std::sin(kTau * f * 2 * t) * 1.2 * std::exp(-t / 0.15);
        double env = std::min(1.0, t / 0.006) * std::exp(-t / (0.5 + len * 0.5));
        double s =
            std::sin(kTau * f * t + mod) + 0.15 * std::sin(kTau * f * 3 * t) * std::exp(-t / 0.1);
        out[size_t(at) + size_t(i)] += float(s * env * gain);
    }
}

void bass_note(Buffer& out, int midi, double start, double len, double gain) {
    const int n = samples(len + 0.2);
    const int at = samples(start);
    if (out.size() < size_t(at) + size_t(n)) out.resize(size_t(at) + size_t(n), 0.0f);
    const double f = note_hz(midi);
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double env = std::min(1.0, t / 0.01) * std::exp(-t / 0.35) *
                     (t < len ? 1.0 : std::exp(-(t - len) / 0.03));
        double s = std::sin(kTau * f * t) + 0.3 * std::sin(kTau * f * 2 * t);
        out[size_t(at) + size_t(i)] += float(s * env * gain);
    }
}

void drum(Buffer& out, double start, double gain, bool low, uint32_t seed) {
    Buffer d = low ? thump(0.5, 110, 45, 0.12) : crack(0.08, 6000, 12000, 0.012, seed);
    mix_into(out, d, samples(start), gain);
}

Buffer menu_theme() {
    // D minor at 80 beats a minute, 22 bars of 3 s: 66 s. Chords: i VI iv V, the harmonic-minor
    // V keeps it tense. The reverb tail is folded into the head so the loop carries on.
    const double beat = 0.75, bar = 3.0;
    const int bars = 22;
    const double L = bar * bars;
    struct Chord {
        int root;
        int notes[3];
    };
    const Chord prog[4] = {
        {38, {62, 65, 69}}, {34, {58, 62, 65}}, {31, {55, 58, 62}}, {33, {57, 61, 64}}};
    Buffer pad, lead, bass, drums;
    for (int b = 0; b < bars; ++b) {
        const Chord& c = prog[b % 4];
        double t0 = b * bar;
        for (int k = 0; k < 3; ++k) pad_note(pad, c.notes[k], t0, bar - 0.2, 0.05);
        // A heartbeat bass and kick.
        if (b >= 1 && b < bars - 1) {
            for (int q = 0; q < 4; ++q) {
                bass_note(bass, c.root, t0 + q * beat, beat * 0.45, 0.22);
                bass_note(bass, c.root, t0 + q * beat + beat * 0.5, beat * 0.3, 0.12);
            }
            drum(drums, t0, 0.5, true, 0);
            drum(drums, t0 + 0.375, 0.3, true, 0);
            drum(drums, t0 + 2 * beat, 0.45, true, 0);
        }
        // A clock ticking in the dark.
        if (b >= 2 && b < bars - 1)
            for (int q = 0; q < 8; ++q)
                drum(drums, t0 + q * beat * 0.5, (q & 1) ? 0.05 : 0.09, false, uint32_t(b * 8 + q));
    }
    // The theme: two four-bar phrases in D harmonic minor, then a variation an octave up.
    struct N {
        int midi;
        double at, len;  // in beats from the phrase start
    };
    const N phrase_a[] = {{69, 0, 1.5},  {70, 1.5, 0.5},  {69, 2, 1},   {65, 3, 1},     {62, 4, 2},
                          {65, 6, 1},    {67, 7, 1},      {65, 8, 1.5}, {62, 9.5, 0.5}, {58, 10, 2},
                          {62, 12, 1.5}, {61, 13.5, 0.5}, {64, 14, 2}};
    const N phrase_b[] = {{69, 0, 1},  {74, 1, 1},  {72, 2, 1},  {70, 3, 1},  {69, 4, 2},
                          {65, 6, 2},  {67, 8, 1},  {70, 9, 1},  {69, 10, 1}, {67, 11, 1},
                          {65, 12, 1}, {64, 13, 1}, {61, 14, 1}, {62, 15, 1}};
    auto play = [&](const N* ph, size_t count, double start_bar, int transpose, double gain) {
        for (size_t i = 0; i < count; ++i)
            lead_note(lead, ph[i].midi + transpose, start_bar * bar + ph[i].at * beat,
                      ph[i].len * beat, gain);
    };
    const size_t na = std::size(phrase_a), nb = std::size(phrase_b);
    play(phrase_a, na, 4, 0, 0.16);
    play(phrase_b, nb, 8, 0, 0.16);
    play(phrase_a, na, 12, 12, 0.11);
    play(phrase_a, na, 12, 0, 0.07);
    play(phrase_b, nb, 16, 12, 0.11);
    play(phrase_b, nb, 16, 0, 0.07);
    Buffer mix = pad;
    mix_into(mix, bass, 0, 1.0);
    mix_into(mix, drums, 0, 1.0);
    Buffer wet = lead;
    reverb(wet, 0.75, 0.35, 0.7);
    mix_into(mix, wet, 0, 1.0);
    reverb(mix, 0.5, 0.5, 0.25);
    mix.resize(size_t(samples(L + 4)), 0.0f);
    // Fold the tail over the head: the loop point then sounds like any other bar line.
    const int loop = samples(L);
    for (size_t i = size_t(loop); i < mix.size(); ++i) mix[i - size_t(loop)] += mix[i];
    mix.resize(size_t(loop));
    edge_fades(mix, 0.01, 0.01);
    normalize(mix, 0.8);
    return mix;
}

// --- Files ----------------------------------------------------------------------------------

void write_wav(const std::string& path, const Buffer& b) {
    write_file(path, wav_bytes(b));
}

void write_mp3(const std::string& path, const Buffer& b, const std::string& lame, int kbps) {
    const std::string tmp = path + ".tmp.wav";
    write_wav(tmp, b);
    // --noreplaygain keeps the header free of analysis that could vary; the LAME tag itself
    // holds only settings and sizes, so two runs give the same bytes.
    std::string cmd = "\"" + lame + "\" --quiet --noreplaygain -m m -b " + std::to_string(kbps) +
                      " \"" + tmp + "\" \"" + path + "\"";
    int rc = std::system(cmd.c_str());
    std::filesystem::remove(tmp);
    if (rc != 0) throw std::runtime_error("lame failed for " + path);
}

}  // namespace

void generate_sounds(const std::string& out_dir, const std::string& lame) {
    const std::string fx = out_dir + "/fx/";
    write_mp3(fx + "weapons/handgun.mp3", pistol_shot(), lame, 128);
    write_wav(fx + "weapons/36.wav", smg_shot());
    write_wav(fx + "weapons/37.wav", rifle_shot());
    write_wav(fx + "weapons/5.wav", shotgun_shot());
    for (int k = 1; k <= 21; ++k)
        write_wav(fx + "zombie/ambient" + std::to_string(k) + ".wav", growl(k));
    write_wav(fx + "zombie/zombie_attack.wav", zombie_attack());
    write_wav(fx + "action/purchase.wav", purchase());
    write_wav(fx + "action/error.wav", error_buzz());
    write_wav(fx + "event/next_round.wav", next_round());
    write_mp3(fx + "event/bonus.mp3", bonus_jingle(), lame, 128);
    write_wav(fx + "background/1.wav", ambience());
    write_mp3(out_dir + "/music/mirelunemenu.mp3", menu_theme(), lame, 128);
}

}  // namespace assetgen
