// Sound files made in the test (WAV written by hand, Ogg Vorbis through the reference encoder
// library) and the measures that find them again in the audio the game wrote.
#ifndef TARNWICK_TESTS_SOUNDFIXTURES_H
#define TARNWICK_TESTS_SOUNDFIXTURES_H

#include <string>
#include <vector>

const int kFixtureRate = 44100;

// Mono samples from -1 to 1 at kFixtureRate.
std::vector<float> Tone(float frequency, int ms, float amplitude);
// Reproducible white noise.
std::vector<float> Noise(int ms, float amplitude);

// A 16-bit mono WAV file image.
std::string MakeWav(const std::vector<float>& samples);
// A mono Ogg Vorbis file image.
std::string MakeOgg(const std::vector<float>& samples);

// The left channel of 16-bit little-endian stereo frames at kFixtureRate, as the game's audio
// output writes them.
std::vector<float> ReadStereo16(const std::string& raw);

// A stretch of audible output, in samples.
struct Burst {
  size_t begin, end;
  size_t Ms() const { return (end - begin) * 1000 / kFixtureRate; }
};
// The stretches where the output is audible, silences shorter than 50 ms bridged.
std::vector<Burst> FindBursts(const std::vector<float>& samples);
// The amplitude of the tone at `frequency` within the burst (its edges left out).
float ToneLevel(const std::vector<float>& samples, const Burst& burst, float frequency);
// The burst's total energy (sum of squares).
double Energy(const std::vector<float>& samples, const Burst& burst);

#endif
