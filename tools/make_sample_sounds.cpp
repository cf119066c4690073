// Writes the starter sample's sounds into a folder: "tap.wav", a short click of a tone that dies
// away, and "music.ogg", a few seconds of arpeggio that loops without a seam. Run by the build.

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;

bool writeSound(const std::string& path, int format, int channels, const std::vector<float>& samples)
{
    SF_INFO info = SF_INFO();
    info.samplerate = kRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "make_sample_sounds: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    if (format & SF_FORMAT_VORBIS) {
        double quality = 0.3;
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    }
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    return written;
}

// 0.12 s at 880 Hz with a quick attack and an exponential decay.
std::vector<float> tap()
{
    const int frames = kRate * 12 / 100;
    std::vector<float> samples(frames);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double envelope = std::min(1.0, t / 0.004) * std::exp(-t * 30.0);
        samples[i] = static_cast<float>(0.5 * envelope * std::sin(2.0 * M_PI * 880.0 * t));
    }
    return samples;
}

// Four bars of a C, A minor, F, G arpeggio in eighths at 120 beats a minute, each note fading
// before the next, so the end meets the start in silence; stereo, each note placed a little
// left or right.
std::vector<float> music()
{
    const double chords[4][3] = {
        { 261.63, 329.63, 392.00 },
        { 220.00, 261.63, 329.63 },
        { 174.61, 220.00, 261.63 },
        { 196.00, 246.94, 293.66 },
    };
    const int noteFrames = kRate / 4;
    const int notesPerChord = 8;
    std::vector<float> samples(static_cast<size_t>(4 * notesPerChord * noteFrames * 2));
    for (int chord = 0; chord < 4; ++chord) {
        for (int note = 0; note < notesPerChord; ++note) {
            const int pattern[notesPerChord] = { 0, 1, 2, 1, 0, 1, 2, 1 };
            const double hertz = chords[chord][pattern[note]] * (note >= 4 ? 2.0 : 1.0);
            const double pan = note % 2 ? 0.35 : 0.65;
            const int start = (chord * notesPerChord + note) * noteFrames;
            for (int i = 0; i < noteFrames; ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double envelope = std::min(1.0, t / 0.01) * std::max(0.0, 1.0 - t / 0.24);
                const double value = 0.3 * envelope * std::sin(2.0 * M_PI * hertz * t);
                samples[2 * (start + i)] = static_cast<float>(value * (1.0 - pan) * 2.0);
                samples[2 * (start + i) + 1] = static_cast<float>(value * pan * 2.0);
            }
        }
    }
    return samples;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_sounds FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const bool ok = writeSound(folder + "tap.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, tap())
        && writeSound(folder + "music.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, music());
    return ok ? 0 : 1;
}
