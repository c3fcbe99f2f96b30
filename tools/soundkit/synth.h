// The demo data's sounds, synthesised: effects (engine loop, rotor beat,
// shot, explosion, GUI click), a voice line, music tracks and a movie's
// sound track. Deterministic: the same samples on every run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace soundkit {

inline constexpr int EFFECT_RATE = 22050;
inline constexpr int VOICE_RATE = 11025;
inline constexpr int MUSIC_RATE = 44100;

// A small linear congruential noise source, values in -1..1.
struct Noise {
    uint32_t state = 12345;
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

inline int16_t to_pcm(double v) {
    return static_cast<int16_t>(std::clamp(v, -1.0, 1.0) * 32000.0);
}

inline double tau() { return 2.0 * M_PI; }

// One second that loops without a click: every partial is a whole number
// of cycles in it. A low rumble, the turbine whine and a beat.
inline std::vector<int16_t> engine_loop() {
    std::vector<int16_t> out(EFFECT_RATE);
    Noise noise;
    double low = 0;
    for (int i = 0; i < EFFECT_RATE; ++i) {
        const double t = static_cast<double>(i) / EFFECT_RATE;
        low += 0.05 * (noise.next() - low);
        const double v = 0.35 * std::sin(tau() * 55 * t) + 0.15 * std::sin(tau() * 110 * t + 0.5) +
                         0.12 * std::sin(tau() * 1800 * t) * (0.8 + 0.2 * std::sin(tau() * 6 * t)) +
                         0.08 * std::sin(tau() * 2700 * t) + 0.6 * low;
        out[static_cast<size_t>(i)] = to_pcm(v);
    }
    return out;
}

// A jet passing low: three seconds of filtered roar that swells to its
// loudest a little before the middle and dies away, with a turbine whine
// falling from 2.2 to 1.1 kHz as it goes by. A one-shot.
inline std::vector<int16_t> jet_roar() {
    constexpr double SECONDS = 3.0;
    const int n = static_cast<int>(SECONDS * EFFECT_RATE);
    std::vector<int16_t> out(static_cast<size_t>(n));
    Noise noise;
    noise.state = 4115;
    double low = 0, lower = 0, phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / EFFECT_RATE;
        const double pass = (t - 1.2) / 0.55;  // the closest point at 1.2 s
        const double swell = std::exp(-pass * pass) * std::min(1.0, i / 200.0) * std::min(1.0, (n - i) / 2000.0);
        low += 0.25 * (noise.next() - low);
        lower += 0.08 * (low - lower);
        const double whine_hz = 1100.0 + 1100.0 / (1.0 + std::exp(4.0 * (t - 1.2)));
        phase += tau() * whine_hz / EFFECT_RATE;
        const double v = swell * (1.4 * low + 2.2 * lower + 0.12 * std::sin(phase));
        out[static_cast<size_t>(i)] = to_pcm(0.8 * v);
    }
    return out;
}

// Blade slaps at 5 a second over a low hum, one second, looping.
inline std::vector<int16_t> rotor_beat() {
    std::vector<int16_t> out(EFFECT_RATE);
    Noise noise;
    double filtered = 0;
    for (int i = 0; i < EFFECT_RATE; ++i) {
        const double t = static_cast<double>(i) / EFFECT_RATE;
        const double phase = std::fmod(t * 5.0, 1.0);
        const double slap = std::exp(-phase * 18.0);
        filtered += 0.2 * (noise.next() - filtered);
        const double v = slap * (0.7 * filtered + 0.5 * std::sin(tau() * 70 * t)) + 0.1 * std::sin(tau() * 35 * t);
        out[static_cast<size_t>(i)] = to_pcm(v);
    }
    return out;
}

// A sharp crack: bright noise falling away in 150 ms.
inline std::vector<int16_t> shot() {
    const int count = EFFECT_RATE * 15 / 100;
    std::vector<int16_t> out(static_cast<size_t>(count));
    Noise noise;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / EFFECT_RATE;
        out[static_cast<size_t>(i)] = to_pcm(noise.next() * std::exp(-t * 30.0) + 0.5 * std::sin(tau() * 180 * t) * std::exp(-t * 40.0));
    }
    return out;
}

// A boom: low, filtered noise with a slow decay over 1.2 s.
inline std::vector<int16_t> explosion() {
    const int count = EFFECT_RATE * 12 / 10;
    std::vector<int16_t> out(static_cast<size_t>(count));
    Noise noise;
    double low = 0, lower = 0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / EFFECT_RATE;
        low += 0.08 * (noise.next() - low);
        lower += 0.02 * (low - lower);
        const double envelope = std::min(1.0, t * 200.0) * std::exp(-t * 3.0);
        out[static_cast<size_t>(i)] = to_pcm(envelope * (2.5 * low + 6.0 * lower));
    }
    return out;
}

// A 25 ms blip for GUI buttons.
inline std::vector<int16_t> click() {
    const int count = EFFECT_RATE / 40;
    std::vector<int16_t> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / EFFECT_RATE;
        out[static_cast<size_t>(i)] = to_pcm(0.6 * std::sin(tau() * 2000 * t) * std::exp(-t * 150.0));
    }
    return out;
}

// A voice-like line: a pulse train at a speaking pitch through two formant
// resonators, gliding through five vowels, with a radio band-limit.
inline std::vector<int16_t> voice_line() {
    struct Vowel {
        double f1, f2;
    };
    const Vowel vowels[] = {{700, 1200}, {300, 2300}, {500, 1000}, {650, 1700}, {350, 800}};
    const int per_vowel = VOICE_RATE / 4;
    const int count = per_vowel * 5;
    std::vector<int16_t> out(static_cast<size_t>(count));
    double y1[2] = {0, 0}, y2[2] = {0, 0}, phase = 0;
    for (int i = 0; i < count; ++i) {
        const int k = std::min(4, i / per_vowel);
        const double local = static_cast<double>(i % per_vowel) / per_vowel;
        const double pitch = 120.0 + 25.0 * std::sin(tau() * 0.7 * i / VOICE_RATE);
        phase += pitch / VOICE_RATE;
        const double source = phase >= 1.0 ? 1.0 : 0.0;
        if (phase >= 1.0) phase -= 1.0;
        double v = 0;
        const double formants[2] = {vowels[k].f1, vowels[k].f2};
        for (int f = 0; f < 2; ++f) {
            // Two-pole resonator at the formant, bandwidth about 100 Hz.
            const double r = std::exp(-M_PI * 100.0 / VOICE_RATE);
            const double c = 2 * r * std::cos(tau() * formants[f] / VOICE_RATE);
            const double y = source + c * y1[f] - r * r * y2[f];
            y2[f] = y1[f];
            y1[f] = y;
            v += y * (f == 0 ? 0.12 : 0.08);
        }
        const double envelope = std::sin(M_PI * local);  // a syllable each
        out[static_cast<size_t>(i)] = to_pcm(v * envelope);
    }
    return out;
}

// Music: `seconds` of stereo at MUSIC_RATE, chords of the progression with
// a bass line and a soft beat; the track number changes key and tempo.
inline std::vector<int16_t> music_track(int track, int seconds) {
    const double root = 110.0 * std::pow(2.0, (track * 5 % 12) / 12.0);
    const double beat = 0.5 - 0.05 * (track % 3);  // seconds a beat
    const int progression[4][3] = {{0, 4, 7}, {5, 9, 12}, {7, 11, 14}, {0, 4, 7}};
    const size_t count = static_cast<size_t>(MUSIC_RATE) * seconds;
    std::vector<int16_t> out(count * 2);
    Noise noise;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / MUSIC_RATE;
        const int bar = static_cast<int>(t / (4 * beat)) % 4;
        const double in_beat = std::fmod(t, beat) / beat;
        double left = 0, right = 0;
        for (int n = 0; n < 3; ++n) {
            const double f = root * 2 * std::pow(2.0, progression[bar][n] / 12.0);
            const double tone = std::sin(tau() * f * t) + 0.3 * std::sin(tau() * 2 * f * t);
            left += tone * (n == 0 ? 0.12 : 0.08);
            right += tone * (n == 2 ? 0.12 : 0.08);
        }
        const double bass = 0.25 * std::sin(tau() * root * std::pow(2.0, progression[bar][0] / 12.0) * t) *
                            std::exp(-in_beat * 2.0);
        const double drum = (in_beat < 0.1 ? noise.next() * 0.2 * (1.0 - in_beat * 10.0) : 0.0);
        const double fade = std::min(1.0, std::min(t, seconds - t) * 2.0);
        out[2 * i] = to_pcm(fade * (left + bass + drum));
        out[2 * i + 1] = to_pcm(fade * (right + bass + drum));
    }
    return out;
}

}  // namespace soundkit
