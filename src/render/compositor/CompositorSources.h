#pragma once

namespace pal {

class BackgroundRenderer;
class CursorGlyphLibrary;
class DeviceFrameCatalog;
class DeviceFrameImages;
class SystemWallpaperLibrary;

// Where a compositor finds what it draws with; an absent entry is the program's shared one.
struct CompositorSources {
    BackgroundRenderer* backgrounds = nullptr;
    const SystemWallpaperLibrary* wallpapers = nullptr;
    const DeviceFrameCatalog* deviceFrames = nullptr;
    DeviceFrameImages* deviceFrameImages = nullptr;
    const CursorGlyphLibrary* cursorGlyphs = nullptr;
};

} // namespace pal
