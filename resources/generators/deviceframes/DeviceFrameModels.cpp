#include "DeviceFrameModels.h"

#include <cmath>

namespace pal::devicegen {
namespace {

int scaled(int width, double fraction)
{
    return int(std::lround(width * fraction));
}

struct Proportions {
    double margin;     // transparent room, of the screen width
    double rim;        // band
    double border;     // screen edge to picture edge, left and right
    double radius;     // screen corners
};

ModelSpec model(Family family, std::string key, std::string folder, int w, int h, Proportions p,
                std::vector<ColorSpec> colors)
{
    ModelSpec m;
    m.family = family;
    m.key = std::move(key);
    m.folder = std::move(folder);
    m.screenWidth = w;
    m.screenHeight = h;
    m.margin = scaled(w, p.margin);
    m.rim = scaled(w, p.rim);
    m.sideGlass = scaled(w, p.border) - m.margin - m.rim;
    m.endGlass = m.sideGlass;
    m.screenRadius = scaled(w, p.radius);
    m.colors = std::move(colors);
    return m;
}

// A phone whose front is all screen but a thin glass border; the border is 0.171 of the screen
// width (of which 0.077 is transparent room for the buttons and 0.0154 the band), so the 13 comes
// out at 1570 x 2932 with its screen at (200, 200).
ModelSpec allScreenPhone(std::string key, std::string folder, int w, int h, FrontDetail detail, double detailWidth,
                         double radius, std::vector<ColorSpec> colors, double border = 0.171)
{
    ModelSpec m = model(Family::phone, std::move(key), std::move(folder), w, h, {0.077, 0.0154, border, radius},
                        std::move(colors));
    m.detail = detail;
    m.detailWidth = detailWidth;
    return m;
}

// Square screen between a tall speaker bezel and a button bezel.
ModelSpec homeButtonPhone(std::string key, std::string folder, int w, int h, std::vector<ColorSpec> colors)
{
    ModelSpec m = allScreenPhone(std::move(key), std::move(folder), w, h, FrontDetail::homeButton, 0, 0,
                                 std::move(colors));
    m.endGlass = scaled(w, 0.29);
    return m;
}

ModelSpec tablet(std::string key, std::string folder, int w, int h, bool cameraOnLongEdge, std::vector<ColorSpec> colors)
{
    ModelSpec m = model(Family::tablet, std::move(key), std::move(folder), w, h, {0.03, 0.008, 0.093, 0.022},
                        std::move(colors));
    m.detail = FrontDetail::cameraDot;
    m.cameraOnLongEdge = cameraOnLongEdge;
    m.drawsLandscape = true;
    return m;
}

const ColorSpec black{"Black", 0xFF3A3B3E};
const ColorSpec spaceGray{"Space Gray", 0xFF55555A};
const ColorSpec graphite{"Graphite", 0xFF4F4E4C};
const ColorSpec silver{"Silver", 0xFFDCDDDB};
const ColorSpec lightSilver{"Silver", 0xFFE2E4E1, true};
const ColorSpec white{"White", 0xFFEDECE8};
const ColorSpec gold{"Gold", 0xFFE9D3B6};
const ColorSpec lightGold{"Gold", 0xFFF0DBC5, true};
const ColorSpec roseGold{"Rose Gold", 0xFFE4C4BE, true};
const ColorSpec natural{"Natural", 0xFFB9B3A8};
const ColorSpec deepBlue{"Deep Blue", 0xFF34405A};
const ColorSpec blue{"Blue", 0xFF3E5B7A};
const ColorSpec paleBlue{"Blue", 0xFFC9D8E4};
const ColorSpec skyBlue{"Sky Blue", 0xFFBCD2E6};
const ColorSpec orange{"Orange", 0xFFD2692E};
const ColorSpec teal{"Teal", 0xFF8DBAB6};
const ColorSpec ultramarine{"Ultramarine", 0xFF6A78D0};
const ColorSpec pink{"Pink", 0xFFEBCFD2};
const ColorSpec purple{"Purple", 0xFF5A5066};
const ColorSpec lilac{"Purple", 0xFFD0C8DC};
const ColorSpec green{"Green", 0xFF4C5A52};
const ColorSpec red{"Red", 0xFFB3122E};
const ColorSpec midnight{"Midnight", 0xFF232A31};
const ColorSpec starlight{"Starlight", 0xFFF1ECE4};
const ColorSpec spaceBlack{"Space Black", 0xFF38383B};

} // namespace

const std::vector<ModelSpec>& shippedModels()
{
    using enum FrontDetail;
    static const std::vector<ModelSpec> models{
        allScreenPhone("17-pro-max", "17 Pro Max", 1320, 2868, island, 0.32, 0.125, {silver, deepBlue, orange}),
        allScreenPhone("17-pro", "17 Pro", 1206, 2622, island, 0.32, 0.125, {silver, deepBlue, orange}),
        allScreenPhone("air", "Air", 1260, 2736, island, 0.30, 0.125, {black, white, skyBlue}),
        allScreenPhone("16-pro-max", "16 Pro Max", 1320, 2868, island, 0.32, 0.125, {black, white, natural}),
        allScreenPhone("16-pro", "16 Pro", 1206, 2622, island, 0.32, 0.125, {black, white, natural}),
        allScreenPhone("16-plus", "16 Plus", 1290, 2796, island, 0.32, 0.125, {black, teal, ultramarine}),
        allScreenPhone("16", "16", 1179, 2556, island, 0.32, 0.125, {black, teal, ultramarine}),
        allScreenPhone("15-pro-max", "15 Pro Max", 1290, 2796, island, 0.32, 0.125, {black, blue, natural}),
        allScreenPhone("15", "15", 1179, 2556, island, 0.32, 0.125, {black, paleBlue, pink}),
        allScreenPhone("14-pro-max", "14 Pro Max", 1290, 2796, island, 0.32, 0.125, {spaceBlack, silver, purple}),
        allScreenPhone("13", "13", 1170, 2532, notch, 0.415, 0.1214, {midnight, starlight, blue, pink}),
        allScreenPhone("13-mini", "13 mini", 1080, 2340, notch, 0.45, 0.122, {midnight, starlight, red}),
        allScreenPhone("12-pro-max", "12 Pro Max", 1284, 2778, notch, 0.49, 0.1246, {graphite, silver, blue}),
        allScreenPhone("11-pro-max", "11 Pro Max", 1242, 2688, notch, 0.505, 0.1, {spaceGray, silver, green}),
        allScreenPhone("11-pro", "11 Pro", 1125, 2436, notch, 0.557, 0.104, {spaceGray, silver, green}),
        allScreenPhone("11", "11", 828, 1792, notch, 0.505, 0.1, {black, white, lilac}, 0.2),
        allScreenPhone("xs", "XS", 1125, 2436, notch, 0.557, 0.104, {spaceGray, silver, gold}),
        homeButtonPhone("8-plus", "8 Plus", 1080, 1920, {spaceGray, lightSilver, lightGold}),
        homeButtonPhone("8", "8", 750, 1334, {spaceGray, lightSilver, lightGold}),
        homeButtonPhone("6s", "6s", 750, 1334, {spaceGray, lightSilver, roseGold}),
        tablet("ipad", "iPad", 1640, 2360, true, {silver, paleBlue}),
        tablet("ipad-mini", "iPad mini", 1488, 2266, false, {spaceGray, lilac}),
        tablet("ipad-air-11", "iPad Air 11-inch", 1640, 2360, true, {spaceGray, skyBlue}),
        tablet("ipad-air-13", "iPad Air 13-inch", 2048, 2732, true, {spaceGray, lilac}),
        tablet("ipad-pro-11-m4-m5", "iPad Pro 11-inch", 1668, 2420, true, {spaceBlack, silver}),
        tablet("ipad-pro-13-m4-m5", "iPad Pro 13-inch", 2064, 2752, true, {spaceBlack, silver}),
    };
    return models;
}

} // namespace pal::devicegen
