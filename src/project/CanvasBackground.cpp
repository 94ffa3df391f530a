#include "project/CanvasBackground.h"

#include "project/JsonCoding.h"
#include "project/ValueHash.h"

#include <array>
#include <string_view>
#include <utility>

namespace pal {

namespace {

using BackgroundValue = decltype(CanvasBackground::value);

// Indexed like the alternatives of CanvasBackground::value.
constexpr std::array<std::string_view, 5> caseKeys{"wallpaper", "solid", "gradient", "mesh", "image"};
static_assert(caseKeys.size() == std::variant_size_v<BackgroundValue>);

constexpr std::string_view firstPayloadKey = "_0";
constexpr std::string_view secondPayloadKey = "_1";

// The payload objects under each case key.
void readPayload(const JsonObjectReader& r, CanvasBackground::Wallpaper& out)
{
    out.identifier = r.required<std::string>(firstPayloadKey);
}
void readPayload(const JsonObjectReader& r, CanvasBackground::Solid& out)
{
    out.color = r.required<ColorComponents>(firstPayloadKey);
}
void readPayload(const JsonObjectReader& r, CanvasBackground::Gradient& out)
{
    out.top = r.required<ColorComponents>(firstPayloadKey);
    out.bottom = r.required<ColorComponents>(secondPayloadKey);
}
void readPayload(const JsonObjectReader& r, CanvasBackground::Mesh& out)
{
    out.mesh = r.required<ProceduralBackground>(firstPayloadKey);
}
void readPayload(const JsonObjectReader& r, CanvasBackground::Image& out)
{
    out.path = r.required<std::string>(firstPayloadKey);
}

Json writePayload(const CanvasBackground::Wallpaper& p)
{
    return JsonObjectWriter().required(firstPayloadKey, p.identifier).take();
}
Json writePayload(const CanvasBackground::Solid& p)
{
    return JsonObjectWriter().required(firstPayloadKey, p.color).take();
}
Json writePayload(const CanvasBackground::Gradient& p)
{
    return JsonObjectWriter().required(firstPayloadKey, p.top).required(secondPayloadKey, p.bottom).take();
}
Json writePayload(const CanvasBackground::Mesh& p)
{
    return JsonObjectWriter().required(firstPayloadKey, p.mesh).take();
}
Json writePayload(const CanvasBackground::Image& p)
{
    return JsonObjectWriter().required(firstPayloadKey, p.path).take();
}

template <std::size_t index>
BackgroundValue readCase(const Json& payload)
{
    std::variant_alternative_t<index, BackgroundValue> out;
    try {
        readPayload(JsonObjectReader(payload), out);
    } catch (const JsonCodingError& e) {
        throw e.within(caseKeys[index]);
    }
    return out;
}

template <std::size_t... indices>
BackgroundValue readCaseAt(std::size_t index, const Json& payload, std::index_sequence<indices...>)
{
    using Reader = BackgroundValue (*)(const Json&);
    constexpr std::array<Reader, sizeof...(indices)> readers{&readCase<indices>...};
    return readers[index](payload);
}

std::size_t hashPayload(const CanvasBackground::Wallpaper& p) { return std::hash<std::string>{}(p.identifier); }
std::size_t hashPayload(const CanvasBackground::Solid& p) { return std::hash<ColorComponents>{}(p.color); }
std::size_t hashPayload(const CanvasBackground::Gradient& p)
{
    std::size_t seed = std::hash<ColorComponents>{}(p.top);
    hashCombine(seed, std::hash<ColorComponents>{}(p.bottom));
    return seed;
}
std::size_t hashPayload(const CanvasBackground::Mesh& p) { return std::hash<ProceduralBackground>{}(p.mesh); }
std::size_t hashPayload(const CanvasBackground::Image& p) { return std::hash<std::string>{}(p.path); }

} // namespace

void readJson(const Json& j, ProceduralBackground& out)
{
    const JsonObjectReader r(j);
    out.seed = r.required<std::int64_t>("seed");
    out.colors = r.required<std::vector<ColorComponents>>("colors");
    out.intensity = r.required<double>("intensity");
    out.blur = r.required<double>("blur");
    out.grain = r.required<double>("grain");
    out.vignette = r.required<double>("vignette");
}

Json writeJson(const ProceduralBackground& mesh)
{
    return JsonObjectWriter()
        .required("seed", mesh.seed)
        .required("colors", mesh.colors)
        .required("intensity", mesh.intensity)
        .required("blur", mesh.blur)
        .required("grain", mesh.grain)
        .required("vignette", mesh.vignette)
        .take();
}

void readJson(const Json& j, CanvasBackground& out)
{
    const JsonObjectReader r(j);
    for (std::size_t index = 0; index < caseKeys.size(); ++index) {
        if (!j.contains(caseKeys[index]))
            continue;
        const Json* payload = r.find(caseKeys[index]);
        if (!payload)
            throw JsonCodingError(std::string(caseKeys[index]), "required value is missing");
        out.value = readCaseAt(index, *payload, std::make_index_sequence<caseKeys.size()>{});
        return;
    }
    throw JsonCodingError({}, "Unknown canvas background");
}

Json writeJson(const CanvasBackground& background)
{
    const std::string_view key = caseKeys[background.value.index()];
    Json payload;
    try {
        payload = std::visit([](const auto& p) { return writePayload(p); }, background.value);
    } catch (const JsonCodingError& e) {
        throw e.within(key);
    }
    Json out = Json::object();
    out[std::string(key)] = std::move(payload);
    return out;
}

} // namespace pal

std::size_t std::hash<pal::ProceduralBackground>::operator()(const pal::ProceduralBackground& mesh) const noexcept
{
    std::size_t seed = std::hash<std::int64_t>{}(mesh.seed);
    pal::hashCombine(seed, mesh.colors.size());
    for (const auto& color : mesh.colors)
        pal::hashCombine(seed, std::hash<pal::ColorComponents>{}(color));
    pal::hashCombine(seed, pal::hashDouble(mesh.intensity));
    pal::hashCombine(seed, pal::hashDouble(mesh.blur));
    pal::hashCombine(seed, pal::hashDouble(mesh.grain));
    pal::hashCombine(seed, pal::hashDouble(mesh.vignette));
    return seed;
}

std::size_t std::hash<pal::CanvasBackground>::operator()(const pal::CanvasBackground& background) const noexcept
{
    std::size_t seed = background.value.index();
    pal::hashCombine(seed, std::visit([](const auto& p) { return pal::hashPayload(p); }, background.value));
    return seed;
}
