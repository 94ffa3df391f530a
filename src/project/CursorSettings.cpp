#include "project/CursorSettings.h"

#include "project/JsonCoding.h"

namespace pal {

CursorSettings CursorSettings::newProjectSettings()
{
    CursorSettings cursor;
    cursor.visible = true;
    cursor.size = 1.0;
    cursor.smoothing = 0.5;
    cursor.smoothingLevel = CursorSmoothingLevel::standard;
    cursor.trailLevel = CursorTrailLevel::standard;
    return cursor;
}

void readJson(const Json& j, CursorSettings& out)
{
    const JsonObjectReader r(j);
    out.visible = r.required<bool>("visible");
    out.size = r.required<double>("size");
    out.smoothing = r.required<double>("smoothing");
    out.smoothingLevel = r.optional<CursorSmoothingLevel>("smoothingLevel");
    out.trailLevel = r.optional<CursorTrailLevel>("trailLevel");
    out.autoHideStatic = r.optional<bool>("autoHideStatic");
    out.loopPosition = r.optional<bool>("loopPosition");
    out.clickSoundOption = r.optional<ClickSoundOption>("clickSoundOption");
    out.clickSoundVolume = r.optional<double>("clickSoundVolume");
    out.clickVisualEffect = r.optional<ClickVisualEffect>("clickVisualEffect");
    out.style = r.optional<CursorStyleID>("style");
    out.styleColor = r.optional<ColorComponents>("styleColor");
    out.styleBorderColor = r.optional<ColorComponents>("styleBorderColor");
    out.styleBorderWidthMultiplier = r.optional<double>("styleBorderWidthMultiplier");
    out.systemBorderWidth = r.optional<double>("systemBorderWidth");
    out.clickReactionLevel = r.optional<CursorClickReactionLevel>("clickReactionLevel");
}

Json writeJson(const CursorSettings& c)
{
    return JsonObjectWriter()
        .required("visible", c.visible)
        .required("size", c.size)
        .required("smoothing", c.smoothing)
        .optional("smoothingLevel", c.smoothingLevel)
        .optional("trailLevel", c.trailLevel)
        .optional("autoHideStatic", c.autoHideStatic)
        .optional("loopPosition", c.loopPosition)
        .optional("clickSoundOption", c.clickSoundOption)
        .optional("clickSoundVolume", c.clickSoundVolume)
        .optional("clickVisualEffect", c.clickVisualEffect)
        .optional("style", c.style)
        .optional("styleColor", c.styleColor)
        .optional("styleBorderColor", c.styleBorderColor)
        .optional("styleBorderWidthMultiplier", c.styleBorderWidthMultiplier)
        .optional("systemBorderWidth", c.systemBorderWidth)
        .optional("clickReactionLevel", c.clickReactionLevel)
        .take();
}

} // namespace pal
