// PlaySound through the real executable: the game writes its audio to a file (SDL's disk
// device), and the tests find each sound there again by its tone. Also the bad inputs: missing
// and corrupt sound files, and a machine without an audio device.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "GameRun.h"
#include "SoundFixtures.h"

namespace {

const char* kWrap =
    "function core__loadfile(name) dofile(name) end\n"
    "function loop_wrap(ms) loop(ms) end\n";

// Runs `steps`, a Lua list of {time in ms, function}, each in the first frame at or after its
// time, and ends the game 400 ms after the last. The audio goes to audio.raw.
GameResult RunSteps(std::map<std::string, std::string> files, const std::string& steps,
                    const std::string& audio_driver = "disk") {
  files["data/wrap.lua"] = kWrap;
  files["main.lua"] =
      "steps = " + steps +
      "\n"
      "now, next = 0, 1\n"
      "function loop(ms)\n"
      "  now = now + ms\n"
      "  while steps[next] and steps[next][1] <= now do steps[next][2](); next = next + 1 end\n"
      "  if not steps[next] and now >= steps[#steps][1] + 400 then TriggerExit() end\n"
      "end\n";
  return RunGame(files, {"--noreport"}, {{"SDL_AUDIODRIVER", audio_driver}, {"SDL_DISKAUDIOFILE", "audio.raw"}});
}

const std::string kWav440 = MakeWav(Tone(440, 300, 0.25f));
const std::string kOgg1000 = MakeOgg(Tone(1000, 300, 0.25f));

// Which of the two fixture tones each burst of the output carries: 440, 1000, or 0 when it is
// neither or both.
std::vector<int> BurstTones(const GameResult& r) {
  std::vector<float> out = ReadStereo16(ReadFile(r.dir + "/audio.raw"));
  std::vector<int> tones;
  for (const Burst& b : FindBursts(out)) {
    bool low = ToneLevel(out, b, 440) > 0.15f, high = ToneLevel(out, b, 1000) > 0.15f;
    tones.push_back(low == high ? 0 : low ? 440 : 1000);
  }
  return tones;
}

TEST(SoundGame, TheFileOfEachNamePlays) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::string steps;
    std::vector<int> tones;
  } cases[] = {
      {"an .ogg wins over the .wav of the same name",
       {{"data/beep.ogg", kOgg1000}, {"data/beep.wav", kWav440}},
       "{{0, function() PlaySound('beep') end}}",
       {1000}},
      {"a lone .wav plays", {{"data/beep.wav", kWav440}}, "{{0, function() PlaySound('beep') end}}", {440}},
      {"a corrupt .ogg is passed over for the .wav",
       {{"data/beep.ogg", kOgg1000.substr(0, 60) + std::string(2000, '\x33')}, {"data/beep.wav", kWav440}},
       "{{0, function() PlaySound('beep') end}}",
       {440}},
      // Were the name loaded again, the .ogg put in place meanwhile would win.
      {"the second PlaySound of a name reads no file",
       {{"data/beep.wav", kWav440}, {"data/later.ogg", kOgg1000}},
       "{{0, function() PlaySound('beep') end},\n"
       " {20, function() assert(os.remove('data/beep.wav')); assert(os.rename('data/later.ogg', 'data/beep.ogg')) "
       "end},\n"
       " {600, function() PlaySound('beep') end}}",
       {440, 440}},
      {"sounds of different names",
       {{"data/low.wav", kWav440}, {"data/high.ogg", kOgg1000}},
       "{{0, function() PlaySound('high') end}, {600, function() PlaySound('low') end}}",
       {1000, 440}},
  };
  for (const Case& c : cases) {
    GameResult r = RunSteps(c.files, c.steps);
    ASSERT_EQ(r.exit_code, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(BurstTones(r), c.tones) << c.name;
    EXPECT_EQ(r.Find("Sound output is off"), -1) << c.name;
  }
}

TEST(SoundGame, TwoPlaySoundsInOneFrameOverlap) {
  // Noise, so that two copies add up in energy whatever their offset.
  GameResult r = RunSteps({{"data/hiss.wav", MakeWav(Noise(300, 0.2f))}},
                          "{{0, function() PlaySound('hiss') end},\n"
                          " {600, function() PlaySound('hiss'); PlaySound('hiss') end}}");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::vector<float> out = ReadStereo16(ReadFile(r.dir + "/audio.raw"));
  std::vector<Burst> bursts = FindBursts(out);
  ASSERT_EQ(bursts.size(), 2u);
  EXPECT_NEAR(bursts[0].Ms(), 300, 30);
  // Played one after the other they would last twice as long; one cutting off the other would
  // leave the energy of one.
  EXPECT_LT(bursts[1].Ms(), 360u);
  EXPECT_GT(Energy(out, bursts[1]), 1.7 * Energy(out, bursts[0]));
}

TEST(SoundGame, AMissingSoundStopsTheGameWithOrWithoutAudio) {
  struct Case {
    const char* driver;
    std::map<std::string, std::string> files;
  } cases[] = {
      {"disk", {}},
      {"disk", {{"data/beep.ogg", "OggS and nothing more"}}},
      {"no-such-driver", {}},
      // A silent machine still decodes the file, so a broken sound fails there too.
      {"no-such-driver", {{"data/beep.ogg", "OggS and nothing more"}}},
      {"no-such-driver", {{"data/beep.wav", kWav440.substr(0, 30)}}},
  };
  for (const Case& c : cases) {
    GameResult r = RunSteps(c.files, "{{0, function() PlaySound('beep') end}}", c.driver);
    EXPECT_EQ(r.exit_code, 1) << c.driver << "\n" << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("Error at [^\n]*ScriptInterface\\.cpp:[0-9]+ - 0\n")))
        << c.driver << "\n" << r.out;
  }
}

TEST(SoundGame, WithoutAnAudioDeviceTheGameRunsOnSilently) {
  GameResult r = RunSteps({{"data/beep.wav", kWav440}},
                          "{{0, function() PlaySound('beep'); PlaySound('beep') end},\n"
                          " {300, function() PlaySound('beep'); print('still running') end}}",
                          "no-such-driver");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  int off = r.Find("Sound output is off");
  ASSERT_GE(off, 0) << r.out;
  EXPECT_EQ(r.Find("Sound output is off", off + 1), -1) << "logged once";
  EXPECT_GE(r.Find("still running"), 0);
  EXPECT_FALSE(FileExists(r.dir + "/audio.raw"));
}

}  // namespace
