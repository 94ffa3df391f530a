#include "editor/inspectors/background/BackgroundInspector.h"

#include "editor/inspectors/background/BackgroundTiles.h"
#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/InspectorColorRow.h"
#include "editor/inspectors/support/MediaDropZone.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/inspectors/support/RetiredMedia.h"
#include "editor/inspectors/support/SymbolChoiceTile.h"
#include "features/decorations/background/AsyncImageViews.h"
#include "features/decorations/wallpaper/WallpaperFavoritesStore.h"
#include "features/overlays/MediaOverlayStore.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/PictureCheck.h"
#include "platform/log/AppLog.h"
#include "project/ColorComponentsQt.h"
#include "project/PackagePath.h"
#include "project/ProjectDocument.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/MenuTitle.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

namespace pal {

namespace {

namespace fs = std::filesystem;

const QStringList backgroundImageSuffixes{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                          QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("webp")};

const CanvasBackground& defaultSolid() { return BackgroundPreset::solidPresets().front().background; }

QLabel* dangerLine(qreal size, QWidget* parent)
{
    auto* label = makePlainLabel({}, Theme::font(size, QFont::Normal), Theme::danger(), parent);
    label->setWordWrap(true);
    label->hide();
    return label;
}

QVBoxLayout* column(QWidget* host, int spacing)
{
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The collection chips of the wallpaper browser: a symbol, and for the desktop's own pictures a title.
class CollectionChip : public QAbstractButton {
public:
    CollectionChip(const QString& symbol, const QString& title, const QString& name, int minimumWidth, QWidget* parent)
        : QAbstractButton(parent), m_symbol(symbol)
    {
        setText(title);
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        const QFontMetrics metrics(font());
        const int width = title.isEmpty() ? 30 : 12 + 12 + 5 + metrics.horizontalAdvance(title) + 12;
        setFixedSize(std::max(minimumWidth, width), 28);
    }
    bool selected = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGlassChip(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, selected ? 1.0 : 0.0);
        const QColor ink = selected ? Theme::textPrimary() : Theme::textSecondary();
        const qreal symbol = 12;
        const QFont font = Theme::font(11, QFont::DemiBold, Theme::FontDesign::rounded);
        const qreal textWidth = text().isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(text()) + 5;
        const qreal x = (width() - symbol - textWidth) / 2;
        painter.drawPixmap(QPointF(x, (height() - symbol) / 2), tintedSymbol(m_symbol, symbol, ink, devicePixelRatioF()));
        if (!text().isEmpty()) {
            painter.setFont(font);
            painter.setPen(ink);
            painter.drawText(QRectF(x + symbol + 5, 0, textWidth, height()), Qt::AlignVCenter, text());
        }
    }

private:
    QString m_symbol;
};

// The placeholder of a collection without wallpapers.
QWidget* wallpaperEmptyState(WallpaperCollection collection, QWidget* parent)
{
    const bool favorites = collection == WallpaperCollection::favorites;
    auto* box = new GlassInset(12, Theme::surface(), parent);
    auto* layout = column(box, 4);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* symbol = new QLabel(box);
    const QString symbolName = favorites ? QStringLiteral("star") : QStringLiteral("photo.on.rectangle.angled");
    symbol->setPixmap(tintedSymbol(symbolName, 16, Theme::textSecondary(), box->devicePixelRatioF()));
    layout->addWidget(symbol);
    layout->addWidget(makePlainLabel(favorites ? QObject::tr("No favorites yet") : QObject::tr("No wallpapers found"),
                                     Theme::font(12, QFont::DemiBold), Theme::textPrimary(), box));
    auto* message = makePlainLabel(
        favorites ? QObject::tr("Open Desktop and star the wallpapers you want to keep here.")
                  : QObject::tr("This computer's wallpaper folders held no pictures that can be used."),
        Theme::font(11, QFont::Normal), Theme::textSecondary(), box);
    message->setWordWrap(true);
    layout->addWidget(message);
    return box;
}

} // namespace

BackgroundInspector::BackgroundInspector(ProjectDocument& document, SettingsStore& defaults,
                                         std::shared_ptr<const WallpaperSource> wallpapers, EditorImageCache& images,
                                         QWidget* parent)
    : QWidget(parent)
    , m_document(document)
    , m_source(std::move(wallpapers))
    , m_images(images)
    , m_favorites(std::make_unique<WallpaperFavoritesStore>(defaults))
    , m_layout(column(this, 12))
{
    auto* tiles = new QWidget(this);
    auto* grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    int column = 0;
    for (const BackgroundCategoryInfo& info : backgroundCategories()) {
        auto* tile = makeCategoryTile(info.title, info.symbol, tiles);
        connect(tile, &QAbstractButton::clicked, this, [this, category = info.category] { selectCategory(category); });
        grid->addWidget(tile, 0, column);
        grid->setColumnStretch(column++, 1);
        m_categoryTiles.push_back(tile);
    }
    m_layout->addWidget(tiles);
    m_importErrorLabel = dangerLine(11, this);
    m_layout->addWidget(m_importErrorLabel);

    connect(&m_document, &ProjectDocument::projectChanged, this, &BackgroundInspector::refresh);
    connect(m_favorites.get(), &WallpaperFavoritesStore::identifiersChanged, this, &BackgroundInspector::refresh);
    refresh();
}

BackgroundInspector::~BackgroundInspector() = default;

const CanvasBackground& BackgroundInspector::background() const { return m_document.project().canvas.background; }

BackgroundCategory BackgroundInspector::selectedCategory() const
{
    if (m_choosingWallpaper)
        return BackgroundCategory::wallpaper;
    if (m_choosingImage)
        return BackgroundCategory::image;
    return categoryOf(background());
}

void BackgroundInspector::selectCategory(BackgroundCategory category)
{
    if (category == selectedCategory())
        return;
    switch (category) {
    case BackgroundCategory::wallpaper:
        m_choosingImage = false;
        m_choosingWallpaper = true;
        refresh();
        loadWallpapersIfNeeded();
        return;
    case BackgroundCategory::image:
        m_choosingWallpaper = false;
        m_choosingImage = true;
        refresh();
        return;
    case BackgroundCategory::solid:
        setBackground(defaultSolid());
        return;
    case BackgroundCategory::gradient:
        setBackground(BackgroundPreset::meshPresets().front().background);
        return;
    }
}

void BackgroundInspector::writeBackground(const CanvasBackground& background)
{
    m_document.modify([&](RecordingProject& project) { project.canvas.background = background; });
}

void BackgroundInspector::retireImageOf(const CanvasBackground& replaced)
{
    // Kept until the project closes, so that undo can bring the image back.
    if (const auto* image = std::get_if<CanvasBackground::Image>(&replaced.value);
        image && !projectUsesPackageMedia(m_document.project(), image->path))
        retirePackageMedia(m_document, image->path);
}

void BackgroundInspector::setBackground(const CanvasBackground& background)
{
    m_choosingImage = false;
    m_choosingWallpaper = false;
    const CanvasBackground replaced = this->background();
    writeBackground(background);
    retireImageOf(replaced);
    refresh();
}

void BackgroundInspector::applyPreset(const BackgroundPreset& preset) { writeBackground(preset.background); }

void BackgroundInspector::setSolidColor(const ColorComponents& color)
{
    writeBackground(CanvasBackground{CanvasBackground::Solid{color}});
}

void BackgroundInspector::setGradientTop(const ColorComponents& color)
{
    if (const auto* gradient = std::get_if<CanvasBackground::Gradient>(&background().value))
        writeBackground(CanvasBackground{CanvasBackground::Gradient{color, gradient->bottom}});
}

void BackgroundInspector::setGradientBottom(const ColorComponents& color)
{
    if (const auto* gradient = std::get_if<CanvasBackground::Gradient>(&background().value))
        writeBackground(CanvasBackground{CanvasBackground::Gradient{gradient->top, color}});
}

void BackgroundInspector::setMesh(const ProceduralBackground& mesh)
{
    if (std::holds_alternative<CanvasBackground::Mesh>(background().value))
        writeBackground(CanvasBackground{CanvasBackground::Mesh{mesh}});
}

void BackgroundInspector::setMeshColor(std::size_t index, const ColorComponents& color)
{
    const auto* mesh = std::get_if<CanvasBackground::Mesh>(&background().value);
    if (!mesh || index >= mesh->mesh.colors.size())
        return;
    ProceduralBackground changed = mesh->mesh;
    changed.colors[index] = color;
    setMesh(changed);
}

void BackgroundInspector::importBackgroundImage(const fs::path& file)
{
    // Decoded whole by the program's own reader, under the limits the preview and the export draw
    // with: a header alone passes files that would draw as nothing.
    const auto size = checkImageDecodes(QString::fromStdString(file.string()));
    if (!size || size->isEmpty()) {
        const bool unusablePicture =
            !size && (size.error() == ImageError::damaged || size.error() == ImageError::tooLarge);
        m_importError = unusablePicture
            ? describe(size.error())
            : tr("Couldn't read that file as a picture. Choose a PNG, JPEG, HEIC or WebP image.");
        AppLog::error(LogCategory::editor, "Background image import failed: %{public}s",
                      {size ? QStringLiteral("the picture is empty") : describe(size.error())});
        refresh();
        return;
    }
    const auto stored = MediaOverlayStore::importMedia(file, m_document.packagePath());
    if (!stored) {
        m_importError = tr("Couldn't copy that file into the project.");
        AppLog::error(LogCategory::editor, "Background image import failed: %{public}s", {stored.error().description()});
        refresh();
        return;
    }
    m_importError.reset();
    m_choosingImage = false;
    // The new copy is in place before the old one is let go, so a failed import never leaves the
    // background naming a missing file.
    const CanvasBackground replaced = background();
    writeBackground(CanvasBackground{CanvasBackground::Image{*stored}});
    retireImageOf(replaced);
    refresh();
}

void BackgroundInspector::removeImageBackground()
{
    m_choosingImage = false;
    const CanvasBackground replaced = background();
    writeBackground(defaultSolid());
    retireImageOf(replaced);
    refresh();
}

void BackgroundInspector::keepCurrentImage()
{
    m_choosingImage = false;
    refresh();
}

void BackgroundInspector::applyWallpaper(const std::string& identifier)
{
    m_choosingWallpaper = false;
    const CanvasBackground replaced = background();
    writeBackground(CanvasBackground{CanvasBackground::Wallpaper{identifier}});
    retireImageOf(replaced);
}

void BackgroundInspector::selectWallpaper(const SystemWallpaper& wallpaper)
{
    if (m_downloadingID)
        return;
    m_wallpaperError.reset();
    if (!m_source->needsDownload(wallpaper)) {
        applyWallpaper(wallpaper.id);
        refresh();
        return;
    }
    m_downloadingID = wallpaper.id;
    const std::uint64_t generation = ++m_downloadGeneration;
    using Result = std::expected<fs::path, WallpaperDownloadFailure>;
    auto* watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, id = wallpaper.id] {
        watcher->deleteLater();
        if (generation != m_downloadGeneration)
            return; // cancelled
        const Result result = watcher->result();
        if (result)
            applyWallpaper(id);
        else
            m_wallpaperError = describe(result.error());
        m_downloadingID.reset();
        refresh();
        emit downloadFinished();
    });
    watcher->setFuture(QtConcurrent::run([source = m_source, wallpaper] { return source->download(wallpaper); }));
    refresh();
}

void BackgroundInspector::cancelDownload()
{
    if (!m_downloadingID)
        return;
    // The transfer runs to its end on its own thread; its result is no longer wanted.
    ++m_downloadGeneration;
    m_downloadingID.reset();
    refresh();
}

void BackgroundInspector::setWallpaperCollection(WallpaperCollection collection)
{
    m_collection = collection;
    refresh();
}

void BackgroundInspector::setWallpaperCategory(WallpaperCategory category)
{
    m_category = category;
    refresh();
}

void BackgroundInspector::toggleFavorite(const std::string& identifier)
{
    if (auto toggled = m_favorites->toggle(identifier); !toggled)
        AppLog::error(LogCategory::editor, "Wallpaper favourites could not be stored: %{public}s",
                      {describe(toggled.error())});
}

WallpaperCategory BackgroundInspector::wallpaperCategory() const
{
    const auto offered = offeredWallpaperCategories(m_wallpapers);
    if (offered.empty() || std::ranges::find(offered, m_category) != offered.end())
        return m_category;
    return offered.front();
}

std::vector<SystemWallpaper> BackgroundInspector::shownWallpapers() const
{
    return visibleWallpapers(m_wallpapers, m_collection, wallpaperCategory(), m_favorites->identifiers());
}

void BackgroundInspector::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadWallpapersIfNeeded();
}

void BackgroundInspector::loadWallpapersIfNeeded()
{
    if (!m_wallpapers.empty() || m_loadWatcher)
        return;
    m_loadWatcher = new QFutureWatcher<std::vector<SystemWallpaper>>(this);
    connect(m_loadWatcher, &QFutureWatcherBase::finished, this, [this] {
        m_wallpapers = m_loadWatcher->result();
        m_loadWatcher->deleteLater();
        m_loadWatcher = nullptr;
        refresh();
        emit wallpapersLoaded();
    });
    m_loadWatcher->setFuture(QtConcurrent::run([source = m_source] { return source->loadWallpapers(); }));
    refresh();
}

BackgroundInspector::Section BackgroundInspector::currentSection() const
{
    if (m_choosingWallpaper)
        return Section::wallpapers;
    if (m_choosingImage)
        return Section::addImage;
    switch (background().value.index()) {
    case 0:
        return Section::wallpapers;
    case 1:
        return Section::solid;
    case 2:
        return Section::gradient;
    case 3:
        return Section::mesh;
    default:
        return Section::currentImage;
    }
}

// What the section is built from: when it changes the section is built again; otherwise its
// bound controls follow the project by themselves, and a drag keeps its slider.
QString BackgroundInspector::sectionKey() const
{
    QString key = QString::number(int(currentSection()));
    switch (currentSection()) {
    case Section::wallpapers:
        key += QStringLiteral("|%1|%2|%3").arg(int(m_collection)).arg(int(wallpaperCategory())).arg(isLoadingWallpapers());
        for (const SystemWallpaper& wallpaper : shownWallpapers())
            key += QLatin1Char('|') + QString::fromStdString(wallpaper.id);
        break;
    case Section::mesh:
        key += QLatin1Char('|') + QString::number(std::get<CanvasBackground::Mesh>(background().value).mesh.colors.size());
        break;
    case Section::currentImage:
        key += QLatin1Char('|') + QString::fromStdString(std::get<CanvasBackground::Image>(background().value).path);
        break;
    case Section::addImage:
        key += std::holds_alternative<CanvasBackground::Image>(background().value) ? QStringLiteral("|image") : QString();
        break;
    default:
        break;
    }
    return key;
}

void BackgroundInspector::refresh()
{
    const BackgroundCategory selected = selectedCategory();
    for (std::size_t i = 0; i < m_categoryTiles.size(); ++i)
        m_categoryTiles[i]->setChosen(backgroundCategories()[i].category == selected);
    m_importErrorLabel->setText(m_importError.value_or(QString()));
    m_importErrorLabel->setVisible(m_importError.has_value());

    if (const QString key = sectionKey(); key != m_sectionKey || !m_sectionWidget) {
        m_sectionKey = key;
        m_section = currentSection();
        rebuildSection();
    }

    const auto matching = BackgroundPreset::preset(background());
    for (SwatchTile* tile : presetTiles())
        tile->setSelected(matching && matching->background == tile->background());
    for (WallpaperTile* tile : wallpaperTiles()) {
        const auto* wallpaper = std::get_if<CanvasBackground::Wallpaper>(&background().value);
        const auto entry = std::ranges::find(m_wallpapers, tile->identifier(), &SystemWallpaper::id);
        if (m_downloadingID == tile->identifier())
            tile->setMark(WallpaperTile::Mark::downloading);
        else if (wallpaper && wallpaper->identifier == tile->identifier())
            tile->setMark(WallpaperTile::Mark::selected);
        else if (entry != m_wallpapers.end() && m_source->needsDownload(*entry))
            tile->setMark(WallpaperTile::Mark::needsDownload);
        else
            tile->setMark(WallpaperTile::Mark::none);
        tile->setEnabled(!m_downloadingID);
        tile->starButton()->setEnabled(true);
        tile->setFavorite(m_favorites->contains(tile->identifier()));
    }
    if (m_wallpaperErrorLabel) {
        m_wallpaperErrorLabel->setText(m_wallpaperError.value_or(QString()));
        m_wallpaperErrorLabel->setVisible(m_wallpaperError.has_value());
    }
    if (m_cancelDownloadButton)
        m_cancelDownloadButton->setVisible(m_downloadingID.has_value());
}

std::vector<SwatchTile*> BackgroundInspector::presetTiles() const
{
    std::vector<SwatchTile*> tiles;
    if (!m_sectionWidget)
        return tiles;
    for (SwatchTile* tile : m_sectionWidget->findChildren<SwatchTile*>())
        if (!qobject_cast<WallpaperTile*>(tile))
            tiles.push_back(tile);
    return tiles;
}

std::vector<WallpaperTile*> BackgroundInspector::wallpaperTiles() const
{
    if (!m_sectionWidget)
        return {};
    const auto found = m_sectionWidget->findChildren<WallpaperTile*>();
    return {found.begin(), found.end()};
}

void BackgroundInspector::rebuildSection()
{
    if (m_sectionWidget) {
        // The old section may be the sender of the click that got here: it goes once that is done.
        m_layout->removeWidget(m_sectionWidget);
        m_sectionWidget->hide();
        m_sectionWidget->deleteLater();
    }
    m_wallpaperErrorLabel = nullptr;
    m_cancelDownloadButton = nullptr;
    switch (m_section) {
    case Section::wallpapers:
        m_sectionWidget = buildWallpaperBrowser();
        break;
    case Section::addImage:
        m_sectionWidget = buildAddImageSection();
        break;
    case Section::currentImage:
        m_sectionWidget = buildCurrentImageSection();
        break;
    case Section::solid:
        m_sectionWidget = buildSolidSection();
        break;
    case Section::gradient:
        m_sectionWidget = buildGradientSection(false);
        break;
    case Section::mesh:
        m_sectionWidget = buildGradientSection(true);
        break;
    }
    m_layout->addWidget(m_sectionWidget);
    // Shown now rather than when the layout gets round to it, so it is on screen with the state
    // that built it.
    m_sectionWidget->show();
}

QWidget* BackgroundInspector::buildSolidSection()
{
    auto* section = new QWidget(this);
    auto* layout = column(section, 8);
    // A grid like the presets', so the arrows move along the swatches too.
    auto* swatches = new TileFlow(SwatchTile::side, 8, section);
    for (const BackgroundPreset& preset : BackgroundPreset::solidPresets()) {
        auto* tile = new SwatchTile(preset.background, QString::fromStdString(preset.name), m_images);
        connect(tile, &QAbstractButton::clicked, this, [this, preset] { applyPreset(preset); });
        swatches->addTile(tile);
    }
    layout->addWidget(swatches);
    layout->addWidget(inspectorColorRow(
        tr("Color"),
        DocumentBinding<ColorComponents>::storing(
            m_document,
            [](const RecordingProject& project) {
                const auto* solid = std::get_if<CanvasBackground::Solid>(&project.canvas.background.value);
                return solid ? solid->color : ColorComponents{0, 0, 0, 1};
            },
            [this](ProjectDocument&, const ColorComponents& color) { setSolidColor(color); }),
        section));
    return section;
}

QWidget* BackgroundInspector::buildPresetGrid()
{
    auto* grid = new TileFlow(SwatchTile::side, 8);
    const auto addAll = [&](std::span<const BackgroundPreset> presets) {
        for (const BackgroundPreset& preset : presets) {
            auto* tile = new SwatchTile(preset.background, QString::fromStdString(preset.name), m_images);
            connect(tile, &QAbstractButton::clicked, this, [this, preset] { applyPreset(preset); });
            grid->addTile(tile);
        }
    };
    addAll(BackgroundPreset::gradientPresets());
    addAll(BackgroundPreset::meshPresets());
    return grid;
}

QWidget* BackgroundInspector::buildGradientSection(bool mesh)
{
    auto* section = new QWidget(this);
    auto* layout = column(section, mesh ? 12 : 8);
    layout->addWidget(buildPresetGrid());
    if (!mesh) {
        const auto gradientColor = [this](bool top) {
            return DocumentBinding<ColorComponents>::storing(
                m_document,
                [top](const RecordingProject& project) {
                    const auto* gradient = std::get_if<CanvasBackground::Gradient>(&project.canvas.background.value);
                    return gradient ? (top ? gradient->top : gradient->bottom) : ColorComponents{0, 0, 0, 1};
                },
                [this, top](ProjectDocument&, const ColorComponents& color) {
                    top ? setGradientTop(color) : setGradientBottom(color);
                });
        };
        layout->addWidget(inspectorColorRow(tr("Top"), gradientColor(true), section));
        layout->addWidget(inspectorColorRow(tr("Bottom"), gradientColor(false), section));
        return section;
    }

    auto* controls = new QWidget(section);
    auto* controlsLayout = column(controls, 8);
    auto* wells = new QWidget(controls);
    auto* wellRow = new QHBoxLayout(wells);
    wellRow->setContentsMargins(0, 0, 0, 0);
    wellRow->setSpacing(8);
    const std::size_t count = std::get<CanvasBackground::Mesh>(background().value).mesh.colors.size();
    for (std::size_t index = 0; index < count; ++index) {
        auto* well = new ColorWell(QColor(), wells);
        well->setAccessibleName(tr("Color %1").arg(index + 1));
        const BoundValue<ColorComponents> bound(
            well,
            DocumentBinding<ColorComponents>::storing(
                m_document,
                [index](const RecordingProject& project) {
                    const auto* mesh = std::get_if<CanvasBackground::Mesh>(&project.canvas.background.value);
                    return mesh && index < mesh->mesh.colors.size() ? mesh->mesh.colors[index] : ColorComponents{0, 0, 0, 1};
                },
                [this, index](ProjectDocument&, const ColorComponents& color) { setMeshColor(index, color); }),
            [well](const ColorComponents& color) { well->setColor(qColor(color)); });
        connect(well, &ColorWell::colorEdited, bound.link(), [bound](const QColor& color) { bound.edit(colorComponents(color)); });
        wellRow->addWidget(well);
    }
    wellRow->addStretch(1);
    controlsLayout->addWidget(wells);
    controlsLayout->addWidget(bindSlider(
        new SettingSlider(tr("Vignette"), {0, 1}, truncatingPercentLabel),
        DocumentBinding<double>::storing(
            m_document,
            [](const RecordingProject& project) {
                const auto* mesh = std::get_if<CanvasBackground::Mesh>(&project.canvas.background.value);
                return mesh ? mesh->mesh.vignette : 0.0;
            },
            [this](ProjectDocument&, const double& vignette) {
                if (const auto* mesh = std::get_if<CanvasBackground::Mesh>(&background().value)) {
                    ProceduralBackground changed = mesh->mesh;
                    changed.vignette = vignette;
                    setMesh(changed);
                }
            })));
    layout->addWidget(controls);
    return section;
}

QWidget* BackgroundInspector::buildWallpaperBrowser()
{
    auto* section = new QWidget(this);
    auto* layout = column(section, 12);

    auto* chips = new QWidget(section);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    auto* favoritesChip = new CollectionChip(QStringLiteral("star.fill"), {}, tr("Favorites"), 30, chips);
    auto* desktopChip = new CollectionChip(QStringLiteral("display"), tr("Desktop"), tr("Desktop"), 64, chips);
    favoritesChip->selected = m_collection == WallpaperCollection::favorites;
    desktopChip->selected = m_collection == WallpaperCollection::desktop;
    connect(favoritesChip, &QAbstractButton::clicked, this, [this] { setWallpaperCollection(WallpaperCollection::favorites); });
    connect(desktopChip, &QAbstractButton::clicked, this, [this] { setWallpaperCollection(WallpaperCollection::desktop); });
    chipRow->addWidget(favoritesChip);
    chipRow->addWidget(desktopChip);
    chipRow->addStretch(1);
    new ArrowKeyRow({favoritesChip, desktopChip}, chips);
    layout->addWidget(chips);

    const auto offered = offeredWallpaperCategories(m_wallpapers);
    if (m_collection == WallpaperCollection::desktop && !offered.empty()) {
        const WallpaperCategoryInfo& shown = wallpaperCategories()[std::size_t(wallpaperCategory())];
        auto* menu = new GlassMenu(shown.title, shown.symbol, [this, offered](QMenu& items) {
            for (WallpaperCategory category : offered) {
                const WallpaperCategoryInfo& info = wallpaperCategories()[std::size_t(category)];
                items.addAction(symbolIcon(info.symbol), menuTitle(info.title), this, [this, category] { setWallpaperCategory(category); });
            }
        }, section);
        auto* menuRow = new QHBoxLayout;
        menuRow->addWidget(menu);
        menuRow->addStretch(1);
        layout->addLayout(menuRow);
    }

    if (isLoadingWallpapers()) {
        auto* placeholders = new QWidget(section);
        auto* row = new QHBoxLayout(placeholders);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        for (int i = 0; i < 5; ++i) {
            auto* square = new GlassInset(11, Theme::withOpacity(Theme::surfaceRaised(), 0.7), placeholders);
            square->setFixedSize(SwatchTile::side, SwatchTile::side);
            row->addWidget(square);
        }
        row->addStretch(1);
        layout->addWidget(placeholders);
    } else if (const auto shown = shownWallpapers(); shown.empty()) {
        layout->addWidget(wallpaperEmptyState(m_collection, section));
    } else {
        auto* grid = new TileFlow(SwatchTile::side, 8, section);
        for (const SystemWallpaper& wallpaper : shown) {
            auto* tile = new WallpaperTile(wallpaper.id, QString::fromStdString(wallpaper.name), m_images);
            connect(tile, &QAbstractButton::clicked, this, [this, wallpaper] { selectWallpaper(wallpaper); });
            connect(tile, &WallpaperTile::starClicked, this, [this, id = wallpaper.id] { toggleFavorite(id); });
            grid->addTile(tile);
        }
        layout->addWidget(grid);
    }

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_wallpaperErrorLabel = dangerLine(10, section);
    footer->addWidget(m_wallpaperErrorLabel, 1);
    auto* cancel = new PlainTextButton(tr("Cancel Download"), section);
    cancel->hide();
    connect(cancel, &QAbstractButton::clicked, this, &BackgroundInspector::cancelDownload);
    m_cancelDownloadButton = cancel;
    footer->addWidget(cancel);
    layout->addLayout(footer);
    return section;
}

QWidget* BackgroundInspector::buildAddImageSection()
{
    auto* section = new QWidget(this);
    auto* layout = column(section, 8);
    auto* zone = new MediaDropZone(tr("Add a background image"), QStringLiteral("photo"), backgroundImageSuffixes, false,
                                   false, section);
    connect(zone, &MediaDropZone::picked, this, [this](const std::vector<fs::path>& files) {
        if (!files.empty())
            importBackgroundImage(files.front());
    });
    layout->addWidget(zone);
    if (std::holds_alternative<CanvasBackground::Image>(background().value)) {
        auto* keep = new PlainTextButton(tr("Keep Current Image"), section);
        keep->setFont(Theme::font(11, QFont::DemiBold, Theme::FontDesign::rounded));
        keep->setTextColor(Theme::accentSoft());
        connect(keep, &QAbstractButton::clicked, this, &BackgroundInspector::keepCurrentImage);
        layout->addWidget(keep, 0, Qt::AlignLeft);
    }
    return section;
}

QWidget* BackgroundInspector::buildCurrentImageSection()
{
    const std::string path = std::get<CanvasBackground::Image>(background().value).path;
    auto* section = new QWidget(this);
    auto* layout = column(section, 12);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* thumbnail = new AsyncBackgroundThumbnail(m_images, section);
    thumbnail->setFixedSize(64, 40);
    thumbnail->setFrame(8, Theme::hairline());
    // Only a file inside the package is shown; a name that leads elsewhere shows no picture.
    if (const auto file = resolvePackagePath(m_document.packagePath(), path))
        thumbnail->setBackground(background(), *file);
    row->addWidget(thumbnail);
    auto* details = new QVBoxLayout;
    details->setSpacing(4);
    auto* name = new ElidedLabel(QString::fromStdString(fs::path(path).filename().string()),
                                 Theme::font(12, QFont::Medium), Theme::textPrimary(), Qt::ElideMiddle, 1.0, section);
    details->addWidget(name);
    auto* remove = new PlainTextButton(tr("Remove"), section);
    remove->setTextColor(Theme::danger());
    connect(remove, &QAbstractButton::clicked, this, &BackgroundInspector::removeImageBackground);
    details->addWidget(remove, 0, Qt::AlignLeft);
    row->addLayout(details, 1);
    layout->addLayout(row);

    auto* zone = new MediaDropZone(tr("Replace image"), QStringLiteral("arrow.triangle.2.circlepath"),
                                   backgroundImageSuffixes, false, true, section);
    connect(zone, &MediaDropZone::picked, this, [this](const std::vector<fs::path>& files) {
        if (!files.empty())
            importBackgroundImage(files.front());
    });
    layout->addWidget(zone);
    return section;
}

} // namespace pal
