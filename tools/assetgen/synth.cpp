/*
 * Shapes and finishes mono float buffers in place, then packs them as WAV data. Filter
 * coefficients computed here are consumed one sample at a time by the inline run() in the header.
 * The buffer functions share no state, so the caller fixes the order: reverb lengthens a buffer,
 * trimming shortens it again, and levelling should follow anything that adds signal, because the
 * encoder clamps at full scale. Peak measurement underlies both normalising and tail trimming.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

// Only coefficients change here; the delayed samples x1 to y2 stay, which is what lets a sweep
// call this between samples without a restart. q must be above zero because it divides.
void Biquad::set(Kind k, double freq, double q) {
    // Keeps the corner between 10 Hz and 19845 Hz, below half the sample rate, where the formulas
    // stop working.
    freq = std::clamp(freq, 10.0, kRate * 0.45);
    double w = 2 * M_PI * freq / kRate, cw = std::cos(w), sw = std::sin(w), al = sw / (2 * q);
    double a0 = 1 + al;
    switch (k) {
        case Low:
            b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2;
            break;
        case High:
            b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2;
            break;
        case Band:
            b0 = al, b1 = 0, b2 = -al;
            break;
    }
    a1 = -2 * cw, a2 = 1 - al;
    // run() has no a0 term, so all five coefficients are divided by it here.
    b0 /= a0, b1 /= a0, b2 /= a0, a1 /= a0, a2 /= a0;
}

void reverb(Buffer& b, double room, double damp, double mix) {
    // Comb lengths are mutually prime so the echoes do not pile up into a pitch.
    const int combs[] = {1557, 1617, 1491, 1422, 1277, 1356};
    const int allpasses[] = {556, 441, 341};
    const size_t tail = size_t(kRate * (0.5 + room * 2.5));
    // The copy must be taken before the resize, as b is overwritten at the end and the combs need
    // the unextended input.
    Buffer dry = b;
    b.resize(b.size() + tail, 0.0f);
    Buffer wet(b.size(), 0.0f);
    // Room 0 to 1 gives feedback 0.7 to 0.98; at 1 or above the combs would no longer decay.
    const double fb = 0.7 + 0.28 * room;
    for (int len : combs) {
        std::vector<float> line(size_t(len), 0.0f);
        size_t pos = 0;
        float store = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            float in = i < dry.size() ? dry[i] : 0.0f;
            float out = line[pos];
            // A one-pole low-pass inside the feedback path: higher damp makes treble die sooner
            // than bass on every pass.
            store = float(out * (1 - damp) + store * damp);
            line[pos] = float(in + store * fb);
            wet[i] += out;
            if (++pos == line.size()) pos = 0;
        }
    }
    for (int len : allpasses) {
        std::vector<float> line(size_t(len), 0.0f);
        size_t pos = 0;
        for (size_t i = 0; i < wet.size(); ++i) {
            float buf = line[pos];
            float out = -wet[i] + buf;
            line[pos] = float(wet[i] + buf * 0.5);
            wet[i] = out;
            if (++pos == line.size()) pos = 0;
        }
    }
    const double g = mix / 6.0;
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = float((i < dry.size() ? dry[i] : 0.0f) + wet[i] * g);
}

double peak_of(const Buffer& b) {
    double p = 0;
    for (float s : b) p = std::max(p, double(std::fabs(s)));
    return p;
}

double rms_of(const Buffer& b) {
    double e = 0;
    for (float s : b) e += double(s) * s;
    return b.empty() ? 0 : std::sqrt(e / b.size());
}

void normalize(Buffer& b, double peak) {
    double p = peak_of(b);
    // Silence has no peak to scale from and would divide by zero.
    if (p <= 0) return;
    for (auto& s : b) s = float(s * peak / p);
}

void mix_into(Buffer& dst, const Buffer& src, int at, double gain) {
    if (at < 0) return;
    if (dst.size() < size_t(at) + src.size()) dst.resize(size_t(at) + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i) dst[size_t(at) + i] += float(src[i] * gain);
}

void edge_fades(Buffer& b, double in_s, double out_s) {
    size_t fi = std::min(b.size(), size_t(samples(in_s))),
           fo = std::min(b.size(), size_t(samples(out_s)));
    // A zero-length fade skips its loop, so the division by fi never sees zero.
    for (size_t i = 0; i < fi; ++i) b[i] *= float(double(i) / fi);
    for (size_t i = 0; i < fo; ++i) b[b.size() - 1 - i] *= float(double(i) / fo);
}

void trim_tail(Buffer& b, double floor) {
    // For an all-zero buffer the limit is 0 and the strict comparison below removes nothing.
    const double limit = peak_of(b) * floor;
    size_t end = b.size();
    while (end > 0 && std::fabs(b[end - 1]) < limit) --end;
    // Keeps up to 1323 samples past the cut, so the closing fade falls on the quiet part.
    end = std::min(b.size(), end + size_t(samples(0.03)));
    b.resize(end);
    edge_fades(b, 0, 0.03);
}

void fold_loop(Buffer& b, int loop_len, int fade_len) {
    // Equal-power cross-fade of the overhang into the head, then cut to the loop length.
    for (int i = 0; i < fade_len && (size_t(loop_len) + size_t(i)) < b.size(); ++i) {
        // At i = 0 the head is silent and the overhang is full, so the first sample is the one
        // that originally followed the last kept sample. The full fade needs loop_len + fade_len
        // samples.
        double t = double(i) / fade_len;
        double gi = std::sin(t * M_PI / 2), go = std::cos(t * M_PI / 2);
        b[size_t(i)] = float(b[size_t(i)] * gi + b[size_t(loop_len) + size_t(i)] * go);
    }
    b.resize(size_t(loop_len), 0.0f);
}

std::vector<unsigned char> wav_bytes(const Buffer& b) {
    std::vector<unsigned char> o;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) o.push_back((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](unsigned v) {
        o.push_back(v & 0xFF);
        o.push_back((v >> 8) & 0xFF);
    };
    const uint32_t data = uint32_t(b.size() * 2);
    o.insert(o.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    u32(36 + data);
    o.insert(o.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    o.insert(o.end(), {'d', 'a', 't', 'a'});
    u32(data);
    for (float s : b) {
        // Scaling by 32767 keeps both signs symmetric; -1.0 becomes -32767, stored as 0x8001.
        int v = int(std::lround(std::clamp(double(s), -1.0, 1.0) * 32767.0));
        u16(unsigned(v) & 0xFFFF);
    }
    return o;
}

}  // namespace assetgen
