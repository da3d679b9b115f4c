// Sound output: the SoundManager owned by the hub, SoundSample for a sound decoded into memory
// and SoundSource for one playing instance of it. Without a working audio device the manager
// stays off: it says so once in the log, and everything plays silently from then on.
#ifndef TARNWICK_SOUND_H
#define TARNWICK_SOUND_H

#include <vector>

class InputStream;
struct OsSound;

class SoundManager {
 public:
  // Starts sound output; there is no later retry.
  SoundManager();
  ~SoundManager();

  bool IsInitialized() const { return is_initialized_; }
  float GetVolume() const { return volume_; }
  // The master volume over every sound, 0 to 1.
  void SetVolume(float volume);
  // The per-frame update, called by System::Think.
  void Think();
  // Holds or releases every sound at once; a sound paused on its own stays paused.
  void PauseAll();
  void ResumeAll();
  void StopAll();

 private:
  friend class SoundSample;
  friend class SoundSource;

  bool is_initialized_;
  float volume_;
  // Per voice, how many sounds have started on it: a source remembers the count of its start,
  // so it still knows it has finished after the voice went on to another sound.
  std::vector<unsigned> generations_;
};

// One playing instance; a value, and copies refer to the same instance. Once the instance has
// ended (finished, stopped, or never started because sound is off or every voice was busy) it
// reports stopped for good, and its operations do nothing.
class SoundSource {
 public:
  SoundSource() : voice_(-1), generation_(0) {}

  void Stop();
  bool IsStopped() const;
  void Pause();
  void Resume();
  bool IsPaused() const;

 private:
  friend class SoundSample;
  SoundSource(int voice, unsigned generation) : voice_(voice), generation_(generation) {}
  // Whether the voice still plays this instance.
  bool IsCurrent() const;

  int voice_;
  unsigned generation_;
};

class SoundSample {
 public:
  // A new sample with the rest of the stream decoded into memory (Ogg Vorbis or WAV), played at
  // `volume` (0 to 1), or null when the stream is invalid or does not decode. With sound off
  // nothing can be decoded: any stream with data gives a sample that plays silently, so that a
  // missing sound is still caught on a machine without audio.
  static SoundSample* Load(InputStream& stream, float volume);
  ~SoundSample();

  SoundSource Play(bool looped, bool paused);

 private:
  SoundSample(OsSound* sound, float volume) : sound_(sound), volume_(volume) {}
  SoundSample(const SoundSample&) = delete;
  SoundSample& operator=(const SoundSample&) = delete;

  OsSound* sound_;  // null when sound is off
  float volume_;
};

#endif
