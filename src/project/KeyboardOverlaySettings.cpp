#include "project/KeyboardOverlaySettings.h"

#include "project/JsonCoding.h"

namespace pal {

void readJson(const Json& j, KeyboardOverlaySettings& out)
{
    const JsonObjectReader r(j);
    out.isVisible = r.required<bool>("isVisible");
    out.labelScale = r.required<double>("labelScale");
    out.showsSingleKeys = r.required<bool>("showsSingleKeys");
    out.hiddenEventIDs = r.required<std::set<Uuid>>("hiddenEventIDs");
    out.hiddenSignatures = r.required<std::set<std::string>>("hiddenSignatures");
    out.keySoundPack = r.optional<KeySoundPack>("keySoundPack");
    out.keySoundVolume = r.optional<double>("keySoundVolume");
    out.keySoundIsDetached = r.optional<bool>("keySoundIsDetached");
    out.shortcutsIsDetached = r.optional<bool>("shortcutsIsDetached");
    out.displayDuration = r.optional<double>("displayDuration");
}

Json writeJson(const KeyboardOverlaySettings& settings)
{
    return JsonObjectWriter()
        .required("isVisible", settings.isVisible)
        .required("labelScale", settings.labelScale)
        .required("showsSingleKeys", settings.showsSingleKeys)
        .required("hiddenEventIDs", settings.hiddenEventIDs)
        .required("hiddenSignatures", settings.hiddenSignatures)
        .optional("keySoundPack", settings.keySoundPack)
        .optional("keySoundVolume", settings.keySoundVolume)
        .optional("keySoundIsDetached", settings.keySoundIsDetached)
        .optional("shortcutsIsDetached", settings.shortcutsIsDetached)
        .optional("displayDuration", settings.displayDuration)
        .take();
}

} // namespace pal
