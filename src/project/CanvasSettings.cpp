#include "project/CanvasSettings.h"

#include "project/JsonCoding.h"

namespace pal {

double ratio(CanvasAspectRatio aspectRatio, std::int64_t sourceWidth, std::int64_t sourceHeight)
{
    return ratio(aspectRatio, QSizeF(double(sourceWidth), double(sourceHeight)));
}

double ratio(CanvasAspectRatio aspectRatio, QSizeF contentSize)
{
    constexpr double widescreenRatio = 16.0 / 9.0;
    switch (aspectRatio) {
    case CanvasAspectRatio::automatic:
        if (contentSize.width() > 0 && contentSize.height() > 0)
            return contentSize.width() / contentSize.height();
        return widescreenRatio;
    case CanvasAspectRatio::widescreen: return widescreenRatio;
    case CanvasAspectRatio::vertical: return 9.0 / 16.0;
    case CanvasAspectRatio::square: return 1.0;
    case CanvasAspectRatio::classic: return 4.0 / 3.0;
    case CanvasAspectRatio::tall: return 0.75;
    case CanvasAspectRatio::portrait: return 0.8;
    }
    return widescreenRatio;
}

CanvasSettings CanvasSettings::newProjectSettings()
{
    return CanvasSettings{
        .aspectRatio = CanvasAspectRatio::widescreen,
        .background = {CanvasBackground::Solid{{0.09, 0.09, 0.11, 1.0}}},
        .padding = 64,
        .cornerRadius = 20,
        .shadowEnabled = true,
        .shadowOpacity = 0.35,
    };
}

QRectF CanvasSettings::contentRect(QSizeF canvasSize, double padding, double sourceAspectRatio)
{
    auto nonNegative = [](double v) { return v > 0 ? v : 0.0; }; // NaN becomes 0 too
    const double innerWidth = nonNegative(canvasSize.width() - 2 * padding);
    const double innerHeight = nonNegative(canvasSize.height() - 2 * padding);
    const QRectF inner(padding, padding, innerWidth, innerHeight);
    if (!(sourceAspectRatio > 0 && innerWidth > 0 && innerHeight > 0))
        return inner;

    double width = innerHeight * sourceAspectRatio;
    double height = innerHeight;
    if (innerWidth / innerHeight < sourceAspectRatio) {
        width = innerWidth;
        height = innerWidth / sourceAspectRatio;
    }
    const double midX = padding + innerWidth / 2;
    const double midY = padding + innerHeight / 2;
    return QRectF(midX - width / 2, midY - height / 2, width, height);
}

void readJson(const Json& j, CanvasSettings& out)
{
    const JsonObjectReader r(j);
    out.aspectRatio = r.required<CanvasAspectRatio>("aspectRatio");
    out.background = r.required<CanvasBackground>("background");
    out.padding = r.required<double>("padding");
    out.cornerRadius = r.required<double>("cornerRadius");
    out.shadowEnabled = r.required<bool>("shadowEnabled");
    out.shadowOpacity = r.required<double>("shadowOpacity");
}

Json writeJson(const CanvasSettings& canvas)
{
    return JsonObjectWriter()
        .required("aspectRatio", canvas.aspectRatio)
        .required("background", canvas.background)
        .required("padding", canvas.padding)
        .required("cornerRadius", canvas.cornerRadius)
        .required("shadowEnabled", canvas.shadowEnabled)
        .required("shadowOpacity", canvas.shadowOpacity)
        .take();
}

} // namespace pal
