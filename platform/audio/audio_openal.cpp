// The real sound output: OpenAL Soft on the default device, files decoded by
// libsndfile. Each channel is one OpenAL source; music streams queue buffers
// on a source of their own and are refilled by update().
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_file.h"
#include "platform/library_messages.h"

namespace hm::platform {
namespace {

// At most 64 OpenAL sources are made; create_voices keeps fewer if the device refuses more.
constexpr int k_max_voices = 64;
// Channel handles are serial << 12 | voice index, and 12 bits cover the 64 voices with room to
// spare.
constexpr int k_slot_bits = 12;
constexpr int k_slot_mask = (1 << k_slot_bits) - 1;
// Each stream cycles through 4 buffers of 8192 frames. At 44100 Hz those 32768 frames last about
// 743 ms, which is how long update can be skipped before a stream runs dry.
constexpr int k_stream_buffers = 4;
constexpr int k_stream_buffer_frames = 8192;

// World coordinates pass through audio_axes_from_world before they reach OpenAL, and set_listener
// converts the same way, so sources and listener share one space.
void set_al_vec(ALuint source, ALenum param, const audio_vec& world) {
  const audio_vec v = audio_axes_from_world(world);
  alSource3f(source, param, v.x, v.y, v.z);
}

// Two channels select 16-bit stereo; any other count is sent as 16-bit mono.
ALenum al_format(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

// Each voice owns one OpenAL source for the backend's lifetime. A channel handle names a voice
// until take_voice gives the voice to another sound or release clears it. Samples and streams are
// owned records indexed by handle - 1, and later loads and opens refill empty slots. All streams
// share pcm_ as scratch space for fill.
class openal_audio final : public audio_backend {
 public:
  openal_audio(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
  ~openal_audio() override;

  // Must succeed before the backend is used; make_openal_audio discards the backend when this
  // returns false.
  bool create_voices();

  int load_sample(const std::string& path, bool flat) override;
  void free_sample(int sample) override;
  bool sample_info(int sample, int& default_frequency, int& length) const override;
  void set_sample_priority(int sample, int priority) override;
  int play_sample(int sample, bool paused) override;
  void set_position(int channel, const audio_vec* position) override;
  void set_volume(int channel, int volume) override;
  void set_loop(int channel, bool loop) override;
  void set_current_position(int channel, int frame) override;
  void set_frequency(int channel, int hz) override;
  void set_priority(int channel, int priority) override;
  void set_paused(int channel, bool paused) override;
  void stop(int channel) override;
  bool is_playing(int channel) const override;
  void set_listener(const audio_vec& position, const audio_vec& forward, const audio_vec& up) override;
  void update() override;
  int open_stream(const std::string& path, bool loop) override;
  int play_stream(int stream) override;
  int stream_time_ms(int stream) const override;
  int stream_length_ms(int stream) const override;
  void close_stream(int stream) override;

 private:
  struct sample_record {
    ALuint buffer = 0;
    int frequency = 0;
    int length = 0;
    int priority = 128;
  };
  struct stream_record {
    sound_file_reader reader;
    bool loop = false;
    bool ended = false;  // the file has been read to its end (and does not loop)
    std::array<ALuint, k_stream_buffers> buffers{};
    std::vector<int> queued_frames;  // frames of each queued buffer, oldest first
    std::int64_t frames_done = 0;    // frames of buffers already played
    // Handle of the channel playing this stream, or -1 while none is; play_stream refuses a stream
    // that already has one.
    int channel = -1;
  };
  struct voice {
    ALuint source = 0;
    int handle = -1;  // -1 free
    int sample = 0;
    int stream = 0;
    int priority = 128;
    bool paused = false;  // held by us (also before the first start)
  };

  voice* find(int channel);
  const voice* find(int channel) const;
  bool voice_busy(const voice& v) const;
  int take_voice(int priority);
  void release(voice& v);
  // Reads the next piece of a stream into `buffer`; false at the end.
  bool fill(stream_record& s, ALuint buffer);
  stream_record* stream_at(int stream);
  const stream_record* stream_at(int stream) const;

  ALCdevice* device_;
  ALCcontext* context_;
  std::vector<voice> voices_;
  std::vector<std::unique_ptr<sample_record>> samples_;  // handle - 1
  std::vector<std::unique_ptr<stream_record>> streams_;  // handle - 1
  // Scratch PCM for fill. alBufferData copies each piece into its buffer, so the next read can
  // reuse this space.
  std::vector<std::int16_t> pcm_;
  int serial_ = 0;
};

// Order matters because OpenAL will not delete a buffer still attached to a source. Streams are
// closed and every source detached before the sample buffers go, and the context is unbound before
// it and its device are destroyed.
openal_audio::~openal_audio() {
  for (std::size_t i = 0; i < streams_.size(); ++i)
    if (streams_[i]) close_stream(static_cast<int>(i) + 1);
  for (voice& v : voices_) {
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    alDeleteSources(1, &v.source);
  }
  for (auto& s : samples_)
    if (s) alDeleteBuffers(1, &s->buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context_);
  alcCloseDevice(device_);
}

bool openal_audio::create_voices() {
  for (int i = 0; i < k_max_voices; ++i) {
    voice v;
    // Any pending error is cleared first so the check sees only this alGenSources. The first
    // failure ends the loop and keeps the sources made so far.
    alGetError();
    alGenSources(1, &v.source);
    if (alGetError() != AL_NO_ERROR) break;
    voices_.push_back(v);
  }
  // Sounds fade as 1 / distance beyond one unit, as the game's sounds expect.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  return !voices_.empty();
}

// --- samples

int openal_audio::load_sample(const std::string& path, bool flat) {
  decoded_sound sound;
  // Returns 0 on any failure; no sample holds 0 because handles start at 1.
  if (!decode_sound_file(path, !flat, sound)) return 0;
  auto s = std::make_unique<sample_record>();
  // With the error state cleared, the one check below catches a failure of either alGenBuffers or
  // alBufferData. The size is in bytes, two per 16-bit value.
  alGetError();
  alGenBuffers(1, &s->buffer);
  alBufferData(s->buffer, al_format(sound.channels), sound.frames.data(),
               static_cast<ALsizei>(sound.frames.size() * sizeof(std::int16_t)), sound.frequency);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &s->buffer);
    return 0;
  }
  s->frequency = sound.frequency;
  s->length = sound.length();
  // The first empty slot is reused, so a freed sample's handle can later name a different sample.
  for (std::size_t i = 0; i < samples_.size(); ++i) {
    if (!samples_[i]) {
      samples_[i] = std::move(s);
      return static_cast<int>(i) + 1;
    }
  }
  samples_.push_back(std::move(s));
  return static_cast<int>(samples_.size());
}

void openal_audio::free_sample(int sample) {
  if (sample < 1 || sample > static_cast<int>(samples_.size()) || !samples_[sample - 1]) return;
  // Every voice still holding this sample is released first, since its buffer cannot be deleted
  // while attached to a source.
  for (voice& v : voices_)
    if (v.handle >= 0 && v.sample == sample) release(v);
  alDeleteBuffers(1, &samples_[sample - 1]->buffer);
  samples_[sample - 1].reset();
}

bool openal_audio::sample_info(int sample, int& default_frequency, int& length) const {
  if (sample < 1 || sample > static_cast<int>(samples_.size()) || !samples_[sample - 1]) return false;
  default_frequency = samples_[sample - 1]->frequency;
  length = samples_[sample - 1]->length;
  return true;
}

void openal_audio::set_sample_priority(int sample, int priority) {
  if (sample < 1 || sample > static_cast<int>(samples_.size()) || !samples_[sample - 1]) return;
  // Only play_sample reads this, copying it into the voice, so channels already playing keep their
  // priority.
  samples_[sample - 1]->priority = std::clamp(priority, 0, audio_max_priority);
}

// --- channels

bool openal_audio::voice_busy(const voice& v) const {
  // A voice with no handle is free. Paused voices, including ones started paused and never played,
  // and all stream voices count as busy whatever the source reports. A sample voice whose source
  // has stopped counts as free even though it keeps its handle.
  if (v.handle < 0) return false;
  if (v.paused || v.stream) return true;
  ALint state = AL_STOPPED;
  alGetSourcei(v.source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING || state == AL_PAUSED;
}

void openal_audio::release(voice& v) {
  // Setting AL_BUFFER to 0 on the stopped source detaches the sample buffer or the whole stream
  // queue. The stream then forgets its channel and queued frame counts, so play_stream can start
  // it again.
  alSourceStop(v.source);
  alSourcei(v.source, AL_BUFFER, 0);
  if (v.stream) {
    if (stream_record* s = stream_at(v.stream)) {
      s->channel = -1;
      s->queued_frames.clear();
    }
  }
  v.handle = -1;
  v.sample = 0;
  v.stream = 0;
  v.paused = false;
}

int openal_audio::take_voice(int priority) {
  int chosen = -1;
  int victim = -1;
  // Takes the first free voice. Otherwise it takes the lowest-priority sample voice at or below
  // the request, the earliest among equals, and never a stream voice. Example: busy priorities 90,
  // 40, 40 and a request of 50 take voice 1.
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i) {
    const voice& v = voices_[i];
    if (!voice_busy(v)) {
      chosen = i;
      break;
    }
    if (!v.stream && v.priority <= priority && (victim < 0 || v.priority < voices_[victim].priority))
      victim = i;
  }
  if (chosen < 0) chosen = victim;
  if (chosen < 0) return -1;
  voice& v = voices_[chosen];
  // A stopped or displaced sample voice still holds a handle and a buffer, so it is released
  // before the new sound is set up.
  if (v.handle >= 0) release(v);
  // The serial wraps within 19 bits to keep handles non-negative. Example: serial 7 on voice 3
  // gives 7 * 4096 + 3 = 28675, and voice 3's previous handle no longer matches in find.
  serial_ = (serial_ + 1) & 0x7ffff;
  v.handle = (serial_ << k_slot_bits) | chosen;
  // A fresh channel: flat, full volume, natural pitch, from the start.
  alSourcei(v.source, AL_LOOPING, AL_FALSE);
  alSourcef(v.source, AL_GAIN, 1.0f);
  alSourcef(v.source, AL_PITCH, 1.0f);
  alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(v.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  return chosen;
}

int openal_audio::play_sample(int sample, bool paused) {
  if (sample < 1 || sample > static_cast<int>(samples_.size()) || !samples_[sample - 1]) return -1;
  const sample_record& s = *samples_[sample - 1];
  // The sample's current priority decides which voice it may displace and is also copied into the
  // voice.
  const int index = take_voice(s.priority);
  if (index < 0) return -1;
  voice& v = voices_[index];
  v.sample = sample;
  v.priority = s.priority;
  // A voice started paused gets its buffer but is not played. It stays busy through the paused
  // flag until set_paused(false) starts it.
  v.paused = paused;
  alSourcei(v.source, AL_BUFFER, static_cast<ALint>(s.buffer));
  if (!paused) alSourcePlay(v.source);
  return v.handle;
}

openal_audio::voice* openal_audio::find(int channel) {
  return const_cast<voice*>(static_cast<const openal_audio*>(this)->find(channel));
}

// Negative handles give nullptr. Otherwise the low bits pick a voice, which is returned only while
// it carries the same handle, so handles of released or reused voices give nullptr.
const openal_audio::voice* openal_audio::find(int channel) const {
  if (channel < 0) return nullptr;
  const int slot = channel & k_slot_mask;
  if (slot >= static_cast<int>(voices_.size())) return nullptr;
  const voice& v = voices_[slot];
  return v.handle == channel ? &v : nullptr;
}

void openal_audio::set_position(int channel, const audio_vec* position) {
  voice* v = find(channel);
  if (!v) return;
  // Without a position the source is made relative at the origin, so it is heard at the listener.
  // With one it becomes absolute at the converted world position.
  if (!position) {
    alSourcei(v->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(v->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  } else {
    alSourcei(v->source, AL_SOURCE_RELATIVE, AL_FALSE);
    set_al_vec(v->source, AL_POSITION, *position);
  }
}

void openal_audio::set_volume(int channel, int volume) {
  // Example: a volume of 128 gives a gain of 128 / 255, about 0.50.
  if (voice* v = find(channel))
    alSourcef(v->source, AL_GAIN, static_cast<float>(std::clamp(volume, 0, audio_max_volume)) / 255.0f);
}

void openal_audio::set_loop(int channel, bool loop) {
  voice* v = find(channel);
  // Streams ignore this, because their looping comes from stream_record::loop when fill rewinds
  // the file.
  if (v && !v->stream) alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void openal_audio::set_current_position(int channel, int frame) {
  voice* v = find(channel);
  // Negative frames start from 0. Streams ignore this because their source holds only the few
  // pieces queued.
  if (v && !v->stream) alSourcei(v->source, AL_SAMPLE_OFFSET, std::max(0, frame));
}

void openal_audio::set_frequency(int channel, int hz) {
  voice* v = find(channel);
  // Pitch is the requested rate divided by the sound's own rate. Example: 22050 Hz on a 44100 Hz
  // sample gives pitch 0.5. Non-positive rates, and sounds with no known rate, leave the pitch
  // alone.
  if (!v || hz <= 0) return;
  int natural = 0;
  if (v->stream) {
    if (const stream_record* s = stream_at(v->stream)) natural = s->reader.frequency();
  } else if (v->sample >= 1 && v->sample <= static_cast<int>(samples_.size()) && samples_[v->sample - 1]) {
    natural = samples_[v->sample - 1]->frequency;
  }
  if (natural <= 0) return;
  alSourcef(v->source, AL_PITCH, static_cast<float>(hz) / static_cast<float>(natural));
}

void openal_audio::set_priority(int channel, int priority) {
  // Only take_voice's choice of victim reads this; playback itself is unchanged.
  if (voice* v = find(channel)) v->priority = std::clamp(priority, 0, audio_max_priority);
}

void openal_audio::set_paused(int channel, bool paused) {
  voice* v = find(channel);
  // Returning when nothing changes matters, because alSourcePlay on a source that is already
  // playing restarts it from the beginning.
  if (!v || v->paused == paused) return;
  v->paused = paused;
  if (paused)
    alSourcePause(v->source);
  else
    alSourcePlay(v->source);
}

void openal_audio::stop(int channel) {
  // release clears the handle, so it is invalid afterwards.
  if (voice* v = find(channel)) release(*v);
}

bool openal_audio::is_playing(int channel) const {
  const voice* v = find(channel);
  // Following voice_busy, paused channels and stream channels that have reached their end still
  // report playing.
  return v && voice_busy(*v);
}

void openal_audio::set_listener(const audio_vec& position, const audio_vec& forward, const audio_vec& up) {
  const audio_vec p = audio_axes_from_world(position);
  const audio_vec f = audio_axes_from_world(forward);
  const audio_vec u = audio_axes_from_world(up);
  alListener3f(AL_POSITION, p.x, p.y, p.z);
  // AL_ORIENTATION takes the forward vector and then the up vector, six floats in all.
  const ALfloat orientation[6] = {f.x, f.y, f.z, u.x, u.y, u.z};
  alListenerfv(AL_ORIENTATION, orientation);
}

void openal_audio::update() {
  // Must be called regularly. For each stream on a live voice, every buffer OpenAL has finished is
  // unqueued, its frames are added to frames_done, and it is refilled and queued again. Once fill
  // reports the end, finished buffers stay unqueued, so the queue drains and the source stops.
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    stream_record* s = streams_[i].get();
    if (!s) continue;
    voice* v = find(s->channel);
    if (!v) continue;
    ALint processed = 0;
    alGetSourcei(v->source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(v->source, 1, &buffer);
      if (!s->queued_frames.empty()) {
        // queued_frames follows queue order, so its front count belongs to the buffer just
        // unqueued.
        s->frames_done += s->queued_frames.front();
        s->queued_frames.erase(s->queued_frames.begin());
      }
      if (fill(*s, buffer)) alSourceQueueBuffers(v->source, 1, &buffer);
    }
    // A source that ran dry while data remains (a long frame) starts again.
    ALint state = AL_STOPPED;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED && !v->paused && !s->queued_frames.empty()) alSourcePlay(v->source);
  }
}

// --- streams

openal_audio::stream_record* openal_audio::stream_at(int stream) {
  return const_cast<stream_record*>(static_cast<const openal_audio*>(this)->stream_at(stream));
}

const openal_audio::stream_record* openal_audio::stream_at(int stream) const {
  // Handles are 1-based; handles out of range and closed slots both give nullptr.
  if (stream < 1 || stream > static_cast<int>(streams_.size())) return nullptr;
  return streams_[stream - 1].get();
}

bool openal_audio::fill(stream_record& s, ALuint buffer) {
  // Once the end has been reached, no further reads happen, including for a looping stream whose
  // rewind failed.
  if (s.ended) return false;
  int got = s.reader.read(pcm_, k_stream_buffer_frames);
  // A looping stream that reads nothing at the end rewinds and reads again, so the next buffer
  // continues from the start of the file.
  if (got == 0 && s.loop && s.reader.rewind()) got = s.reader.read(pcm_, k_stream_buffer_frames);
  if (got == 0) {
    s.ended = true;
    return false;
  }
  // The size is in bytes: 8192 stereo frames give 8192 * 2 * 2 = 32768 bytes.
  alBufferData(buffer, al_format(s.reader.channels()), pcm_.data(),
               static_cast<ALsizei>(static_cast<std::size_t>(got) * s.reader.channels() * sizeof(std::int16_t)),
               s.reader.frequency());
  // The frame count is kept so that update and stream_time_ms can count played time buffer by
  // buffer.
  s.queued_frames.push_back(got);
  return true;
}

int openal_audio::open_stream(const std::string& path, bool loop) {
  auto s = std::make_unique<stream_record>();
  // On failure the record is discarded and 0, which no stream uses, is returned.
  if (!s->reader.open(path)) return 0;
  s->loop = loop;
  alGetError();
  alGenBuffers(k_stream_buffers, s->buffers.data());
  if (alGetError() != AL_NO_ERROR) return 0;
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    if (!streams_[i]) {
      streams_[i] = std::move(s);
      return static_cast<int>(i) + 1;
    }
  }
  streams_.push_back(std::move(s));
  return static_cast<int>(streams_.size());
}

int openal_audio::play_stream(int stream) {
  stream_record* s = stream_at(stream);
  // A stream can play on only one channel at a time.
  if (!s || s->channel >= 0) return -1;
  // At audio_max_priority it can displace any sample voice, since sample priorities are clamped no
  // higher.
  const int index = take_voice(audio_max_priority);
  if (index < 0) return -1;
  voice& v = voices_[index];
  v.stream = stream;
  v.priority = audio_max_priority;
  s->channel = v.handle;
  // Up to four buffers are filled; a short file queues fewer, and the source is started even when
  // nothing was queued.
  for (ALuint buffer : s->buffers)
    if (fill(*s, buffer)) alSourceQueueBuffers(v.source, 1, &buffer);
  alSourcePlay(v.source);
  return v.handle;
}

int openal_audio::stream_time_ms(int stream) const {
  const stream_record* s = stream_at(stream);
  if (!s || s->reader.frequency() <= 0) return 0;
  std::int64_t frames = s->frames_done;
  if (const voice* v = find(s->channel)) {
    // The offset counts from the first buffer still queued; a source that ran
    // to its end reads 0 there, having played everything queued. The offset
    // is read before the state: a source that stops in between is then seen
    // stopped and counted whole, where read the other way round its offset of
    // 0 took the time back to the stream's start.
    ALint offset = 0;
    alGetSourcei(v->source, AL_SAMPLE_OFFSET, &offset);
    ALint state = AL_STOPPED;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
      for (int queued : s->queued_frames) frames += queued;
    } else {
      frames += offset;
    }
  }
  // Looping streams wrap the count into the file's length, and every stream is capped at that
  // length. Example: with length 441000, a count of 450000 becomes 9000, which at 44100 Hz is
  // 9000000 / 44100 = 204 ms.
  if (s->loop && s->reader.length() > 0) frames %= s->reader.length();
  if (s->reader.length() > 0) frames = std::min(frames, s->reader.length());
  return static_cast<int>(frames * 1000 / s->reader.frequency());
}

int openal_audio::stream_length_ms(int stream) const {
  const stream_record* s = stream_at(stream);
  if (!s || s->reader.frequency() <= 0) return 0;
  return static_cast<int>(s->reader.length() * 1000 / s->reader.frequency());
}

void openal_audio::close_stream(int stream) {
  stream_record* s = stream_at(stream);
  if (!s) return;
  // The voice is released first so the buffers are off its source before they are deleted; the
  // slot is then free for open_stream.
  if (voice* v = find(s->channel)) release(*v);
  alDeleteBuffers(k_stream_buffers, s->buffers.data());
  streams_[stream - 1].reset();
}

}  // namespace

std::unique_ptr<audio_backend> make_openal_audio(std::string* error) {
  // Stores the reason when error is non-null and yields no backend.
  auto fail = [&](const char* why) -> std::unique_ptr<audio_backend> {
    if (error) *error = why;
    return nullptr;
  };
  // What the sound libraries say while they look for a device goes to the
  // engine's log, not to the terminal: the ALSA library through its error
  // handler (from now on), OpenAL Soft's own lines, which it writes to
  // standard error unbuffered, caught while it opens.
  capture_alsa_messages();
  scoped_stderr_capture quiet;
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return fail("no audio output device could be opened");
  ALCcontext* context = alcCreateContext(device, nullptr);
  // A context that cannot be made current is destroyed along with the device.
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return fail("the audio device refused a context");
  }
  auto audio = std::make_unique<openal_audio>(device, context);
  // On failure the backend is dropped here, and its destructor destroys the context and closes the
  // device.
  if (!audio->create_voices()) return fail("the audio device gave no voices");
  return audio;
}

}  // namespace hm::platform
