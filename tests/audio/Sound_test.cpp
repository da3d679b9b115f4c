// Samples and playing instances in this process, on SDL's disk audio device (which consumes
// sound at the real rate and writes what it plays to a file): loading from memory, volumes,
// independent instances, a finished instance that stays finished after its voice went on to
// another sound, pauses and stopping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "assets/InputStream.h"
#include "audio/Sound.h"
#include "core/System.h"
#include "GameRun.h"
#include "platform/Os.h"
#include "SoundFixtures.h"

namespace {

std::string gOutput;

class SoundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (system()) return;
    gOutput = MakeScratchDirectory() + "/audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", gOutput.c_str(), 1);
    setenv("TARNWICK_UNATTENDED", "1", 1);
    // The hub starts threads, which a forked death test would lack.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    System::Init();
  }
  void SetUp() override {
    ASSERT_TRUE(sound_manager()->IsInitialized());
    sound_manager()->StopAll();
    sound_manager()->ResumeAll();
  }

  static SoundSample* LoadBytes(const std::string& bytes, float volume = 1.0f) {
    void* copy = malloc(bytes.size());
    memcpy(copy, bytes.data(), bytes.size());
    InputStream stream(new MemoryInputStreamController(copy, bytes.size(), true));
    return SoundSample::Load(stream, volume);
  }

  // The output written since the last call, once what plays now has reached the file.
  static std::vector<float> NewOutput() {
    static size_t read = 0;
    // Past the device's and the file's buffers.
    Os::Sleep(300);
    std::string raw = ReadFile(gOutput);
    std::vector<float> samples = ReadStereo16(raw.substr(read));
    read = raw.size() / 4 * 4;
    return samples;
  }

  // Waits (at most 5 s) until `done` holds.
  static bool Within5s(const std::function<bool()>& done) {
    for (int waited = 0; waited < 5000; waited += 5) {
      if (done()) return true;
      Os::Sleep(5);
    }
    return done();
  }
};

TEST_F(SoundTest, LoadsOggAndWavFromMemoryAndRefusesTheRest) {
  std::string ogg = MakeOgg(Tone(440, 100, 0.3f));
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"wav", MakeWav(Tone(440, 100, 0.3f)), true},
      {"ogg", ogg, true},
      {"ogg header then garbage", ogg.substr(0, 60) + std::string(400, '\x5a'), false},
      {"text", "not a sound at all", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SoundSample* sample = LoadBytes(c.bytes);
    EXPECT_EQ(sample != 0, c.loads) << c.name;
    delete sample;
  }
  InputStream missing("no/such/file.wav");
  EXPECT_EQ(SoundSample::Load(missing, 1.0f), nullptr);
}

TEST_F(SoundTest, SampleAndMasterVolumesScaleTheOutput) {
  std::string wav = MakeWav(Tone(440, 200, 0.4f));
  struct Case {
    float sample_volume, master_volume, level;
  } cases[] = {{1, 1, 0.4f}, {0.5f, 1, 0.2f}, {1, 0.5f, 0.2f}, {0.5f, 0.5f, 0.1f}};
  NewOutput();
  for (const Case& c : cases) {
    SoundSample* sample = LoadBytes(wav, c.sample_volume);
    ASSERT_TRUE(sample);
    sound_manager()->SetVolume(c.master_volume);
    SoundSource source = sample->Play(false, false);
    ASSERT_TRUE(Within5s([&] { return source.IsStopped(); }));
    std::vector<float> out = NewOutput();
    std::vector<Burst> bursts = FindBursts(out);
    ASSERT_EQ(bursts.size(), 1u) << c.sample_volume << " " << c.master_volume;
    EXPECT_NEAR(ToneLevel(out, bursts[0], 440), c.level, 0.02) << c.sample_volume << " " << c.master_volume;
    delete sample;
  }
  sound_manager()->SetVolume(1);
}

TEST_F(SoundTest, AFinishedInstanceStaysFinishedWhenItsVoiceIsReused) {
  SoundSample* shortest = LoadBytes(MakeWav(Tone(440, 50, 0.3f)));
  SoundSample* longer = LoadBytes(MakeWav(Tone(440, 3000, 0.3f)));
  ASSERT_TRUE(shortest && longer);
  SoundSource first = shortest->Play(false, false);
  EXPECT_FALSE(first.IsStopped());
  ASSERT_TRUE(Within5s([&] { return first.IsStopped(); }));
  // Every voice is free again, so the next sound takes the one the first used.
  SoundSource second = longer->Play(false, false);
  SoundSource copy = first;
  EXPECT_TRUE(first.IsStopped());
  EXPECT_TRUE(copy.IsStopped());
  EXPECT_FALSE(second.IsStopped());
  // The finished instance must not reach the sound that now plays on its voice.
  first.Pause();
  EXPECT_FALSE(second.IsPaused());
  EXPECT_FALSE(first.IsPaused());
  first.Stop();
  EXPECT_FALSE(second.IsStopped());
  second.Stop();
  EXPECT_TRUE(second.IsStopped());
  delete shortest;
  delete longer;
}

TEST_F(SoundTest, InstancesOfOneSampleAreIndependent) {
  SoundSample* sample = LoadBytes(MakeWav(Tone(440, 3000, 0.3f)));
  ASSERT_TRUE(sample);
  SoundSource a = sample->Play(false, false), b = sample->Play(false, false);
  EXPECT_FALSE(a.IsStopped());
  EXPECT_FALSE(b.IsStopped());
  a.Stop();
  EXPECT_TRUE(a.IsStopped());
  EXPECT_FALSE(b.IsStopped());
  a.Stop();  // harmless once stopped
  EXPECT_FALSE(b.IsStopped());
  delete sample;
}

TEST_F(SoundTest, LoopedAndPausedInstancesOutliveTheirLength) {
  SoundSample* sample = LoadBytes(MakeWav(Tone(440, 50, 0.3f)));
  ASSERT_TRUE(sample);
  SoundSource looped = sample->Play(true, false);
  SoundSource paused = sample->Play(false, true);
  SoundSource once = sample->Play(false, false);
  EXPECT_TRUE(paused.IsPaused());
  EXPECT_FALSE(looped.IsPaused());
  ASSERT_TRUE(Within5s([&] { return once.IsStopped(); }));
  Os::Sleep(200);
  EXPECT_FALSE(looped.IsStopped());
  EXPECT_FALSE(paused.IsStopped());
  paused.Resume();
  EXPECT_FALSE(paused.IsPaused());
  EXPECT_TRUE(Within5s([&] { return paused.IsStopped(); }));
  EXPECT_FALSE(looped.IsStopped());
  looped.Stop();
  EXPECT_TRUE(looped.IsStopped());
  delete sample;
}

TEST_F(SoundTest, WithEveryVoiceBusyTheOldestMakesWay) {
  SoundSample* sample = LoadBytes(MakeWav(Tone(440, 50, 0.3f)));
  ASSERT_TRUE(sample);
  // Looped and held, none of them ends by itself.
  std::vector<SoundSource> busy;
  for (int i = 0; i < Os::kVoices; ++i) busy.push_back(sample->Play(true, true));
  SoundSource newest = sample->Play(false, true);
  EXPECT_FALSE(newest.IsStopped()) << "the new sound plays";
  EXPECT_TRUE(busy[0].IsStopped()) << "in place of the oldest";
  for (int i = 1; i < Os::kVoices; ++i) ASSERT_FALSE(busy[i].IsStopped()) << i;
  SoundSource next = sample->Play(false, true);
  EXPECT_FALSE(next.IsStopped());
  EXPECT_TRUE(busy[1].IsStopped());
  EXPECT_FALSE(newest.IsStopped()) << "the first replacement is no longer the oldest";
  sound_manager()->StopAll();
  delete sample;
}

TEST_F(SoundTest, PauseAllKeepsEachInstancesOwnPause) {
  SoundSample* sample = LoadBytes(MakeWav(Tone(440, 100, 0.3f)));
  ASSERT_TRUE(sample);
  SoundSource own = sample->Play(false, false), other = sample->Play(false, false);
  own.Pause();
  sound_manager()->PauseAll();
  SoundSource started_while_held = sample->Play(false, false);
  Os::Sleep(300);
  // Held, none of them has advanced to its end.
  EXPECT_FALSE(own.IsStopped());
  EXPECT_FALSE(other.IsStopped());
  EXPECT_FALSE(started_while_held.IsStopped());
  EXPECT_FALSE(other.IsPaused());
  sound_manager()->ResumeAll();
  EXPECT_TRUE(own.IsPaused());
  EXPECT_TRUE(Within5s([&] { return other.IsStopped() && started_while_held.IsStopped(); }));
  EXPECT_FALSE(own.IsStopped());
  sound_manager()->StopAll();
  EXPECT_TRUE(own.IsStopped());
  delete sample;
}

}  // namespace
