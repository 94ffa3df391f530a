// Makes the program's sounds: the two click sounds, the key-sound packs and the music library with
// its manifest, written under the resources folder given as the first argument.
//   pal_sound_generator <resources folder> <digest of the generator's sources>

#include "KeySounds.h"
#include "Music.h"

#include "platform/media/AudioFileWriter.h"

#include <QCryptographicHash>
#include <QFile>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace soundgen;

namespace {

constexpr int musicBitRate = 160'000;
constexpr int generalVariations = 6;
constexpr int categoryVariations = 3;

void writeWave(const fs::path& file, const MonoSound& sound)
{
    std::ofstream out(file, std::ios::binary);
    const auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t dataBytes = std::uint32_t(sound.samples.size() * 2);
    out.write("RIFF", 4);
    put32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(keySoundSampleRate);
    put32(keySoundSampleRate * 2);
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(dataBytes);
    for (float x : sound.samples)
        put16(std::uint16_t(std::int16_t(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f))));
    if (!out)
        throw std::runtime_error("couldn't write " + file.string());
}

std::string sha256Of(const fs::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!in.open(QIODevice::ReadOnly) || !hash.addData(&in))
        throw std::runtime_error("couldn't read " + file.string());
    return hash.result().toHex().toStdString();
}

void makeClicks(const fs::path& root)
{
    const fs::path folder = root / "Sounds";
    fs::create_directories(folder);
    writeWave(folder / "click-classic.wav", clickSound(ClickKind::classic));
    writeWave(folder / "click-soft.wav", clickSound(ClickKind::soft));
}

void makeKeyPacks(const fs::path& root)
{
    const std::pair<KeyShape, const char*> categories[] = {
        {KeyShape::space, "Space"}, {KeyShape::enter, "Enter"}, {KeyShape::backspace, "Backspace"}, {KeyShape::tab, "Tab"}};
    for (const KeyPack& pack : keyPacks()) {
        const fs::path folder = root / "KeySounds" / pack.name;
        fs::create_directories(folder);
        for (int v = 1; v <= generalVariations; ++v)
            writeWave(folder / ("key-" + std::to_string(v) + ".wav"), keySound(pack, KeyShape::regular, v));
        for (const auto& [shape, category] : categories) {
            const fs::path categoryFolder = folder / "keys" / category;
            fs::create_directories(categoryFolder);
            for (int v = 1; v <= categoryVariations; ++v)
                writeWave(categoryFolder / (std::string(category) + "-" + std::to_string(v) + ".wav"),
                          keySound(pack, shape, v));
        }
    }
}

// Renders and encodes one piece; returns its manifest entry.
nlohmann::json makePiece(const fs::path& folder, const std::function<MusicPiece()>& make, const std::string& sourceDigest)
{
    const MusicPiece piece = make();
    pal::AudioSamples sound;
    sound.channelCount = 2;
    sound.sampleRate = musicSampleRate;
    sound.samples.resize(piece.left.size() * 2);
    for (std::size_t n = 0; n < piece.left.size(); ++n) {
        sound.samples[2 * n] = piece.left[n];
        sound.samples[2 * n + 1] = piece.right[n];
    }
    const fs::path file = folder / piece.fileName;
    if (const auto written = pal::writeM4aAudioFile(file, sound, musicBitRate); !written)
        throw std::runtime_error(written.error().description());
    return {{"id", piece.id},
            {"style", piece.style},
            {"title", piece.title},
            {"fileName", piece.fileName},
            {"sourceURL", "resources/generators/sounds/Music.cpp"},
            {"sourceCommit", sourceDigest},
            {"license", "CC0-1.0"},
            {"sha256", sha256Of(file)}};
}

// Runs every job on a thread of its own and rethrows the first failure once all have ended.
void runAtOnce(const std::vector<std::function<void()>>& jobs)
{
    std::vector<std::exception_ptr> failures(jobs.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < jobs.size(); ++i)
            threads.emplace_back([&, i] {
                try {
                    jobs[i]();
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            });
    }
    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

void makeSounds(const fs::path& root, const std::string& sourceDigest)
{
    const fs::path music = root / "Music";
    fs::create_directories(music);
    const auto makers = musicPieceMakers();
    std::vector<nlohmann::json> entries(makers.size());
    std::vector<std::function<void()>> jobs{[&] {
        makeClicks(root);
        makeKeyPacks(root);
    }};
    for (std::size_t i = 0; i < makers.size(); ++i)
        jobs.push_back([&, i] { entries[i] = makePiece(music, makers[i], sourceDigest); });
    runAtOnce(jobs);
    // Written last: its presence tells the build that every sound is in place.
    std::ofstream(music / "library.json") << nlohmann::json(entries).dump(2) << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <resources folder> <source digest>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    try {
        for (const char* folder : {"Sounds", "KeySounds", "Music"})
            fs::remove_all(root / folder);
        makeSounds(root, argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sound generator: %s\n", e.what());
        for (const char* folder : {"Sounds", "KeySounds", "Music"})
            fs::remove_all(root / folder);
        return 1;
    }
    return 0;
}
