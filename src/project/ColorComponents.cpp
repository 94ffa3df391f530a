#include "project/ColorComponents.h"

#include "project/JsonCoding.h"
#include "project/ValueHash.h"

namespace pal {

void readJson(const Json& j, ColorComponents& out)
{
    const JsonObjectReader r(j);
    out.red = r.required<double>("red");
    out.green = r.required<double>("green");
    out.blue = r.required<double>("blue");
    out.opacity = r.required<double>("opacity");
}

Json writeJson(const ColorComponents& color)
{
    return JsonObjectWriter()
        .required("red", color.red)
        .required("green", color.green)
        .required("blue", color.blue)
        .required("opacity", color.opacity)
        .take();
}

} // namespace pal

std::size_t std::hash<pal::ColorComponents>::operator()(const pal::ColorComponents& color) const noexcept
{
    std::size_t seed = pal::hashDouble(color.red);
    pal::hashCombine(seed, pal::hashDouble(color.green));
    pal::hashCombine(seed, pal::hashDouble(color.blue));
    pal::hashCombine(seed, pal::hashDouble(color.opacity));
    return seed;
}
