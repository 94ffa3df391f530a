#include "platform/media/GifFileWriter.h"

#include "platform/media/detail/GifLzw.h"

extern "C" {
#include <libimagequant.h>
}

#include <omp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

namespace pal {
namespace {

constexpr int paletteSize = 256;
// How far a new palette must serve the pixels worse (mean squared error per sample, 0–255 channels)
// than it served its own first frame before a new one is made: a factor and a margin, so that
// small, slow changes keep the palette and cuts get their own.
constexpr double paletteWorseFactor = 1.5;
constexpr double paletteWorseMargin = 24.0;
// Pixels sampled to judge the palette, at most.
constexpr std::size_t judgedSamples = 4096;
// The quantiser measures its error on the 8-bit values as they are, not linearised: that is how
// the GIF's viewers compare it with the picture (bench/export, 4 s: SSIM 0.9944 against 0.9874 with
// sRGB's gamma, for the same size).
constexpr double sRgbAsIs = 1.0;

struct LiqAttrFree {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct LiqImageFree {
    void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct LiqResultFree {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

struct Rgb {
    std::uint8_t r, g, b;
};

void putU16(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(std::uint8_t(value & 0xff));
    out.push_back(std::uint8_t((value >> 8) & 0xff));
}

std::string systemText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

} // namespace

struct GifFileWriter::Impl {
    std::filesystem::path path;
    int fd = -1;
    int width = 0;
    int height = 0;
    int fps = 15;
    GifWriterOptions options;
    GifWriterStats stats;
    std::int64_t frameIndex = 0;
    bool finished = false;
    bool failed = false;

    std::unique_ptr<liq_attr, LiqAttrFree> attr;
    std::unique_ptr<liq_result, LiqResultFree> palette;
    std::vector<Rgb> colours; // of the palette in use
    int transparentIndex = 0;
    double paletteBaseError = 0;
    bool paletteIsGlobal = false;

    // What each shown pixel stands for: the source colour last drawn there.
    std::vector<std::uint8_t> shown; // RGBA
    std::vector<std::uint8_t> current; // RGBA of the frame being added
    std::vector<std::uint8_t> region;  // RGBA of the changed rectangle, unchanged pixels clear
    std::vector<std::uint8_t> indices;

    ~Impl()
    {
        if (fd >= 0)
            ::close(fd);
        if (!finished && !path.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }

    std::expected<void, std::string> write(const std::vector<std::uint8_t>& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return std::unexpected("Couldn't write the GIF: " + systemText(errno));
            }
            done += std::size_t(n);
        }
        stats.bytes += std::int64_t(bytes.size());
        return {};
    }

    // Hundredths of a second at which frame i starts.
    std::int64_t startOf(std::int64_t i) const { return (i * 100 + fps / 2) / fps; }

    // The changed pixels' bounding rectangle; the frame itself is in `current`.
    Rect changedRect() const
    {
        const int tolerance = options.changeTolerance;
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* now = current.data() + std::size_t(y) * std::size_t(width) * 4;
            const std::uint8_t* was = shown.data() + std::size_t(y) * std::size_t(width) * 4;
            int first = -1, last = -1;
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* a = now + x * 4;
                const std::uint8_t* b = was + x * 4;
                if (std::abs(a[0] - b[0]) > tolerance || std::abs(a[1] - b[1]) > tolerance
                    || std::abs(a[2] - b[2]) > tolerance) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
            if (first >= 0) {
                left = std::min(left, first);
                right = std::max(right, last);
                top = std::min(top, y);
                bottom = y;
            }
        }
        if (right < 0)
            return {};
        return {left, top, right - left + 1, bottom - top + 1};
    }

    // Mean squared distance of a sample of the rectangle's changed pixels to the palette.
    double paletteError(const Rect& rect) const
    {
        const std::size_t count = std::size_t(rect.width) * std::size_t(rect.height);
        const std::size_t step = std::max<std::size_t>(1, count / judgedSamples);
        double sum = 0;
        std::size_t samples = 0;
        for (std::size_t i = 0; i < count; i += step) {
            const std::uint8_t* p = region.data() + i * 4;
            if (p[3] == 0)
                continue;
            int best = 3 * 255 * 255 + 1;
            for (std::size_t c = 0; c < colours.size(); ++c) {
                if (int(c) == transparentIndex)
                    continue;
                const int dr = p[0] - colours[c].r, dg = p[1] - colours[c].g, db = p[2] - colours[c].b;
                best = std::min(best, dr * dr + dg * dg + db * db);
            }
            sum += best;
            ++samples;
        }
        return samples ? sum / double(samples) : 0;
    }

    std::expected<void, std::string> makePalette()
    {
        // From the whole frame as it now stands, plus one clear entry for the unchanged pixels.
        std::unique_ptr<liq_image, LiqImageFree> image(
            liq_image_create_rgba(attr.get(), current.data(), width, height, sRgbAsIs));
        if (!image || liq_image_add_fixed_color(image.get(), liq_color{0, 0, 0, 0}) != LIQ_OK)
            return std::unexpected("Couldn't reduce a frame's colours");
        liq_result* result = nullptr;
        if (liq_image_quantize(image.get(), attr.get(), &result) != LIQ_OK || !result)
            return std::unexpected("Couldn't reduce a frame's colours");
        palette.reset(result);
        liq_set_dithering_level(result, options.ditheringLevel);
        const liq_palette* entries = liq_get_palette(result);
        colours.assign(paletteSize, Rgb{0, 0, 0});
        transparentIndex = -1;
        for (unsigned i = 0; i < entries->count && i < unsigned(paletteSize); ++i) {
            colours[i] = Rgb{entries->entries[i].r, entries->entries[i].g, entries->entries[i].b};
            if (entries->entries[i].a == 0 && transparentIndex < 0)
                transparentIndex = int(i);
        }
        if (transparentIndex < 0)
            return std::unexpected("Couldn't reduce a frame's colours");
        colours.resize(entries->count);
        ++stats.palettes;
        return {};
    }

    std::vector<std::uint8_t> colourTable() const
    {
        std::vector<std::uint8_t> table(paletteSize * 3, 0);
        for (std::size_t i = 0; i < colours.size(); ++i) {
            table[i * 3] = colours[i].r;
            table[i * 3 + 1] = colours[i].g;
            table[i * 3 + 2] = colours[i].b;
        }
        return table;
    }

    std::expected<void, std::string> writeHeader()
    {
        std::vector<std::uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
        putU16(out, width);
        putU16(out, height);
        out.push_back(0xF7); // a global table of 256 colours, 8 bits each
        out.push_back(std::uint8_t(transparentIndex));
        out.push_back(0);
        const auto table = colourTable();
        out.insert(out.end(), table.begin(), table.end());
        // Loop for ever.
        const char loop[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
        out.insert(out.end(), loop, loop + sizeof loop - 1);
        return write(out);
    }

    // One image: the rectangle's indices, with the palette's table when it isn't the global one.
    std::expected<void, std::string> writeImage(const Rect& rect, std::span<const std::uint8_t> pixels, bool localTable,
                                                std::int64_t delay)
    {
        std::vector<std::uint8_t> out{0x21, 0xF9, 0x04, 0x05}; // keep what is shown; transparency on
        putU16(out, int(std::clamp<std::int64_t>(delay, 0, 65535)));
        out.push_back(std::uint8_t(transparentIndex));
        out.push_back(0);
        out.push_back(0x2C);
        putU16(out, rect.x);
        putU16(out, rect.y);
        putU16(out, rect.width);
        putU16(out, rect.height);
        out.push_back(localTable ? 0x87 : 0x00);
        if (localTable) {
            const auto table = colourTable();
            out.insert(out.end(), table.begin(), table.end());
        }
        out.push_back(8);
        const auto coded = media_detail::gifLzwEncode(pixels, 8);
        for (std::size_t at = 0; at < coded.size(); at += 255) {
            const std::size_t length = std::min<std::size_t>(255, coded.size() - at);
            out.push_back(std::uint8_t(length));
            out.insert(out.end(), coded.begin() + std::ptrdiff_t(at), coded.begin() + std::ptrdiff_t(at + length));
        }
        out.push_back(0);
        return write(out);
    }

    std::expected<void, std::string> append(const std::uint8_t* bgra, int bytesPerRow)
    {
        // The quantiser would share its work out over OpenMP threads that spin while they wait,
        // burning the cores that draw the next frames; the export's workers already fill them.
        omp_set_num_threads(1);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* in = bgra + std::ptrdiff_t(y) * bytesPerRow;
            std::uint8_t* out = current.data() + std::size_t(y) * std::size_t(width) * 4;
            for (int x = 0; x < width; ++x) {
                out[x * 4] = in[x * 4 + 2];
                out[x * 4 + 1] = in[x * 4 + 1];
                out[x * 4 + 2] = in[x * 4];
                out[x * 4 + 3] = 255;
            }
        }
        const std::int64_t delay = startOf(frameIndex + 1) - startOf(frameIndex);
        const bool first = frameIndex == 0;
        ++frameIndex;
        ++stats.frames;

        Rect rect = first ? Rect{0, 0, width, height} : changedRect();
        if (rect.empty()) {
            // Nothing to draw: one clear pixel keeps the frame and its time.
            ++stats.unchangedFrames;
            const std::uint8_t clear = std::uint8_t(transparentIndex);
            return writeImage({0, 0, 1, 1}, std::span(&clear, 1), false, delay);
        }
        // The rectangle, its unchanged pixels clear.
        region.resize(std::size_t(rect.width) * std::size_t(rect.height) * 4);
        const int tolerance = first ? -1 : options.changeTolerance;
        for (int y = 0; y < rect.height; ++y) {
            const std::size_t from = (std::size_t(rect.y + y) * std::size_t(width) + std::size_t(rect.x)) * 4;
            const std::uint8_t* now = current.data() + from;
            const std::uint8_t* was = shown.data() + from;
            std::uint8_t* out = region.data() + std::size_t(y) * std::size_t(rect.width) * 4;
            for (int x = 0; x < rect.width; ++x) {
                const std::uint8_t* a = now + x * 4;
                const std::uint8_t* b = was + x * 4;
                const bool changed = std::abs(a[0] - b[0]) > tolerance || std::abs(a[1] - b[1]) > tolerance
                                     || std::abs(a[2] - b[2]) > tolerance;
                if (changed)
                    std::memcpy(out + x * 4, a, 4);
                else
                    std::memset(out + x * 4, 0, 4);
            }
        }

        bool newPalette = first;
        if (!first) {
            const double error = paletteError(rect);
            newPalette = error > paletteBaseError * paletteWorseFactor + paletteWorseMargin;
        }
        if (newPalette) {
            if (auto made = makePalette(); !made)
                return made;
            paletteBaseError = paletteError(rect);
            paletteIsGlobal = first;
            if (first)
                if (auto header = writeHeader(); !header)
                    return header;
        }

        std::unique_ptr<liq_image, LiqImageFree> image(
            liq_image_create_rgba(attr.get(), region.data(), rect.width, rect.height, sRgbAsIs));
        if (!image)
            return std::unexpected("Couldn't reduce a frame's colours");
        indices.resize(std::size_t(rect.width) * std::size_t(rect.height));
        if (liq_write_remapped_image(palette.get(), image.get(), indices.data(), indices.size()) != LIQ_OK)
            return std::unexpected("Couldn't reduce a frame's colours");

        // What is now shown stands for the source colours just drawn.
        for (int y = 0; y < rect.height; ++y) {
            const std::uint8_t* in = region.data() + std::size_t(y) * std::size_t(rect.width) * 4;
            std::uint8_t* out = shown.data() + (std::size_t(rect.y + y) * std::size_t(width) + std::size_t(rect.x)) * 4;
            for (int x = 0; x < rect.width; ++x)
                if (in[x * 4 + 3] != 0)
                    std::memcpy(out + x * 4, in + x * 4, 4);
        }
        stats.storedPixels += std::int64_t(rect.width) * rect.height;
        return writeImage(rect, indices, !paletteIsGlobal, delay);
    }
};

GifFileWriter::GifFileWriter(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
GifFileWriter::GifFileWriter(GifFileWriter&&) noexcept = default;
GifFileWriter& GifFileWriter::operator=(GifFileWriter&&) noexcept = default;
GifFileWriter::~GifFileWriter() = default;

std::expected<GifFileWriter, std::string> GifFileWriter::create(const std::filesystem::path& path, int width, int height,
                                                                int framesPerSecond, GifWriterOptions options)
{
    if (width < 1 || height < 1 || width > 65535 || height > 65535 || framesPerSecond < 1 || framesPerSecond > 100
        || options.changeTolerance < 0 || options.quantiserSpeed < 1 || options.quantiserSpeed > 10
        || !(options.ditheringLevel >= 0 && options.ditheringLevel <= 1))
        return std::unexpected("The GIF's size or rate can't be written");
    // An empty file is taken over (the export creates its file to check the destination first).
    struct stat status {};
    int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    if (::lstat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode) || status.st_size != 0)
            return std::unexpected("A file already exists there");
        flags = O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW;
    }
    auto impl = std::make_unique<Impl>();
    impl->fd = ::open(path.c_str(), flags, 0644);
    if (impl->fd < 0)
        return std::unexpected("The GIF file couldn't be created: " + systemText(errno));
    impl->path = path;
    impl->width = width;
    impl->height = height;
    impl->fps = framesPerSecond;
    impl->options = options;
    impl->attr.reset(liq_attr_create());
    if (!impl->attr || liq_set_max_colors(impl->attr.get(), paletteSize) != LIQ_OK
        || liq_set_speed(impl->attr.get(), options.quantiserSpeed) != LIQ_OK)
        return std::unexpected("The colour reduction couldn't be set up");
    const std::size_t pixels = std::size_t(width) * std::size_t(height) * 4;
    impl->shown.assign(pixels, 0);
    impl->current.assign(pixels, 0);
    return GifFileWriter(std::move(impl));
}

std::expected<void, std::string> GifFileWriter::append(const std::uint8_t* bgra, int bytesPerRow)
{
    Impl& w = *m_impl;
    if (w.finished || w.failed)
        return std::unexpected("The GIF is no longer being written");
    if (!bgra || bytesPerRow < w.width * 4)
        return std::unexpected("A picture doesn't fit the GIF");
    auto appended = w.append(bgra, bytesPerRow);
    if (!appended)
        w.failed = true;
    return appended;
}

std::expected<void, std::string> GifFileWriter::finish()
{
    Impl& w = *m_impl;
    if (w.finished || w.failed || w.frameIndex == 0)
        return std::unexpected("The GIF is no longer being written");
    auto trailer = w.write({0x3B});
    if (trailer && ::fsync(w.fd) != 0 && errno != EINVAL)
        trailer = std::unexpected("Couldn't write the GIF: " + systemText(errno));
    const int closed = ::close(w.fd);
    w.fd = -1;
    if (trailer && closed != 0)
        trailer = std::unexpected("Couldn't write the GIF: " + systemText(errno));
    if (!trailer) {
        w.failed = true;
        return trailer;
    }
    w.finished = true;
    return {};
}

const GifWriterStats& GifFileWriter::stats() const
{
    return m_impl->stats;
}

} // namespace pal
