// Sound output on SDL2_mixer: its channels are our voices.
//
// SDL_mixer has no pause over all channels that leaves each channel's own pause alone, so both
// pauses are kept here and a channel is held while either is on.
#include "platform/Os.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <string>

struct OsSound {
  Mix_Chunk* chunk;
};

namespace {

bool gAudioPaused = false;
bool gVoicePaused[Os::kVoices] = {};
// When each voice's sound started, counted in sounds started.
unsigned long long gVoiceStart[Os::kVoices] = {};
unsigned long long gStarts = 0;

bool IsVoice(int voice) { return voice >= 0 && voice < Os::kVoices; }

int MixerVolume(float volume) { return (int)(std::min(std::max(volume, 0.0f), 1.0f) * MIX_MAX_VOLUME + 0.5f); }

void ApplyPause(int voice) {
  if (gAudioPaused || gVoicePaused[voice])
    Mix_Pause(voice);
  else
    Mix_Resume(voice);
}

// Starts SDL's audio and opens the mixer on its device, or returns false with the reason.
bool OpenMixer(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  // Ogg Vorbis decoding may be a library SDL_mixer loads on demand; WAV is built in.
  Mix_Init(MIX_INIT_OGG);
  // 1024 frames at 44.1 kHz: about 23 ms from a PlaySound to the speaker.
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    *error = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

void CloseMixer() {
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

bool Os::StartAudio(std::string* error) {
  if (!OpenMixer(error)) return false;
  Mix_AllocateChannels(kVoices);
  // SDL_mixer marks a paused channel with the tick of the pause, and a tick of 0 reads as not
  // paused: a pause in the first millisecond of SDL's clock would not hold.
  while (SDL_GetTicks() == 0) SDL_Delay(1);
  gAudioPaused = false;
  std::fill(gVoicePaused, gVoicePaused + kVoices, false);
  std::fill(gVoiceStart, gVoiceStart + kVoices, 0);
  return true;
}

void Os::StopAudio() { CloseMixer(); }

bool Os::CanDecodeSound(const void* data, int size) {
  // Without started audio the mixer opens for the while on SDL's silent device, which decodes
  // to the same format.
  bool started = Mix_QuerySpec(0, 0, 0) != 0;
  if (!started) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    std::string error;
    bool opened = OpenMixer(&error);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!opened) return false;
  }
  OsSound* sound = LoadSound(data, size);
  if (sound) FreeSound(sound);
  if (!started) CloseMixer();
  return sound != 0;
}

OsSound* Os::LoadSound(const void* data, int size) {
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(data, size), 1);
  return chunk ? new OsSound{chunk} : 0;
}

void Os::FreeSound(OsSound* sound) {
  Mix_FreeChunk(sound->chunk);
  delete sound;
}

int Os::PlaySound(OsSound* sound, bool looped, bool paused, float volume) {
  // The voice is chosen here rather than by SDL_mixer so that its volume is set before the
  // sound starts. The mixing thread only ever frees voices, so a free one stays free.
  int voice = 0;
  while (voice < kVoices && Mix_Playing(voice)) ++voice;
  if (voice == kVoices) {
    // All busy: the sound started longest ago makes way, as a new sound matters more.
    voice = (int)(std::min_element(gVoiceStart, gVoiceStart + kVoices) - gVoiceStart);
    Mix_HaltChannel(voice);
  }
  Mix_Volume(voice, MixerVolume(volume));
  if (Mix_PlayChannel(voice, sound->chunk, looped ? -1 : 0) < 0) return -1;
  gVoicePaused[voice] = paused;
  gVoiceStart[voice] = ++gStarts;
  // Starting resets SDL_mixer's pause of the channel.
  if (gAudioPaused || paused) Mix_Pause(voice);
  return voice;
}

bool Os::IsVoicePlaying(int voice) { return IsVoice(voice) && Mix_Playing(voice); }

void Os::StopVoice(int voice) {
  if (IsVoice(voice)) Mix_HaltChannel(voice);
}

void Os::PauseVoice(int voice, bool paused) {
  if (!IsVoice(voice)) return;
  gVoicePaused[voice] = paused;
  ApplyPause(voice);
}

bool Os::IsVoicePaused(int voice) { return IsVoice(voice) && gVoicePaused[voice]; }

void Os::SetAudioVolume(float volume) { Mix_MasterVolume(MixerVolume(volume)); }

void Os::PauseAudio(bool paused) {
  gAudioPaused = paused;
  for (int voice = 0; voice < kVoices; ++voice) ApplyPause(voice);
}

void Os::StopAllVoices() { Mix_HaltChannel(-1); }
