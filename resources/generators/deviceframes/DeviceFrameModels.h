#pragma once
// The device frames the program ships: one row per model with its screen, borders, front details
// and colours. Lengths are picture pixels; the screen is the model's own pixel size, so a recording
// of the device fills the opening one to one.

#include <QRgb>

#include <string>
#include <vector>

namespace pal::devicegen {

enum class Family { phone, tablet };
enum class FrontDetail {
    island,       // a pill in the screen under the top edge
    notch,        // a cut into the top of the screen
    homeButton,   // square screen between a speaker bezel and a round button
    cameraDot,    // a lens in the bezel of a tablet
};

struct ColorSpec {
    std::string name; // also the colour folder
    QRgb rim;         // the band around the body; the swatch
    bool lightFront = false;
};

struct ModelSpec {
    Family family = Family::phone;
    std::string key;    // the model's key in the index
    std::string folder; // the model folder: a phone's bare model name, a tablet's full name
    int screenWidth = 0;  // portrait
    int screenHeight = 0;
    int margin = 0;       // transparent room around the body for the side buttons
    int rim = 0;          // width of the coloured band
    int sideGlass = 0;    // front glass between band and screen, left and right
    int endGlass = 0;     // the same above and below the screen
    int screenRadius = 0; // corner radius of the opening
    FrontDetail detail = FrontDetail::island;
    double detailWidth = 0; // island or notch width as a fraction of the screen width
    bool cameraOnLongEdge = false; // tablets whose lens sits on the landscape top edge
    bool drawsLandscape = false;   // ships its own landscape picture, lit from above
    std::vector<ColorSpec> colors;

    int borderX() const { return margin + rim + sideGlass; }
    int borderY() const { return margin + rim + endGlass; }
    int frameWidth() const { return screenWidth + 2 * borderX(); }
    int frameHeight() const { return screenHeight + 2 * borderY(); }
};

const std::vector<ModelSpec>& shippedModels();

} // namespace pal::devicegen
