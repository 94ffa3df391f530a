// Timing of the drawn cursor's pieces: reading every glyph file once, drawing a vector glyph per
// frame, and a system cursor image made afresh versus found in the cache. Plain timing loop.
//   build/bench/cursor_glyphs/bench_cursor_glyphs

#include "features/zoomcursor/cursor/CursorGlyphLibrary.h"
#include "features/zoomcursor/cursor/CursorGlyphView.h"
#include "features/zoomcursor/cursor/SystemCursorImageRenderer.h"
#include "platform/system/ResourceLocator.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace pal;
using Clock = std::chrono::steady_clock;

// Median microseconds per call over several rounds.
double medianMicroseconds(int rounds, int callsPerRound, const std::function<void(int)>& call)
{
    std::vector<double> perCall;
    int index = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        for (int i = 0; i < callsPerRound; ++i)
            call(index++);
        perCall.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / callsPerRound);
    }
    std::sort(perCall.begin(), perCall.end());
    return perCall[perCall.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const auto cursors = ResourceLocator::find("Cursors");
    if (!cursors) {
        std::fprintf(stderr, "no Cursors folder among the resources\n");
        return 1;
    }
    const auto folder = cursors->parent_path();

    const double build = medianMicroseconds(9, 5, [&](int) { const CursorGlyphLibrary library(folder); });
    std::printf("read and parse all glyph files: %.0f us\n", build);

    const CursorGlyphLibrary library(folder);
    QImage frame(256, 256, QImage::Format_ARGB32_Premultiplied);
    for (const CursorStyleID style : {CursorStyleID::classic, CursorStyleID::toy, CursorStyleID::confetti}) {
        const CursorGlyph* glyph = library.glyph(style, CursorType::pointingHand);
        const double draw = medianMicroseconds(9, 500, [&](int) {
            frame.fill(Qt::transparent);
            QPainter painter(&frame);
            // 64 pixels of cursor, as a size-3.2 cursor at 20 points per size unit.
            CursorGlyphView{*glyph, 2, Qt::black, Qt::white, 1, 0, glyph->hotspot, 128}.paint(painter);
        });
        std::printf("draw %s pointer at 64 px (with a 256 px clear): %.1f us\n", rawValue(style).data(), draw);
    }

    const ColorComponents tint{0.1, 0.2, 0.9, 1};
    const ColorComponents border{1, 1, 1, 1};
    const double fresh = medianMicroseconds(9, 200, [&](int i) {
        // A new size each call, so nothing comes from the cache.
        SystemCursorImageRenderer::render(CursorType::pointingHand, 20 + i * 0.001, 2, tint, border, 1);
    });
    std::printf("system pointing hand, 40 px with a border, made afresh: %.1f us\n", fresh);
    SystemCursorImageRenderer::render(CursorType::pointingHand, 20, 2, tint, border, 1);
    const double cached = medianMicroseconds(9, 20000, [&](int) {
        SystemCursorImageRenderer::render(CursorType::pointingHand, 20, 2, tint, border, 1);
    });
    std::printf("system pointing hand, the same arguments again (cache): %.2f us\n", cached);
    return 0;
}
