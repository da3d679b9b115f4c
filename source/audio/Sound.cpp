// Sound output over the Os layer's voices.
#include "audio/Sound.h"

#include <cstdlib>
#include <string>

#include "assets/InputStream.h"
#include "base/Base.h"
#include "platform/Os.h"

namespace {

// The one manager, while it exists.
SoundManager* gSoundManager = 0;

}  // namespace

SoundManager::SoundManager() : is_initialized_(false), volume_(1.0f) {
  gSoundManager = this;
  std::string error;
  is_initialized_ = Os::StartAudio(&error);
  if (!is_initialized_) {
    LOG("Sound output is off (%s); sounds play silently", error.c_str());
    return;
  }
  generations_.assign(Os::kVoices, 0);
  SetVolume(volume_);
}

SoundManager::~SoundManager() {
  if (is_initialized_) Os::StopAudio();
  gSoundManager = 0;
}

void SoundManager::SetVolume(float volume) {
  volume_ = volume;
  if (is_initialized_) Os::SetAudioVolume(volume);
}

// Mixing runs on the platform's own audio thread; nothing is left to do once a frame.
void SoundManager::Think() {}

void SoundManager::PauseAll() {
  if (is_initialized_) Os::PauseAudio(true);
}

void SoundManager::ResumeAll() {
  if (is_initialized_) Os::PauseAudio(false);
}

void SoundManager::StopAll() {
  if (is_initialized_) Os::StopAllVoices();
}

bool SoundSource::IsCurrent() const {
  return voice_ >= 0 && gSoundManager && gSoundManager->generations_[voice_] == generation_ &&
         Os::IsVoicePlaying(voice_);
}

void SoundSource::Stop() {
  if (IsCurrent()) Os::StopVoice(voice_);
}

bool SoundSource::IsStopped() const { return !IsCurrent(); }

void SoundSource::Pause() {
  if (IsCurrent()) Os::PauseVoice(voice_, true);
}

void SoundSource::Resume() {
  if (IsCurrent()) Os::PauseVoice(voice_, false);
}

bool SoundSource::IsPaused() const { return IsCurrent() && Os::IsVoicePaused(voice_); }

SoundSample* SoundSample::Load(InputStream& stream, float volume) {
  if (!stream.IsValid()) return 0;
  int size = 0;
  void* data = ReadAllData(stream, &size);
  OsSound* sound = 0;
  bool loaded = false;
  if (size > 0 && gSoundManager && gSoundManager->IsInitialized()) {
    sound = Os::LoadSound(data, size);
    loaded = sound != 0;
  } else if (size > 0) {
    // Silent, nothing to keep; but a sound that would not decode on a machine with a device
    // fails here too.
    loaded = Os::CanDecodeSound(data, size);
  }
  free(data);
  return loaded ? new SoundSample(sound, volume) : 0;
}

SoundSample::~SoundSample() {
  if (sound_) Os::FreeSound(sound_);
}

SoundSource SoundSample::Play(bool looped, bool paused) {
  if (!sound_ || !gSoundManager) return SoundSource();
  int voice = Os::PlaySound(sound_, looped, paused, volume_);
  if (voice < 0) return SoundSource();
  return SoundSource(voice, ++gSoundManager->generations_[voice]);
}
