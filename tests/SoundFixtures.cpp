// Sound fixtures and output measures.
#include "SoundFixtures.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>

std::vector<float> Tone(float frequency, int ms, float amplitude) {
  // The count is whole samples, rounded down: 100 ms gives 4410. The cast makes the product a
  // size_t before the division, so long durations don't depend on int's range.
  std::vector<float> samples((size_t)kFixtureRate * ms / 1000);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = amplitude * (float)std::sin(2 * M_PI * frequency * i / kFixtureRate);
  return samples;
}

std::vector<float> Noise(int ms, float amplitude) {
  std::vector<float> samples((size_t)kFixtureRate * ms / 1000);
  // The fixed seed makes repeated calls yield the same sequence, so two noises of equal length
  // differ only by their amplitude.
  uint32_t state = 12345;
  for (float& s : samples) {
    // The unsigned arithmetic wraps modulo 2^32, which the generator relies on.
    state = state * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly. They scale to 0 up to just under 1, then to -1 up to
    // just under 1; a shifted value of 1 << 23 gives 0.
    s = amplitude * ((state >> 8) / float(1 << 24) * 2 - 1);
  }
  return samples;
}

namespace {

// Writes the lowest byte first, whatever the host's byte order: 44100 (0xAC44) in 4 bytes becomes
// 44 AC 00 00.
void Put(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back((char)(value >> (8 * i)));
}

// A page only points into its stream's storage, so both parts must be copied before the stream is
// used again.
void AppendPage(std::string* out, const ogg_page& page) {
  out->append((const char*)page.header, page.header_len);
  out->append((const char*)page.body, page.body_len);
}

}  // namespace

std::string MakeWav(const std::vector<float>& samples) {
  uint32_t data_size = samples.size() * 2;
  std::string wav = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36. With 100 samples the field is 236.
  Put(&wav, 36 + data_size, 4);
  wav += "WAVEfmt ";
  Put(&wav, 16, 4);
  Put(&wav, 1, 2);  // PCM
  Put(&wav, 1, 2);  // mono
  Put(&wav, kFixtureRate, 4);
  Put(&wav, kFixtureRate * 2, 4);
  Put(&wav, 2, 2);
  Put(&wav, 16, 2);
  wav += "data";
  Put(&wav, data_size, 4);
  // The samples must stay within -1 to 1, which map to -32767 and 32767; a larger value would wrap
  // in the 16-bit cast.
  for (float s : samples) Put(&wav, (uint16_t)(int16_t)std::lround(s * 32767), 2);
  return wav;
}

std::string MakeOgg(const std::vector<float>& samples) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 1, kFixtureRate, 0.5f) != 0) throw std::runtime_error("vorbis set-up failed");
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);

  std::string out;
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  // A decoder needs the three headers first and in this order.
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  // Flushing ends the header page here, so that audio starts on a fresh page as the Vorbis mapping
  // requires.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) AppendPage(&out, page);

  float** buffer = vorbis_analysis_buffer(&dsp, samples.size());
  std::copy(samples.begin(), samples.end(), buffer[0]);
  vorbis_analysis_wrote(&dsp, samples.size());
  // A write of zero samples marks the end of the stream; without it the encoder would keep waiting
  // for more input and the last blocks would not come out.
  vorbis_analysis_wrote(&dsp, 0);
  ogg_packet packet;
  // One block may complete no packet or several, and a packet may not fill a page, hence the
  // nested loops and the final flush.
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    vorbis_analysis(&block, 0);
    vorbis_bitrate_addblock(&block);
    while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
      ogg_stream_packetin(&stream, &packet);
      while (ogg_stream_pageout(&stream, &page)) AppendPage(&out, page);
    }
  }
  while (ogg_stream_flush(&stream, &page)) AppendPage(&out, page);

  // Cleared in reverse order of set-up, because the block refers to the DSP state and that state
  // refers to the info.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<float> ReadStereo16(const std::string& raw) {
  // A frame is 4 bytes, 2 for each channel; an incomplete last frame is dropped, so 10 bytes give
  // 2 samples.
  std::vector<float> left(raw.size() / 4);
  for (size_t i = 0; i < left.size(); ++i) {
    // The unsigned casts stop a low byte of 0x80 or more from sign-extending over the high byte.
    // Bytes 00 80 give -32768, which becomes -1.
    int16_t s = (int16_t)((uint8_t)raw[4 * i] | (uint8_t)raw[4 * i + 1] << 8);
    left[i] = s / 32768.0f;
  }
  return left;
}

std::vector<Burst> FindBursts(const std::vector<float>& samples) {
  // In samples, 441 (10 ms) and 2205 (50 ms). Burst edges therefore fall on multiples of 441, and
  // a tail shorter than a window is not examined.
  const size_t window = kFixtureRate / 100, bridge = kFixtureRate / 20;
  std::vector<Burst> bursts;
  for (size_t start = 0; start + window <= samples.size(); start += window) {
    double sum = 0;
    for (size_t i = start; i < start + window; ++i) sum += samples[i] * samples[i];
    // The limit is on the root mean square, so a steady sine needs an amplitude of about 0.0142 to
    // count as audible.
    if (std::sqrt(sum / window) < 0.01) continue;
    // Five silent windows (2205 samples) are still bridged; six (2646) start a new burst.
    if (!bursts.empty() && start - bursts.back().end <= bridge)
      bursts.back().end = start + window;
    else
      bursts.push_back({start, start + window});
  }
  return bursts;
}

float ToneLevel(const std::vector<float>& samples, const Burst& burst, float frequency) {
  // Goertzel over the burst less 20 ms at each end.
  size_t margin = kFixtureRate / 50;
  // A burst of 40 ms or less has nothing left between its margins and reads as 0.
  if (burst.end - burst.begin <= 2 * margin) return 0;
  size_t begin = burst.begin + margin, end = burst.end - margin;
  double coefficient = 2 * std::cos(2 * M_PI * frequency / kFixtureRate), s1 = 0, s2 = 0;
  for (size_t i = begin; i < end; ++i) {
    double s0 = samples[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  // A sine of amplitude A over N samples has a magnitude near A * N / 2, so doubling and dividing
  // by N gives A back. Rounding can push a power near zero below it, hence the max before the
  // root.
  return (float)(2 * std::sqrt(std::max(power, 0.0)) / (end - begin));
}

// Covers the burst up to its edges, unlike ToneLevel, and grows with its length, so only bursts of
// similar duration compare directly.
double Energy(const std::vector<float>& samples, const Burst& burst) {
  double sum = 0;
  for (size_t i = burst.begin; i < burst.end; ++i) sum += samples[i] * samples[i];
  return sum;
}
