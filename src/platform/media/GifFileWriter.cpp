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
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

namespace pal {
namespace {

constexpr int paletteSize = 256;
// How much worse (mean squared error per pixel, 0–255 channels) the shared palette must serve a
// frame's changed pixels than it served the frame it was made from before they get a palette of
// their own: a factor and a margin, so that small, slow changes keep it and new colours don't.
constexpr double paletteWorseFactor = 1.5;
constexpr double paletteWorseMargin = 24.0;
// The colours of flat areas: found in a sample of at least flatColourSamples pixels, each covering at
// least 1 in flatColourShare of them; at most maxFlatColours.
constexpr std::size_t flatColourSamples = 1 << 18;
constexpr std::size_t flatColourShare = 500;
constexpr std::size_t maxFlatColours = 32;
// Rows the quantiser gets a list of pixels in.
constexpr std::size_t quantisedRowLength = 4096;
// A frame changing fewer than 1 in this many pixels into colours the shared palette doesn't hold
// gets a palette of its own; more is a new scene, which gets a new shared palette.
constexpr std::int64_t ownPaletteShare = 16;
// Pixels sampled to judge the palette, at most.
constexpr std::size_t judgedSamples = 4096;
// The quantiser measures its error on the 8-bit values as they are, not linearised: that is how
// the GIF's viewers compare it with the picture (bench/export, 4 s: SSIM 0.9944 against 0.9874 with
// sRGB's gamma, for the same size).
constexpr double sRgbAsIs = 1.0;
// A colour within this squared distance (0–255 channels) of its nearest palette entry is drawn as that
// entry, undithered: about 4 levels a channel. Chosen with bench/export: the less is dithered, the
// smaller and closer to the movie both of its clips come out; this much still smooths the steps of a
// gradient that the palette holds only coarsely.
constexpr int closeDistance2 = 48;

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

// The rectangle around marked pixels, row by row.
class Bounds {
public:
    // Row y's marked pixels run from first to last; first < 0 when it has none.
    void addRow(int y, int first, int last)
    {
        if (first < 0)
            return;
        if (m_right < 0)
            m_top = y;
        m_left = std::min(m_left, first);
        m_right = std::max(m_right, last);
        m_bottom = y;
    }
    Rect rect(int offsetX = 0, int offsetY = 0) const
    {
        if (m_right < 0)
            return {};
        return {offsetX + m_left, offsetY + m_top, m_right - m_left + 1, m_bottom - m_top + 1};
    }

private:
    int m_left = std::numeric_limits<int>::max(), m_right = -1, m_top = 0, m_bottom = 0;
};

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

int distance2(int r, int g, int b, Rgb c)
{
    const int dr = r - c.r, dg = g - c.g, db = b - c.b;
    return dr * dr + dg * dg + db * db;
}

// The palette's nearest colour to any colour: the entries sorted by green and searched outward from
// the colour's green until green alone is further than the best found, behind a cache of colours
// already asked for (a screen's pictures ask for the same few colours again and again).
class NearestColour {
public:
    void assign(const std::vector<Rgb>& colours, int transparentIndex)
    {
        m_sorted.clear();
        for (std::size_t i = 0; i < colours.size(); ++i)
            if (int(i) != transparentIndex)
                m_sorted.push_back({colours[i], std::uint8_t(i)});
        std::ranges::sort(m_sorted, {}, [](const Entry& e) { return e.colour.g; });
        for (int g = 0, at = 0; g < 256; ++g) {
            while (at < int(m_sorted.size()) && m_sorted[std::size_t(at)].colour.g < g)
                ++at;
            m_firstAtGreen[std::size_t(g)] = std::uint16_t(at);
        }
        // Every slot starts as black's answer, which is right for the key it reads as.
        m_cache.assign(cacheSize, search(0, 0, 0));
    }

    std::uint8_t operator()(int r, int g, int b)
    {
        const std::uint32_t key = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
        std::uint32_t& slot = m_cache[(key * 2654435761u) >> (32 - cacheBits)];
        if ((slot >> 8) == key)
            return std::uint8_t(slot);
        const std::uint8_t found = search(r, g, b);
        slot = key << 8 | found;
        return found;
    }

private:
    struct Entry {
        Rgb colour;
        std::uint8_t index;
    };
    static constexpr int cacheBits = 16;
    static constexpr std::size_t cacheSize = std::size_t(1) << cacheBits;

    std::uint8_t search(int r, int g, int b) const
    {
        const int count = int(m_sorted.size());
        int best = std::numeric_limits<int>::max();
        std::uint8_t bestIndex = 0;
        int up = m_firstAtGreen[std::size_t(g)], down = up - 1;
        while (up < count || down >= 0) {
            if (up < count) {
                const Entry& e = m_sorted[std::size_t(up)];
                const int dg = e.colour.g - g;
                if (dg * dg >= best)
                    up = count;
                else {
                    if (const int d = distance2(r, g, b, e.colour); d < best) {
                        best = d;
                        bestIndex = e.index;
                    }
                    ++up;
                }
            }
            if (down >= 0) {
                const Entry& e = m_sorted[std::size_t(down)];
                const int dg = g - e.colour.g;
                if (dg * dg >= best)
                    down = -1;
                else {
                    if (const int d = distance2(r, g, b, e.colour); d < best) {
                        best = d;
                        bestIndex = e.index;
                    }
                    --down;
                }
            }
        }
        return bestIndex;
    }

    std::vector<Entry> m_sorted;
    std::array<std::uint16_t, 256> m_firstAtGreen{};
    std::vector<std::uint32_t> m_cache;
};

// A palette: up to 256 colours, one of them the clear entry that unchanged pixels use, and the
// search for its nearest colours.
struct Palette {
    std::vector<Rgb> colours;
    int transparentIndex = 0;
    NearestColour nearest;

    // Bits per index in the file: the smallest table that holds every colour (at least 2 bits).
    int indexBits() const
    {
        int bits = 2;
        while ((std::size_t(1) << bits) < colours.size())
            ++bits;
        return bits;
    }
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
    // The palette frames share while it serves them, and whether it is the file's global table.
    Palette shared;
    bool sharedIsGlobal = false;
    // About how far the shared palette is from the pixels it was made for: changed pixels much
    // further from it than that are colours it doesn't hold.
    double sharedBaseError = 0;
    Palette own; // of a frame whose new colours the shared palette doesn't hold

    // What each shown pixel stands for: the source colour last looked at there.
    std::vector<std::uint8_t> shown; // RGBA
    std::vector<std::uint8_t> displayed; // RGBA: the colour the GIF shows, clear before the first frame
    std::vector<std::uint8_t> current; // RGBA of the frame being added
    std::vector<std::uint8_t> region;  // RGBA of the changed rectangle, unchanged pixels clear
    std::vector<std::uint8_t> indices;
    std::vector<int> errors; // the dithering's carried error: two rows of RGB, in sixteenths
    std::vector<std::uint8_t> packed; // RGBA: pixels for the quantiser
    std::vector<std::uint32_t> keys;  // colours sampled for the flat ones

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
        Bounds bounds;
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
            bounds.addRow(y, first, last);
        }
        return bounds.rect();
    }

    // Mean squared distance of a sample of the rectangle's changed pixels to a palette.
    double paletteError(const Rect& rect, const Palette& palette) const
    {
        const std::size_t count = std::size_t(rect.width) * std::size_t(rect.height);
        const std::size_t step = std::max<std::size_t>(1, count / judgedSamples);
        double sum = 0;
        std::size_t samples = 0;
        for (std::size_t i = 0; i < count; i += step) {
            const std::uint8_t* p = region.data() + i * 4;
            if (p[3] == 0)
                continue;
            int best = std::numeric_limits<int>::max();
            for (std::size_t c = 0; c < palette.colours.size(); ++c)
                if (int(c) != palette.transparentIndex)
                    best = std::min(best, distance2(p[0], p[1], p[2], palette.colours[c]));
            sum += best;
            ++samples;
        }
        return samples ? sum / double(samples) : 0;
    }

    // The colours that cover a large share of the opaque pixels on their own, from a sample.
    std::vector<liq_color> flatColours(const std::uint8_t* rgba, std::size_t count)
    {
        const std::size_t step = std::max<std::size_t>(1, count / flatColourSamples);
        keys.clear();
        for (std::size_t i = 0; i < count; i += step) {
            const std::uint8_t* p = rgba + i * 4;
            if (p[3] != 0)
                keys.push_back(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
        }
        std::ranges::sort(keys);
        std::vector<std::pair<std::size_t, std::uint32_t>> runs;
        for (std::size_t i = 0; i < keys.size();) {
            std::size_t j = i;
            while (j < keys.size() && keys[j] == keys[i])
                ++j;
            if ((j - i) * flatColourShare >= keys.size())
                runs.push_back({j - i, keys[i]});
            i = j;
        }
        std::ranges::sort(runs, std::greater{});
        std::vector<liq_color> colours;
        for (std::size_t i = 0; i < runs.size() && i < maxFlatColours; ++i)
            colours.push_back(liq_color{std::uint8_t(runs[i].second >> 16), std::uint8_t(runs[i].second >> 8),
                                        std::uint8_t(runs[i].second), 255});
        return colours;
    }

    // A palette for `count` RGBA pixels, with one clear entry (which clear pixels take). The colours
    // of large flat areas are entries as they are, so that those areas come out exact.
    std::expected<void, std::string> quantise(const std::uint8_t* rgba, std::size_t count, Palette& made)
    {
        // The quantiser takes a picture: the pixels in rows, the last one padded with clear pixels.
        const int columns = int(std::min<std::size_t>(count, quantisedRowLength));
        const int rows = int((count + std::size_t(columns) - 1) / std::size_t(columns));
        const std::size_t padded = std::size_t(columns) * std::size_t(rows);
        if (padded != count) {
            if (rgba != packed.data())
                packed.assign(rgba, rgba + count * 4);
            packed.resize(padded * 4, 0);
            rgba = packed.data();
        }
        std::unique_ptr<liq_image, LiqImageFree> image(liq_image_create_rgba(attr.get(), rgba, columns, rows, sRgbAsIs));
        if (!image || liq_image_add_fixed_color(image.get(), liq_color{0, 0, 0, 0}) != LIQ_OK)
            return std::unexpected("Couldn't reduce a frame's colours");
        for (const liq_color& colour : flatColours(rgba, count))
            if (liq_image_add_fixed_color(image.get(), colour) != LIQ_OK)
                return std::unexpected("Couldn't reduce a frame's colours");
        liq_result* quantised = nullptr;
        if (liq_image_quantize(image.get(), attr.get(), &quantised) != LIQ_OK || !quantised)
            return std::unexpected("Couldn't reduce a frame's colours");
        const std::unique_ptr<liq_result, LiqResultFree> result(quantised);
        const liq_palette* entries = liq_get_palette(result.get());
        made.colours.clear();
        made.transparentIndex = -1;
        for (unsigned i = 0; i < entries->count && i < unsigned(paletteSize); ++i) {
            made.colours.push_back(Rgb{entries->entries[i].r, entries->entries[i].g, entries->entries[i].b});
            if (entries->entries[i].a == 0 && made.transparentIndex < 0)
                made.transparentIndex = int(i);
        }
        if (made.transparentIndex < 0)
            return std::unexpected("Couldn't reduce a frame's colours");
        made.nearest.assign(made.colours, made.transparentIndex);
        ++stats.palettes;
        return {};
    }

    static std::vector<std::uint8_t> colourTable(const Palette& palette, int bits)
    {
        std::vector<std::uint8_t> table(std::size_t(3) << bits, 0);
        for (std::size_t i = 0; i < palette.colours.size(); ++i) {
            table[i * 3] = palette.colours[i].r;
            table[i * 3 + 1] = palette.colours[i].g;
            table[i * 3 + 2] = palette.colours[i].b;
        }
        return table;
    }

    std::expected<void, std::string> writeHeader()
    {
        std::vector<std::uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
        putU16(out, width);
        putU16(out, height);
        out.push_back(0xF7); // a global table of 256 colours, 8 bits each
        out.push_back(std::uint8_t(shared.transparentIndex));
        out.push_back(0);
        const auto table = colourTable(shared, 8);
        out.insert(out.end(), table.begin(), table.end());
        // Loop for ever.
        const char loop[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
        out.insert(out.end(), loop, loop + sizeof loop - 1);
        return write(out);
    }

    // One image: the rectangle's indices, with the palette's table when it isn't the global one
    // (as small a table as holds it: fewer bits for every index).
    std::expected<void, std::string> writeImage(const Rect& rect, std::span<const std::uint8_t> pixels, const Palette& palette,
                                                bool localTable, std::int64_t delay)
    {
        std::vector<std::uint8_t> out{0x21, 0xF9, 0x04, 0x05}; // keep what is shown; transparency on
        putU16(out, int(std::clamp<std::int64_t>(delay, 0, 65535)));
        out.push_back(std::uint8_t(palette.transparentIndex));
        out.push_back(0);
        out.push_back(0x2C);
        putU16(out, rect.x);
        putU16(out, rect.y);
        putU16(out, rect.width);
        putU16(out, rect.height);
        int bits = 8;
        if (localTable) {
            bits = palette.indexBits();
            out.push_back(std::uint8_t(0x80 | (bits - 1)));
            const auto table = colourTable(palette, bits);
            out.insert(out.end(), table.begin(), table.end());
        } else {
            out.push_back(0x00);
        }
        out.push_back(std::uint8_t(bits));
        const auto coded = media_detail::gifLzwEncode(pixels, bits);
        for (std::size_t at = 0; at < coded.size(); at += 255) {
            const std::size_t length = std::min<std::size_t>(255, coded.size() - at);
            out.push_back(std::uint8_t(length));
            out.insert(out.end(), coded.begin() + std::ptrdiff_t(at), coded.begin() + std::ptrdiff_t(at + length));
        }
        out.push_back(0);
        return write(out);
    }

    // Nothing to draw: one clear pixel keeps the frame and its time.
    std::expected<void, std::string> writeUnchanged(std::int64_t delay)
    {
        ++stats.unchangedFrames;
        const std::uint8_t clear = std::uint8_t(shared.transparentIndex);
        return writeImage({0, 0, 1, 1}, std::span(&clear, 1), shared, false, delay);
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

        const Rect rect = first ? Rect{0, 0, width, height} : changedRect();
        if (rect.empty())
            return writeUnchanged(delay);
        // The rectangle, its unchanged pixels clear.
        region.resize(std::size_t(rect.width) * std::size_t(rect.height) * 4);
        const int tolerance = first ? -1 : options.changeTolerance;
        std::int64_t changed = 0;
        for (int y = 0; y < rect.height; ++y) {
            const std::size_t from = (std::size_t(rect.y + y) * std::size_t(width) + std::size_t(rect.x)) * 4;
            const std::uint8_t* now = current.data() + from;
            const std::uint8_t* was = shown.data() + from;
            std::uint8_t* out = region.data() + std::size_t(y) * std::size_t(rect.width) * 4;
            for (int x = 0; x < rect.width; ++x) {
                const std::uint8_t* a = now + x * 4;
                const std::uint8_t* b = was + x * 4;
                if (std::abs(a[0] - b[0]) > tolerance || std::abs(a[1] - b[1]) > tolerance
                    || std::abs(a[2] - b[2]) > tolerance) {
                    std::memcpy(out + x * 4, a, 4);
                    ++changed;
                } else {
                    std::memset(out + x * 4, 0, 4);
                }
            }
        }

        // The palette for these pixels: the shared one while it holds their colours. When it
        // doesn't, most of the picture changing is a new scene, which gets a new shared palette;
        // a few new colours in a still scene get a palette of their own for this frame only, whose
        // small table costs less than the colours it spares the shared palette.
        Palette* palette = &shared;
        bool localTable = !sharedIsGlobal;
        if (first) {
            if (auto made = quantise(current.data(), current.size() / 4, shared); !made)
                return made;
            sharedBaseError = paletteError(rect, shared);
            sharedIsGlobal = true;
            localTable = false;
            if (auto header = writeHeader(); !header)
                return header;
        } else if (const double error = paletteError(rect, shared);
                   error > sharedBaseError * paletteWorseFactor + paletteWorseMargin) {
            if (changed * ownPaletteShare > std::int64_t(width) * height) {
                if (auto made = quantise(current.data(), current.size() / 4, shared); !made)
                    return made;
                sharedBaseError = paletteError(rect, shared);
                sharedIsGlobal = false;
                localTable = true;
            } else {
                packed.clear();
                for (std::size_t i = 0; i < region.size(); i += 4)
                    if (region[i + 3] != 0)
                        packed.insert(packed.end(), region.begin() + std::ptrdiff_t(i), region.begin() + std::ptrdiff_t(i + 4));
                if (auto made = quantise(packed.data(), packed.size() / 4, own); !made)
                    return made;
                palette = &own;
                localTable = true;
            }
        }

        // What is now shown stands for the source colours just looked at.
        for (int y = 0; y < rect.height; ++y) {
            const std::uint8_t* in = region.data() + std::size_t(y) * std::size_t(rect.width) * 4;
            std::uint8_t* out = shown.data() + (std::size_t(rect.y + y) * std::size_t(width) + std::size_t(rect.x)) * 4;
            for (int x = 0; x < rect.width; ++x)
                if (in[x * 4 + 3] != 0)
                    std::memcpy(out + x * 4, in + x * 4, 4);
        }
        const Rect drawn = remap(rect, *palette);
        if (drawn.empty())
            return writeUnchanged(delay);
        // Only the rows and columns around what is drawn.
        std::span<const std::uint8_t> stored(indices);
        if (drawn.width != rect.width || drawn.height != rect.height) {
            for (int y = 0; y < drawn.height; ++y)
                std::memmove(indices.data() + std::size_t(y) * std::size_t(drawn.width),
                             indices.data() + std::size_t(drawn.y - rect.y + y) * std::size_t(rect.width)
                                 + std::size_t(drawn.x - rect.x),
                             std::size_t(drawn.width));
            stored = stored.first(std::size_t(drawn.width) * std::size_t(drawn.height));
        }
        stats.storedPixels += std::int64_t(drawn.width) * drawn.height;
        return writeImage(drawn, stored, *palette, localTable, delay);
    }

    // Chooses the palette entries of the rectangle's changed pixels into `indices` and returns the
    // rectangle around the pixels that show something new. A colour the palette holds closely (a flat
    // area of a screen) is drawn as it is, neither taking nor passing on any error: dithering there
    // would only add noise to store. Other colours are error-diffused at the dithering level. A pixel
    // whose choice is the colour already shown there stays clear.
    Rect remap(const Rect& rect, Palette& palette)
    {
        const int w = rect.width;
        indices.resize(std::size_t(w) * std::size_t(rect.height));
        const std::size_t rowStride = std::size_t(w + 2) * 3;
        errors.assign(rowStride * 2, 0);
        const int level = int(std::lround(options.ditheringLevel * 256.0f));
        const std::uint8_t clear = std::uint8_t(palette.transparentIndex);
        const std::vector<Rgb>& colours = palette.colours;
        Bounds bounds;
        for (int y = 0; y < rect.height; ++y) {
            int* here = errors.data() + rowStride * std::size_t(y % 2);
            int* below = errors.data() + rowStride * std::size_t((y + 1) % 2);
            std::fill(below, below + rowStride, 0);
            const std::uint8_t* in = region.data() + std::size_t(y) * std::size_t(w) * 4;
            std::uint8_t* out = indices.data() + std::size_t(y) * std::size_t(w);
            std::uint8_t* shows = displayed.data() + (std::size_t(rect.y + y) * std::size_t(width) + std::size_t(rect.x)) * 4;
            int first = -1, last = -1;
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = in + x * 4;
                if (p[3] == 0) {
                    out[x] = clear;
                    continue;
                }
                const int source[3] = {p[0], p[1], p[2]};
                std::uint8_t* shown = shows + x * 4;
                std::uint8_t chosen = palette.nearest(source[0], source[1], source[2]);
                const int chosenDistance = distance2(source[0], source[1], source[2], colours[chosen]);
                if (shown[3] != 0 && distance2(source[0], source[1], source[2], Rgb{shown[0], shown[1], shown[2]}) <= chosenDistance) {
                    // What is shown is as close as the palette gets: kept, so that a still colour
                    // that the palette doesn't hold exactly can't flicker.
                    out[x] = clear;
                    continue;
                }
                if (level > 0 && chosenDistance > closeDistance2) {
                    const int* carried = here + std::size_t(x + 1) * 3;
                    int wanted[3];
                    for (int c = 0; c < 3; ++c)
                        wanted[c] = std::clamp(source[c] + ((carried[c] * level) >> 12), 0, 255);
                    chosen = palette.nearest(wanted[0], wanted[1], wanted[2]);
                    const Rgb& got = colours[chosen];
                    const int error[3] = {wanted[0] - got.r, wanted[1] - got.g, wanted[2] - got.b};
                    for (std::size_t c = 0; c < 3; ++c) {
                        here[std::size_t(x + 2) * 3 + c] += error[c] * 7;
                        below[std::size_t(x) * 3 + c] += error[c] * 3;
                        below[std::size_t(x + 1) * 3 + c] += error[c] * 5;
                        below[std::size_t(x + 2) * 3 + c] += error[c];
                    }
                }
                const Rgb& colour = colours[chosen];
                if (shown[3] != 0 && Rgb{shown[0], shown[1], shown[2]} == colour) {
                    out[x] = clear;
                    continue;
                }
                out[x] = chosen;
                shown[0] = colour.r;
                shown[1] = colour.g;
                shown[2] = colour.b;
                shown[3] = 255;
                if (first < 0)
                    first = x;
                last = x;
            }
            bounds.addRow(y, first, last);
        }
        return bounds.rect(rect.x, rect.y);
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
    impl->displayed.assign(pixels, 0);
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
