// Draws the device frames the program ships and writes DeviceFrames/index.json beside them.
//
//   pal_device_frame_generator <output DeviceFrames folder>
//
// The folder is emptied first, so a model taken out of the table leaves no stale pictures behind.
// Each model and pose is one job; jobs run on every core the process may use.

#include "DeviceFrameArt.h"
#include "PngFile.h"

#include <nlohmann/json.hpp>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace pal::devicegen;

namespace {

constexpr const char* pathRoot = "device-frames-output";

struct Job {
    const ModelSpec* model;
    Pose pose;
};

std::string grouping(const ModelSpec& m)
{
    return m.family == Family::phone ? "Apple iPhone" : "Apple iPad";
}

std::string familyMember(const ModelSpec& m)
{
    return m.family == Family::phone ? "apple-iphone" : "apple-ipad";
}

std::string slug(const std::string& name)
{
    std::string out;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-')
        out.pop_back();
    return out;
}

std::string colorFolder(const ColorSpec& color, Pose pose)
{
    return pose == Pose::landscape ? "Landscape - " + color.name : color.name;
}

std::string variantKey(const ColorSpec& color, Pose pose)
{
    return pose == Pose::landscape ? "landscape-" + slug(color.name) : slug(color.name);
}

std::string hex(QRgb rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", qRed(rgb), qGreen(rgb), qBlue(rgb));
    return text;
}

// Fresh memory is slow to touch on some machines, and a frame is tens of megabytes: each worker
// keeps its pictures and its PNG bytes in buffers that only ever grow.
class Workspace {
public:
    QImage picture(QSize size, QImage::Format format)
    {
        const int depth = format == QImage::Format_Grayscale8 ? 1 : 4;
        const qsizetype bytesPerLine = (qsizetype(size.width()) * depth + 3) / 4 * 4;
        auto& buffer = format == QImage::Format_Grayscale8 ? m_mask : m_frame;
        buffer.resize(std::max(buffer.size(), std::size_t(bytesPerLine * size.height())));
        return QImage(buffer.data(), size.width(), size.height(), bytesPerLine, format);
    }

    const std::vector<unsigned char>& png(const QImage& image)
    {
        std::string error;
        if (!encodePng(image, m_png, error))
            throw std::runtime_error("PNG encoding failed: " + error);
        return m_png;
    }

private:
    std::vector<uchar> m_frame;
    std::vector<uchar> m_mask;
    std::vector<unsigned char> m_png;
};

void writeBytes(const fs::path& path, const std::vector<unsigned char>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void run(const Job& job, const fs::path& root, Workspace& workspace)
{
    const ModelSpec& m = *job.model;
    const QSize size = frameSize(m, job.pose);
    QImage picture = workspace.picture(size, QImage::Format_Grayscale8);
    drawMask(picture, m, job.pose);
    const std::vector<unsigned char> mask = workspace.png(picture);
    picture = workspace.picture(size, QImage::Format_ARGB32);
    for (const ColorSpec& color : m.colors) {
        const fs::path folder = root / grouping(m) / m.folder / colorFolder(color, job.pose);
        drawFrame(picture, m, color, job.pose);
        writeBytes(folder / "frame.png", workspace.png(picture));
        writeBytes(folder / "mask.png", mask);
    }
}

nlohmann::json index(const std::vector<Job>& jobs)
{
    nlohmann::json root = nlohmann::json::object();
    for (const Job& job : jobs) {
        const ModelSpec& m = *job.model;
        const QSize size = frameSize(m, job.pose);
        const QRect screen = screenRect(m, job.pose);
        for (const ColorSpec& color : m.colors) {
            const std::string frame = std::string(pathRoot) + "/" + grouping(m) + "/" + m.folder + "/"
                                    + colorFolder(color, job.pose) + "/frame.png";
            root[familyMember(m)][m.key][variantKey(color, job.pose)] = {
                {"frame", frame},
                {"screen", {{"x", screen.x()}, {"y", screen.y()}, {"width", screen.width()}, {"height", screen.height()}}},
                {"frameSize", {{"width", size.width()}, {"height", size.height()}}},
                {"hexColor", hex(color.rim)},
            };
        }
    }
    return root;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <DeviceFrames folder>\n", argv[0]);
        return 2;
    }
    const fs::path root(argv[1]);
    if (root.filename() != "DeviceFrames") {
        std::fprintf(stderr, "refusing to empty %s: not a DeviceFrames folder\n", root.c_str());
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    try {
        fs::remove_all(root);
        fs::create_directories(root);

        std::vector<Job> jobs;
        for (const ModelSpec& m : shippedModels()) {
            jobs.push_back({&m, Pose::portrait});
            if (m.drawsLandscape)
                jobs.push_back({&m, Pose::landscape});
        }
        // Largest first, so the last job to start is a short one.
        std::vector<Job> order = jobs;
        std::ranges::sort(order, std::greater<>(), [](const Job& j) {
            return std::int64_t(j.model->frameWidth()) * j.model->frameHeight() * std::int64_t(j.model->colors.size());
        });

        std::atomic<std::size_t> next{0};
        std::mutex failureMutex;
        std::string failure;
        // The cores this process may use (a pinned build gets fewer), not all the machine has.
        const unsigned workers = unsigned(std::clamp(QThread::idealThreadCount(), 1, int(order.size())));
        {
            std::vector<std::jthread> threads;
            for (unsigned w = 0; w < workers; ++w) {
                threads.emplace_back([&] {
                    Workspace workspace;
                    for (std::size_t i = next++; i < order.size(); i = next++) {
                        try {
                            run(order[i], root, workspace);
                        } catch (const std::exception& e) {
                            const std::lock_guard lock(failureMutex);
                            failure = e.what();
                        }
                    }
                });
            }
        }
        if (!failure.empty())
            throw std::runtime_error(failure);

        std::ofstream out(root / "index.json", std::ios::binary);
        out << index(jobs).dump(2) << '\n';
        if (!out)
            throw std::runtime_error("cannot write index.json");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "device frames: %s\n", e.what());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("device frames: %zu models drawn in %.2f s\n", shippedModels().size(), seconds);
    return 0;
}
