// JSON coding of the overlay records: frame, effect, text style, typing and animation.
#include "project/MediaOverlay.h"

#include "project/JsonCoding.h"

#include <array>
#include <string_view>

namespace pal {

namespace {

// Indexed like the alternatives of OverlayEffect::value.
constexpr std::array<std::string_view, 3> effectCaseKeys{"highlight", "blur", "text"};
static_assert(effectCaseKeys.size() == std::variant_size_v<decltype(OverlayEffect::value)>);

constexpr std::string_view textStyleKey = "_0";

template <class F>
auto insideKey(std::string_view key, F&& code)
{
    try {
        return code();
    } catch (const JsonCodingError& e) {
        throw e.within(key);
    }
}

OverlayEffect::Highlight readHighlight(const Json& payload)
{
    [[maybe_unused]] const JsonObjectReader object(payload); // must be an object; its content is ignored
    return {};
}

OverlayEffect::Blur readBlur(const Json& payload)
{
    return {JsonObjectReader(payload).required<double>("strength")};
}

OverlayEffect::Text readText(const Json& payload)
{
    return {JsonObjectReader(payload).required<OverlayTextStyle>(textStyleKey)};
}

Json writePayload(const OverlayEffect::Highlight&) { return Json::object(); }
Json writePayload(const OverlayEffect::Blur& blur) { return JsonObjectWriter().required("strength", blur.strength).take(); }
Json writePayload(const OverlayEffect::Text& text) { return JsonObjectWriter().required(textStyleKey, text.style).take(); }

} // namespace

void readJson(const Json& j, NormalizedRect& out)
{
    const JsonObjectReader r(j);
    out.x = r.required<double>("x");
    out.y = r.required<double>("y");
    out.width = r.required<double>("width");
    out.height = r.required<double>("height");
}

Json writeJson(const NormalizedRect& rect)
{
    return JsonObjectWriter()
        .required("x", rect.x)
        .required("y", rect.y)
        .required("width", rect.width)
        .required("height", rect.height)
        .take();
}

void readJson(const Json& j, OverlayTextTyping& out)
{
    const JsonObjectReader r(j);
    out.kind = r.required<OverlayTextTypingKind>("kind");
    out.duration = r.required<double>("duration");
}

Json writeJson(const OverlayTextTyping& typing)
{
    return JsonObjectWriter().required("kind", typing.kind).required("duration", typing.duration).take();
}

void readJson(const Json& j, OverlayTextStyle& out)
{
    const JsonObjectReader r(j);
    out.text = r.required<std::string>("text");
    out.fontSize = r.required<double>("fontSize");
    out.weight = r.required<OverlayTextWeight>("weight");
    out.alignment = r.required<OverlayTextAlignment>("alignment");
    out.textColor = r.required<ColorComponents>("textColor");
    out.backgroundColor = r.required<ColorComponents>("backgroundColor");
    out.fontName = r.optional<std::string>("fontName");
    out.typing = r.optional<OverlayTextTyping>("typing");
}

Json writeJson(const OverlayTextStyle& style)
{
    return JsonObjectWriter()
        .required("text", style.text)
        .required("fontSize", style.fontSize)
        .required("weight", style.weight)
        .required("alignment", style.alignment)
        .required("textColor", style.textColor)
        .required("backgroundColor", style.backgroundColor)
        .optional("fontName", style.fontName)
        .optional("typing", style.typing)
        .take();
}

void readJson(const Json& j, OverlayEffect& out)
{
    const JsonObjectReader r(j);
    std::size_t found = 0;
    std::size_t index = 0;
    for (std::size_t i = 0; i < effectCaseKeys.size(); ++i) {
        if (j.contains(effectCaseKeys[i])) {
            ++found;
            index = i;
        }
    }
    if (found != 1)
        throw JsonCodingError({}, "Invalid number of keys found, expected one.");

    const std::string_view key = effectCaseKeys[index];
    const Json* payload = r.find(key);
    if (!payload)
        throw JsonCodingError(std::string(key), "required value is missing");
    switch (index) {
    case 0: out.value = insideKey(key, [&] { return readHighlight(*payload); }); break;
    case 1: out.value = insideKey(key, [&] { return readBlur(*payload); }); break;
    default: out.value = insideKey(key, [&] { return readText(*payload); }); break;
    }
}

Json writeJson(const OverlayEffect& effect)
{
    const std::string_view key = effectCaseKeys[effect.value.index()];
    Json out = Json::object();
    out[std::string(key)] = insideKey(key, [&] {
        return std::visit([](const auto& payload) { return writePayload(payload); }, effect.value);
    });
    return out;
}

void readJson(const Json& j, OverlayAnimationPhase& out)
{
    const JsonObjectReader r(j);
    out.kind = r.required<OverlayAnimationKind>("kind");
    out.duration = r.required<double>("duration");
    out.direction = r.required<OverlayAnimationDirection>("direction");
}

Json writeJson(const OverlayAnimationPhase& phase)
{
    return JsonObjectWriter()
        .required("kind", phase.kind)
        .required("duration", phase.duration)
        .required("direction", phase.direction)
        .take();
}

void readJson(const Json& j, OverlayAnimation& out)
{
    const JsonObjectReader r(j);
    out.entrance = r.optional<OverlayAnimationPhase>("entrance");
    out.exit = r.optional<OverlayAnimationPhase>("exit");
}

Json writeJson(const OverlayAnimation& animation)
{
    return JsonObjectWriter().optional("entrance", animation.entrance).optional("exit", animation.exit).take();
}

void readJson(const Json& j, MediaOverlay& out)
{
    const JsonObjectReader r(j);
    out.id = r.required<Uuid>("id");
    out.mediaPath = r.required<std::string>("mediaPath");
    out.startTime = r.required<double>("startTime");
    out.duration = r.required<double>("duration");
    out.frame = r.required<NormalizedRect>("frame");
    out.opacity = r.required<double>("opacity");
    out.cornerRadius = r.required<double>("cornerRadius");
    out.zIndex = r.required<std::int64_t>("zIndex");
    out.sourceDuration = r.optional<double>("sourceDuration");
    out.animation = r.optional<OverlayAnimation>("animation");
    out.effect = r.optional<OverlayEffect>("effect");
}

Json writeJson(const MediaOverlay& overlay)
{
    return JsonObjectWriter()
        .required("id", overlay.id)
        .required("mediaPath", overlay.mediaPath)
        .required("startTime", overlay.startTime)
        .required("duration", overlay.duration)
        .required("frame", overlay.frame)
        .required("opacity", overlay.opacity)
        .required("cornerRadius", overlay.cornerRadius)
        .required("zIndex", overlay.zIndex)
        .optional("sourceDuration", overlay.sourceDuration)
        .optional("animation", overlay.animation)
        .optional("effect", overlay.effect)
        .take();
}

} // namespace pal
