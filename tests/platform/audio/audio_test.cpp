/*
 * Checks the audio layer at three levels: the world-to-output axis mapping, the null backend that
 * records channel state and calls, and the OpenAL backend driven through OpenAL Soft's null
 * output. Small vector helpers check the mapping by geometry. write_wav writes 16-bit PCM tone
 * files into a temporary folder for each process, and the sound-loading tests read them back.
 * Channel handles are checked against reuse: once a channel is stopped and its slot is taken
 * again, the old handle must reach nothing. The OpenAL tests skip when no device can be made, and
 * they poll update() in real time while sounds play.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "support/audio_calls.h"

namespace {

using namespace hm::platform;
namespace fs = std::filesystem;

// --- helpers

audio_vec cross(const audio_vec& a, const audio_vec& b) {
  // Right-handed cross product; the axis test uses it to find the listener's right in output
  // space.
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const audio_vec& a, const audio_vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
audio_vec sub(const audio_vec& a, const audio_vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
audio_vec add(const audio_vec& a, const audio_vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Little-endian, low byte first, as the wav format stores its fields.
void put16(std::ofstream& out, std::uint16_t v) { out.put(char(v & 0xff)).put(char(v >> 8)); }
void put32(std::ofstream& out, std::uint32_t v) {
  put16(out, std::uint16_t(v & 0xffff));
  put16(out, std::uint16_t(v >> 16));
}

// A 16-bit PCM wav file with a sine tone.
void write_wav(const fs::path& path, int frequency, int channels, int frames) {
  std::ofstream out(path, std::ios::binary);
  // The 44-byte header counts 36 bytes before the data plus the data itself; the byte rate is
  // frequency × channels × 2 and the block size is channels × 2. For example, 11025 Hz stereo with
  // 5512 frames gives 22048 data bytes.
  const std::uint32_t data_bytes = std::uint32_t(frames) * channels * 2;
  out.write("RIFF", 4);
  put32(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);
  put16(out, std::uint16_t(channels));
  put32(out, std::uint32_t(frequency));
  put32(out, std::uint32_t(frequency) * channels * 2);
  put16(out, std::uint16_t(channels * 2));
  put16(out, 16);
  out.write("data", 4);
  put32(out, data_bytes);
  // A 440 Hz sine at amplitude 8000, with the same sample written to every channel of a frame.
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      put16(out, std::uint16_t(std::int16_t(8000 * std::sin(i * 440.0 * 6.2831853 / frequency))));
}

class temp_folder {
 public:
  temp_folder() {
    // The process id in the name keeps test processes running at the same time from sharing a
    // folder.
    path_ = fs::temp_directory_path() / ("hm_audio_test_" + std::to_string(::getpid()));
    fs::create_directories(path_);
  }
  ~temp_folder() {
    // The error_code form keeps the destructor from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

// --- the axis mapping

// A sound on the listener's right (its side axis, in world terms) must come out
// on the right of the output's listener, whichever way the listener faces, and
// a sound ahead must be ahead: positions and orientation go through one mapping.
TEST(AudioAxes, SoundsKeepTheirSideAndFrontForAnyListenerFacing) {
  struct facing {
    audio_vec side, forward, up;
  };
  // sqrt(0.5) makes the diagonal facings unit vectors.
  const float r = std::sqrt(0.5f);
  const facing cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   // north
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},  // east
      {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, // south
      {{r, -r, 0}, {r, r, 0}, {0, 0, 1}},  // north-east
      {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // looking straight up
  };
  const audio_vec origin{10, -4, 2};
  for (const facing& c : cases) {
    const audio_vec f = audio_axes_from_world(c.forward);
    const audio_vec u = audio_axes_from_world(c.up);
    const audio_vec right = cross(f, u);  // the listener's right in a right-handed output
    const audio_vec p = audio_axes_from_world(origin);
    // Each check maps two points and takes their difference, so only how directions turn is
    // compared, whatever the mapping does to the origin.
    const audio_vec to_side = sub(audio_axes_from_world(add(origin, c.side)), p);
    const audio_vec to_front = sub(audio_axes_from_world(add(origin, c.forward)), p);
    const audio_vec to_top = sub(audio_axes_from_world(add(origin, c.up)), p);
    EXPECT_NEAR(dot(to_side, right), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(to_front, f), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(to_top, u), 1.0f, 1e-5f);
  }
  // World up is the output's up, world north its default looking direction.
  EXPECT_EQ(audio_axes_from_world({0, 0, 1}), (audio_vec{0, 1, 0}));
  // World north maps to -z, the output's default looking direction.
  EXPECT_EQ(audio_axes_from_world({0, 1, 0}), (audio_vec{0, 0, -1}));
}

// --- the recording null backend

TEST(NullAudio, RecordsChannelStateAndIgnoresStaleHandles) {
  null_audio audio;
  const int sample = audio.add_sample(22050, 11025);
  const int ch = audio.play_sample(sample, true);
  ASSERT_GE(ch, 0);
  const audio_vec where{1, 2, 3};
  audio.set_position(ch, &where);
  // The call log keeps the 300 that was asked for, while the channel holds 255.
  audio.set_volume(ch, 300);
  audio.set_frequency(ch, 30000);
  audio.set_paused(ch, false);
  const null_channel* c = audio.channel(ch);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->flat);
  EXPECT_EQ(c->position, where);
  EXPECT_EQ(c->volume, 255);
  EXPECT_EQ(c->frequency, 30000);
  EXPECT_FALSE(c->paused);
  EXPECT_EQ(hm::test::audio_calls_of(audio, audio_call_kind::set_volume).at(0).value, 300);

  audio.stop(ch);
  EXPECT_FALSE(audio.is_playing(ch));
  // The slot is used again; the old handle must not reach the new sound.
  const int next = audio.play_sample(sample, false);
  ASSERT_GE(next, 0);
  EXPECT_NE(next, ch);
  // The stopped handle must not change the new channel, which still holds the 255 it started with.
  audio.set_volume(ch, 7);
  EXPECT_EQ(audio.channel(next)->volume, 255);
  // Handle 0 (what a failed load returns) and a handle never issued both give -1.
  EXPECT_EQ(audio.play_sample(0, false), -1);
  EXPECT_EQ(audio.play_sample(99, false), -1);
}

TEST(NullAudio, FullChannelsAreTakenOverByPriority) {
  null_audio audio;
  // Two channels only, so the third play must take over one of them.
  audio.channel_limit = 2;
  const int low = audio.add_sample(8000, 100);
  const int high = audio.add_sample(8000, 100);
  audio.set_sample_priority(low, 10);
  audio.set_sample_priority(high, 200);
  const int a = audio.play_sample(high, false);
  const int b = audio.play_sample(low, false);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // A third low sound may take over only the other low one.
  const int c = audio.play_sample(low, false);
  ASSERT_GE(c, 0);
  // The low channel is the one taken over; the high one keeps playing.
  EXPECT_FALSE(audio.is_playing(b));
  EXPECT_TRUE(audio.is_playing(a));
  // Raise the playing low channel above the newcomer: nothing can be taken.
  audio.set_priority(c, 250);
  // Both playing channels now outrank the low newcomer, so the play fails.
  EXPECT_LT(audio.play_sample(low, false), 0);
}

TEST(NullAudio, ReportsTheRealLengthOfSoundFiles) {
  temp_folder dir;
  // 5512 frames at 11025 Hz last 5512 × 1000 / 11025 = 499.95 ms, which is reported as 499.
  write_wav(dir / "tone.wav", 11025, 2, 5512);
  null_audio audio;
  const int sample = audio.load_sample((dir / "tone.wav").string(), false);
  int frequency = 0, length = 0;
  ASSERT_TRUE(audio.sample_info(sample, frequency, length));
  EXPECT_EQ(frequency, 11025);
  EXPECT_EQ(length, 5512);
  // A missing file gives handle 0.
  EXPECT_EQ(audio.load_sample((dir / "missing.wav").string(), false), 0);
  const int stream = audio.open_stream((dir / "tone.wav").string(), false);
  EXPECT_EQ(audio.stream_length_ms(stream), 499);
}

// --- the real backend on OpenAL Soft's null output

class OpenAlAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the backend is made, so OpenAL Soft mixes to its null output and needs no real
    // device.
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::string error;
    audio_ = make_openal_audio(&error);
    if (!audio_) GTEST_SKIP() << "no audio device: " << error;
  }

  // Waits (briefly, in real time: the output mixes in real time) for a channel to end.
  bool wait_until_stopped(int channel) {
    // At most 200 rounds of 10 ms, about two seconds, calling update on each round while the
    // channel plays.
    for (int i = 0; i < 200 && audio_->is_playing(channel); ++i) {
      audio_->update();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !audio_->is_playing(channel);
  }

  temp_folder dir_;
  std::unique_ptr<audio_backend> audio_;
};

TEST_F(OpenAlAudio, PlaysAGeneratedWavToItsEnd) {
  write_wav(dir_ / "blip.wav", 22050, 1, 2205);  // 0.1 s
  const int sample = audio_->load_sample((dir_ / "blip.wav").string(), false);
  ASSERT_GT(sample, 0);
  int frequency = 0, length = 0;
  ASSERT_TRUE(audio_->sample_info(sample, frequency, length));
  EXPECT_EQ(frequency, 22050);
  EXPECT_EQ(length, 2205);

  const int ch = audio_->play_sample(sample, true);
  ASSERT_GE(ch, 0);
  const audio_vec where{3, 4, 0};
  audio_->set_position(ch, &where);
  // The listener stands at the origin, faces north, with z up.
  audio_->set_listener({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
  audio_->set_volume(ch, 128);
  // 2205 frames at 44100 Hz take about 0.05 s, so the wait below ends well within its bound.
  audio_->set_frequency(ch, 44100);  // double speed
  audio_->set_priority(ch, 40);
  audio_->set_paused(ch, false);
  EXPECT_TRUE(audio_->is_playing(ch));
  EXPECT_TRUE(wait_until_stopped(ch));
}

TEST_F(OpenAlAudio, LoopsUntilStoppedAndDropsStaleHandles) {
  write_wav(dir_ / "loop.wav", 8000, 2, 400);  // stereo, 0.05 s
  const int sample = audio_->load_sample((dir_ / "loop.wav").string(), true);
  ASSERT_GT(sample, 0);
  const int ch = audio_->play_sample(sample, false);
  ASSERT_GE(ch, 0);
  // No position is given here, unlike the point passed in the other tests.
  audio_->set_position(ch, nullptr);
  audio_->set_loop(ch, true);
  audio_->set_current_position(ch, 200);
  // The sound lasts 0.05 s, so after 150 ms it can still be playing only because it loops.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(audio_->is_playing(ch));
  audio_->stop(ch);
  EXPECT_FALSE(audio_->is_playing(ch));
  const int next = audio_->play_sample(sample, true);
  ASSERT_GE(next, 0);
  audio_->stop(ch);  // stale: must leave the new channel alone
  EXPECT_TRUE(audio_->is_playing(next));
  audio_->stop(next);
}

TEST_F(OpenAlAudio, StreamsAFileAndReportsItsTimes) {
  // 22050 / 5 = 4410 frames at 22050 Hz is 200 ms.
  write_wav(dir_ / "music.wav", 22050, 2, 22050 / 5);  // 0.2 s
  const int stream = audio_->open_stream((dir_ / "music.wav").string(), false);
  ASSERT_GT(stream, 0);
  EXPECT_EQ(audio_->stream_length_ms(stream), 200);
  const int ch = audio_->play_stream(stream);
  ASSERT_GE(ch, 0);
  audio_->set_volume(ch, 200);
  int last = 0;
  // Up to 100 rounds of 10 ms, stopping once the reported time reaches 200; each reading must be
  // at least the one before.
  for (int i = 0; i < 100 && last < 200; ++i) {
    audio_->update();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int t = audio_->stream_time_ms(stream);
    EXPECT_GE(t, last);
    last = t;
  }
  EXPECT_EQ(last, 200);
  audio_->close_stream(stream);
  // Closing the stream also ends the channel it played on.
  EXPECT_FALSE(audio_->is_playing(ch));
}

TEST_F(OpenAlAudio, UnreadableFilesGiveNoHandle) {
  std::ofstream(dir_ / "junk.wav") << "not a sound file";
  // A text file, a missing file and a junk stream all give handle 0.
  EXPECT_EQ(audio_->load_sample((dir_ / "junk.wav").string(), false), 0);
  EXPECT_EQ(audio_->load_sample((dir_ / "absent.ogg").string(), false), 0);
  EXPECT_EQ(audio_->open_stream((dir_ / "junk.wav").string(), true), 0);
  // A sample handle that was never issued gets no channel.
  EXPECT_LT(audio_->play_sample(12345, false), 0);
}

}  // namespace
