#include <alsa/asoundlib.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "os2/dos.h"
#include "os2/testing_state.h"
#include "os2/visual_bell.h"

namespace {

constexpr unsigned kSampleRate = 44100;
constexpr std::size_t kBeepRecordLimit = 1024;

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// The samples of a sine tone, faded in and out over 2 ms so it does not click.
std::vector<std::int16_t> toneSamples(ULONG frequency, ULONG duration) {
  const std::size_t count = static_cast<std::size_t>(kSampleRate) * duration / 1000;
  const std::size_t fade = std::min<std::size_t>(kSampleRate / 500, count / 2);
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    double level = 0.3;
    if (i < fade) level *= static_cast<double>(i) / static_cast<double>(fade);
    if (count - i < fade) level *= static_cast<double>(count - i) / static_cast<double>(fade);
    const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) / kSampleRate;
    samples[i] = static_cast<std::int16_t>(level * 32767.0 * std::sin(phase));
  }
  return samples;
}

// Plays the tone to its end; false when there is no sound device to play on.
bool playTone(ULONG frequency, ULONG duration) {
  static const bool silenced = [] {
    snd_lib_error_set_handler(quietAlsa);
    return true;
  }();
  (void)silenced;
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
  bool played = snd_pcm_nonblock(pcm, 0) == 0 &&
                snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate, 1,
                                   50000) == 0;
  if (played) {
    const auto samples = toneSamples(frequency, duration);
    std::size_t done = 0;
    while (done < samples.size()) {
      snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data() + done, samples.size() - done);
      if (written < 0) written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
      if (written < 0) {
        played = false;
        break;
      }
      done += static_cast<std::size_t>(written);
    }
    if (played) snd_pcm_drain(pcm);
  }
  snd_pcm_close(pcm);
  return played;
}

}  // namespace

APIRET DosBeep(ULONG frequency, ULONG duration) {
  if (frequency < 37 || frequency > 32767) return ERROR_INVALID_FREQUENCY;
  bool sound = true;
  {
    auto& state = os2::detail::testingState();
    std::lock_guard lock(state.mutex);
    state.beeps.push_back({frequency, duration});
    if (state.beeps.size() > kBeepRecordLimit) state.beeps.pop_front();
    sound = state.soundOutput;
  }
  if (!sound || !playTone(frequency, duration)) os2::detail::visualBell(duration);
  return NO_ERROR;
}
