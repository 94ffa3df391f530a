#include "editor/inspectors/overlays/MediaOverlayInspector.h"

#include "editor/inspectors/overlays/OverlayEdits.h"
#include "editor/inspectors/overlays/OverlayPickers.h"
#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/InspectorColorRow.h"
#include "editor/inspectors/support/MediaDropZone.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/model/EditorViewModel.h"
#include "editor/timeline/model/TimelineLabels.h"
#include "export/FrameImageRenderer.h"
#include "features/overlays/MediaOverlayEngine.h"
#include "features/overlays/MediaOverlayImport.h"
#include "features/overlays/MediaOverlayStore.h"
#include "features/overlays/OverlayFonts.h"
#include "platform/log/AppLog.h"
#include "project/ColorComponentsQt.h"
#include "project/EnumRawValue.h"
#include "project/PackagePath.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/MenuTitle.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace pal {

namespace {

namespace fs = std::filesystem;

constexpr int sectionSpacing = 26;
constexpr int layerSpacing = 8;
constexpr int rowSpacing = 3;
constexpr int controlSpacing = 16;
constexpr int animationSpacing = 12;
constexpr int blockSpacing = 8;

const QColor& errorRed()
{
    static const QColor red = QColor::fromRgbF(1.0f, 0.36f, 0.42f);
    return red;
}

QColor captionColor() { return QColor::fromRgbF(1, 1, 1, 0.42); }

QWidget* column(int spacing, QWidget* parent = nullptr)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

void add(QWidget* stack, QWidget* child) { stack->layout()->addWidget(child); }

QLabel* caption(const QString& text, const QColor& color)
{
    QLabel* label = makePlainLabel(text, Theme::font(11, QFont::Normal), color, nullptr);
    label->setWordWrap(true);
    return label;
}

// A full-width hairline between the phase blocks.
QWidget* hairline()
{
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.08));
    line->setPalette(palette);
    return line;
}

QString wholeNumberLabel(double value) { return QString::number(static_cast<long long>(std::trunc(value))); }
QString oneDecimalSeconds(double seconds) { return QString::asprintf("%.1fs", seconds); }

enum class OverlayKind { media, highlight, blur, text };

OverlayKind kindOf(const MediaOverlay& overlay)
{
    if (!overlay.effect)
        return OverlayKind::media;
    if (std::holds_alternative<OverlayEffect::Highlight>(overlay.effect->value))
        return OverlayKind::highlight;
    if (std::holds_alternative<OverlayEffect::Blur>(overlay.effect->value))
        return OverlayKind::blur;
    return OverlayKind::text;
}

const MediaOverlay* findOverlay(const RecordingProject& project, const std::optional<Uuid>& id)
{
    if (!id)
        return nullptr;
    const auto found = std::ranges::find(project.mediaOverlays, *id, &MediaOverlay::id);
    return found != project.mediaOverlays.end() ? &*found : nullptr;
}

// One value of the selected overlay: `read` takes it from the overlay, `write` makes the changed
// overlay or nothing when there is nothing to change.
template <class T>
DocumentBinding<T> bindOverlayValue(const DocumentBinding<MediaOverlay>& overlay, std::function<T(const MediaOverlay&)> read,
                                    std::function<std::optional<MediaOverlay>(const MediaOverlay&, const T&)> write)
{
    return DocumentBinding<T>::storing(
        overlay.document(), [overlay, read](const RecordingProject& project) { return read(overlay.read(project)); },
        [overlay, write](ProjectDocument&, const T& value) {
            if (std::optional<MediaOverlay> changed = write(overlay.get(), value))
                overlay.set(*changed);
        });
}

template <class Enum>
QVariant rawVariant(std::optional<Enum> value)
{
    return value ? QVariant(QString::fromLatin1(rawValue(*value).data(), qsizetype(rawValue(*value).size()))) : QVariant();
}

template <class Enum>
std::optional<Enum> fromVariant(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return enumFromRawValue<Enum>(value.toString().toStdString());
}

SettingSlider* slider(const QString& title, SliderRange range, SettingSlider::Formatter format, DocumentBinding<double> binding)
{
    return bindSlider(new SettingSlider(title, range, std::move(format)), std::move(binding));
}

// A menu item's symbol in the menu's text colours; dimmed while the item is disabled.
QIcon menuSymbol(const QString& symbol)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(tintedSymbol(symbol, 16, Theme::textPrimary(), ratio), QIcon::Normal);
        icon.addPixmap(tintedSymbol(symbol, 16, Theme::textTertiary(), ratio), QIcon::Disabled);
    }
    return icon;
}

// The "Add" chip of the Layers heading: opens the menu of what can be added.
class AddMenuChip : public QAbstractButton {
public:
    AddMenuChip(QMenu* menu, QWidget* parent = nullptr) : QAbstractButton(parent), m_menu(menu)
    {
        setText(QStringLiteral("Add"));
        setAccessibleName(QStringLiteral("Add"));
        setToolTip(QStringLiteral("Add an overlay"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(this, &QAbstractButton::clicked, this, [this] { m_menu->popup(mapToGlobal(QPoint(0, height() + 4))); });
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font11());
        return {int(std::ceil(9 + 10 + 5 + metrics.horizontalAdvance(text()) + 5 + 8 + 9)), 26};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGlassChip(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13, 0);
        const QColor ink = QColor::fromRgbF(1, 1, 1, 0.96);
        const qreal ratio = devicePixelRatioF();
        qreal x = 9;
        painter.drawPixmap(QPointF(x, (height() - 10) / 2.0), tintedSymbol(QStringLiteral("plus"), 10, ink, ratio));
        x += 10 + 5;
        const QFontMetricsF metrics(font11());
        painter.setFont(font11());
        painter.setPen(ink);
        const qreal textWidth = metrics.horizontalAdvance(text());
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += textWidth + 5;
        painter.drawPixmap(QPointF(x, (height() - 8) / 2.0), tintedSymbol(QStringLiteral("chevron.down"), 8, captionColor(), ratio));
        if (hasFocus())
            strokeFocus(painter);
    }

private:
    static QFont font11() { return Theme::font(11, QFont::DemiBold, Theme::FontDesign::rounded); }
    void strokeFocus(QPainter& painter) const
    {
        painter.setPen(QPen(Theme::accent(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
    QMenu* m_menu;
};

// The file work of imports and captures runs on the pool. The coroutines await these futures by
// name: a future made inside the co_await expression is not a form the compiler handles safely.
QFuture<std::expected<ImportedOverlayMedia, OverlayMediaImportError>> copyingOverlayMedia(fs::path file, fs::path package)
{
    return QtConcurrent::run([file = std::move(file), package = std::move(package)] {
        return importOverlayMedia(file, package);
    });
}

// Appends the overlay of a file the package holds at timeline time `at`; its id.
Uuid appendMediaOverlay(EditorContext& context, const std::string& mediaPath, std::optional<double> movieSeconds,
                        double at)
{
    const MediaOverlay overlay =
        overlayedits::mediaOverlay(mediaPath, movieSeconds, context.document.project().mediaOverlays, at,
                                   context.viewModel.screenMapper().timelineDuration());
    context.document.modify([&](RecordingProject& project) { project.mediaOverlays.edit().push_back(overlay); });
    return overlay.id;
}

QFuture<std::expected<QByteArray, FrameImageRenderer::Error>> renderFrame(RecordingProject project, fs::path package, double at)
{
    return QtConcurrent::run([project = std::move(project), package = std::move(package), at] {
        return FrameImageRenderer::renderPNGData(project, package, ExportResolutionPreset::native, at);
    });
}

} // namespace

// What decides the controls of the Layers section; while it stays the same they stay.
struct MediaOverlayInspector::LayersShape {
    struct Row {
        Uuid id;
        std::string icon;
        std::string title;
        std::string subtitle;
        bool operator==(const Row&) const = default;
    };
    std::optional<QString> importError;
    std::vector<Row> rows;
    std::optional<Uuid> selected;
    bool operator==(const LayersShape&) const = default;
};

// What decides the editing sections of the selected overlay.
struct MediaOverlayInspector::EditingShape {
    Uuid id;
    OverlayKind kind = OverlayKind::media;
    std::optional<OverlayAnimationKind> entrance;
    std::optional<OverlayAnimationKind> exit;
    bool typing = false;
    std::optional<std::string> fontName;
    bool fontInstalled = true;
    bool operator==(const EditingShape&) const = default;
};

MediaOverlayInspector::MediaOverlayInspector(EditorContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_layout(new QVBoxLayout(this))
    , m_layersBody(column(0))
    , m_addMenu(new QMenu(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(sectionSpacing);

    m_importAction = m_addMenu->addAction(menuSymbol(QStringLiteral("photo.on.rectangle")), QStringLiteral("Import Media…"));
    connect(m_importAction, &QAction::triggered, this, &MediaOverlayInspector::openImporter);
    m_captureAction = m_addMenu->addAction(menuSymbol(QStringLiteral("camera.viewfinder")), QStringLiteral("Current Frame"));
    connect(m_captureAction, &QAction::triggered, this, &MediaOverlayInspector::captureCurrentFrame);
    m_addMenu->addSeparator();
    connect(m_addMenu->addAction(menuSymbol(QStringLiteral("textformat")), QStringLiteral("Text")), &QAction::triggered, this,
            [this] { addOverlay(OverlayEffect{OverlayEffect::Text{overlayedits::defaultTextStyle()}}); });
    connect(m_addMenu->addAction(menuSymbol(QStringLiteral("highlighter")), QStringLiteral("Highlight")), &QAction::triggered,
            this, [this] { addOverlay(OverlayEffect{OverlayEffect::Highlight{}}); });
    connect(m_addMenu->addAction(menuSymbol(QStringLiteral("eye.slash")), QStringLiteral("Blur Mask")), &QAction::triggered,
            this, [this] { addOverlay(OverlayEffect{OverlayEffect::Blur{overlayedits::defaultBlurStrength}}); });

    m_layout->addWidget(new PanelSection(QStringLiteral("Layers"), m_layersBody, new AddMenuChip(m_addMenu)));
    m_layout->addStretch(1);

    connect(&context.document, &ProjectDocument::projectChanged, this, &MediaOverlayInspector::refresh);
    connect(&context.selection, &EditorSelection::selectionChanged, this, [this](EditorSelection::Slot slot) {
        if (slot == EditorSelection::Slot::overlay)
            refresh();
    });
    refresh();
}

MediaOverlayInspector::~MediaOverlayInspector() = default;

const QStringList& MediaOverlayInspector::allowedSuffixes()
{
    static const QStringList suffixes = [] {
        // Of the overlay media, pictures only in the formats the image readers here can open; movies
        // are read by our own decoders.
        QStringList list;
        const QList<QByteArray> readable = QImageReader::supportedImageFormats();
        for (const QString& suffix : overlayMediaSuffixes())
            if (MediaOverlayEngine::isVideoPath(("a." + suffix).toStdString()) || readable.contains(suffix.toLatin1()))
                list << suffix;
        return list;
    }();
    return suffixes;
}

QString MediaOverlayInspector::fileDialogFilter()
{
    QStringList patterns;
    for (const QString& suffix : allowedSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    return QStringLiteral("Images and movies (%1)").arg(patterns.join(QLatin1Char(' ')));
}

double MediaOverlayInspector::playhead() const { return m_context.viewModel.currentTime(); }

double MediaOverlayInspector::timelineDuration() const { return m_context.viewModel.screenMapper().timelineDuration(); }

MediaOverlayInspector::LayersShape MediaOverlayInspector::layersShape() const
{
    LayersShape shape;
    shape.importError = m_importError;
    const RecordingProject& project = m_context.document.project();
    for (const MediaOverlay& overlay : overlayedits::layerOrder(project.mediaOverlays)) {
        const overlayedits::LayerLook look = overlayedits::layerLook(overlay);
        shape.rows.push_back({overlay.id, look.icon, look.title, timeline::timelineSecondsLabel(overlay.duration)});
    }
    shape.selected = m_context.selection.selectedOverlayID();
    return shape;
}

MediaOverlayInspector::EditingShape MediaOverlayInspector::editingShape() const
{
    const MediaOverlay* overlay = findOverlay(m_context.document.project(), m_context.selection.selectedOverlayID());
    if (!overlay)
        return {};
    EditingShape shape;
    shape.id = overlay->id;
    shape.kind = kindOf(*overlay);
    shape.entrance = overlayedits::phaseKind(*overlay, true);
    shape.exit = overlayedits::phaseKind(*overlay, false);
    if (shape.kind == OverlayKind::text) {
        const OverlayTextStyle style = overlayedits::shownTextStyle(*overlay);
        shape.typing = style.typing.has_value();
        shape.fontName = style.fontName;
        // Asked each time the sections are made: a family installed meanwhile loses its note.
        shape.fontInstalled = !style.fontName || style.fontName->empty() || isOverlayFontInstalled(*style.fontName);
    }
    return shape;
}

void MediaOverlayInspector::refresh()
{
    LayersShape layers = layersShape();
    if (!m_layersShape || !(*m_layersShape == layers)) {
        m_layersShape = std::make_unique<LayersShape>(std::move(layers));
        rebuildLayers(*m_layersShape);
    }
    // The editing sections show only while the selection names an overlay of the project.
    std::optional<EditingShape> editing;
    if (findOverlay(m_context.document.project(), m_context.selection.selectedOverlayID()))
        editing = editingShape();
    const bool same = editing ? m_editingShape && *m_editingShape == *editing : !m_editingShape;
    if (same)
        return;
    m_editingShape = editing ? std::make_unique<EditingShape>(std::move(*editing)) : nullptr;
    rebuildEditing(m_editingShape.get());
}

namespace {

// Takes a part of the panel out; it may be in the middle of reporting the change that led here.
void retire(QWidget*& widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
    widget = nullptr;
}

} // namespace

void MediaOverlayInspector::rebuildLayers(const LayersShape& shape)
{
    retire(m_layersContent);
    m_layersContent = column(layerSpacing, m_layersBody);
    if (shape.importError)
        add(m_layersContent, caption(*shape.importError, errorRed()));
    const auto zone = [this](const QString& title, const QString& symbol, bool compact) {
        auto* dropZone = new MediaDropZone(title, symbol, allowedSuffixes(), true, compact);
        connect(dropZone, &MediaDropZone::picked, this, &MediaOverlayInspector::importFiles);
        return dropZone;
    };
    if (shape.rows.empty()) {
        add(m_layersContent, zone(QStringLiteral("Add images or video"), QStringLiteral("photo.on.rectangle"), false));
        add(m_layersContent, new InspectorNote(QStringLiteral("Or use Add for text, a highlight, or a blur mask.")));
    } else {
        add(m_layersContent, layerList(shape));
        add(m_layersContent, zone(QStringLiteral("Add more media"), QStringLiteral("plus.rectangle.on.rectangle"), true));
    }
    m_layersBody->layout()->addWidget(m_layersContent);
}

QWidget* MediaOverlayInspector::layerList(const LayersShape& shape)
{
    QWidget* list = column(rowSpacing);
    for (const LayersShape::Row& row : shape.rows) {
        auto* item = new SelectableRow(QString::fromStdString(row.icon), QString::fromStdString(row.title),
                                       QString::fromStdString(row.subtitle), shape.selected == row.id);
        connect(item, &QAbstractButton::clicked, this, [this, id = row.id] { selectOverlay(id); });
        add(list, item);
    }
    return list;
}

void MediaOverlayInspector::rebuildEditing(const EditingShape* selected)
{
    retire(m_editing);
    if (!selected)
        return;
    const EditingShape& shape = *selected;
    m_editing = column(sectionSpacing, this);
    add(m_editing, new InspectorSectionDivider);
    const DocumentBinding<MediaOverlay> overlay = overlayBinding(shape.id);
    add(m_editing, new PanelSection(QStringLiteral("Appearance"), appearanceSection(shape, overlay)));
    add(m_editing, new PanelSection(QStringLiteral("Animation"), animationSection(shape, overlay)));
    add(m_editing, new PanelSection(QStringLiteral("Stacking"), stackingSection(shape.id)));
    auto* remove = fullWidthLabel(QStringLiteral("Delete Overlay"), QStringLiteral("trash"), true);
    remove->setContentsMargins(0, 6, 0, 6);
    connect(remove, &QAbstractButton::clicked, this, [this, id = shape.id] { deleteOverlay(id); });
    add(m_editing, remove);
    // Under the Layers section, above the stretch.
    m_layout->insertWidget(1, m_editing);
}

QWidget* MediaOverlayInspector::appearanceSection(const EditingShape& shape, const DocumentBinding<MediaOverlay>& overlay)
{
    QWidget* content = column(controlSpacing);
    const auto opacity = bindMember(overlay, &MediaOverlay::opacity);
    if (shape.kind == OverlayKind::highlight) {
        add(content, slider(QStringLiteral("Background Dimming"), {0, 1}, truncatingPercentLabel, opacity));
        add(content, caption(QStringLiteral("Controls how dark the canvas becomes outside the highlighted area."), captionColor()));
    } else {
        add(content, slider(QStringLiteral("Opacity"), {0, 1}, truncatingPercentLabel, opacity));
    }
    add(content, slider(QStringLiteral("Corner Radius"), {0, 40}, wholeNumberLabel, bindMember(overlay, &MediaOverlay::cornerRadius)));
    if (shape.kind == OverlayKind::blur)
        add(content, slider(QStringLiteral("Blur Strength"), {0, 1}, truncatingPercentLabel,
                            bindOverlayValue<double>(overlay, overlayedits::blurStrength, overlayedits::withBlurStrength)));
    if (shape.kind != OverlayKind::text)
        return content;

    const auto style = [](const MediaOverlay& value) { return overlayedits::shownTextStyle(value); };
    // The text field.
    auto* field = new GlassInset(10, Theme::controlFill());
    auto* fieldLayout = new QHBoxLayout(field);
    fieldLayout->setContentsMargins(10, 4, 10, 4);
    auto* edit = new QLineEdit(field);
    edit->setFrame(false);
    edit->setPlaceholderText(QStringLiteral("Text"));
    edit->setAccessibleName(QStringLiteral("Text"));
    edit->setFont(Theme::font(13, QFont::Normal));
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; }"));
    edit->setMinimumHeight(26);
    fieldLayout->addWidget(edit);
    const BoundValue<std::string> text(
        edit,
        bindOverlayValue<std::string>(
            overlay, [style](const MediaOverlay& value) { return style(value).text; },
            [](const MediaOverlay& value, const std::string& typed) {
                return overlayedits::editingTextStyle(value, [&](OverlayTextStyle& s) { s.text = typed; });
            }),
        [edit](const std::string& value) {
            const QString shown = QString::fromStdString(value);
            if (edit->text() != shown)
                edit->setText(shown);
        });
    connect(edit, &QLineEdit::textEdited, text.link(), [text](const QString& typed) { text.edit(typed.toStdString()); });
    QWidget* textRow = column(6);
    add(textRow, makePlainLabel(QStringLiteral("Text"), Theme::font(12, QFont::Medium, Theme::FontDesign::rounded),
                                Theme::textSecondary(), nullptr));
    add(textRow, field);
    add(content, textRow);

    add(content, fontBlock(shape, overlay));
    add(content, slider(QStringLiteral("Font Size"), {12, 120}, wholeNumberLabel,
                        bindOverlayValue<double>(
                            overlay, [style](const MediaOverlay& value) { return style(value).fontSize; },
                            [](const MediaOverlay& value, const double& size) {
                                return overlayedits::editingTextStyle(value, [&](OverlayTextStyle& s) { s.fontSize = size; });
                            })));

    const auto picker = [&](const QString& title, std::vector<SegmentOption> options, DocumentBinding<QVariant> binding) {
        QWidget* row = column(6);
        add(row, makePlainLabel(title, Theme::font(12, QFont::Medium, Theme::FontDesign::rounded), Theme::textSecondary(), nullptr));
        auto* segments = bindSegments(new SegmentedGlass(std::move(options)), std::move(binding));
        segments->setAccessibleName(title);
        add(row, segments);
        add(content, row);
    };
    picker(QStringLiteral("Weight"),
           {{QStringLiteral("regular"), QStringLiteral("Regular"), std::nullopt},
            {QStringLiteral("medium"), QStringLiteral("Medium"), std::nullopt},
            {QStringLiteral("semibold"), QStringLiteral("Semibold"), std::nullopt},
            {QStringLiteral("bold"), QStringLiteral("Bold"), std::nullopt}},
           bindOverlayValue<QVariant>(
               overlay, [style](const MediaOverlay& value) { return rawVariant(std::optional(style(value).weight)); },
               [](const MediaOverlay& value, const QVariant& chosen) -> std::optional<MediaOverlay> {
                   const auto weight = fromVariant<OverlayTextWeight>(chosen);
                   if (!weight)
                       return std::nullopt;
                   return overlayedits::editingTextStyle(value, [&](OverlayTextStyle& s) { s.weight = *weight; });
               }));
    picker(QStringLiteral("Alignment"),
           {{QStringLiteral("leading"), QStringLiteral("Leading"), std::nullopt},
            {QStringLiteral("center"), QStringLiteral("Center"), std::nullopt},
            {QStringLiteral("trailing"), QStringLiteral("Trailing"), std::nullopt}},
           bindOverlayValue<QVariant>(
               overlay, [style](const MediaOverlay& value) { return rawVariant(std::optional(style(value).alignment)); },
               [](const MediaOverlay& value, const QVariant& chosen) -> std::optional<MediaOverlay> {
                   const auto alignment = fromVariant<OverlayTextAlignment>(chosen);
                   if (!alignment)
                       return std::nullopt;
                   return overlayedits::editingTextStyle(value, [&](OverlayTextStyle& s) { s.alignment = *alignment; });
               }));

    add(content, inspectorColorRow(QStringLiteral("Text Color"),
                                   bindOverlayValue<ColorComponents>(
                                       overlay, [style](const MediaOverlay& value) { return style(value).textColor; },
                                       [](const MediaOverlay& value, const ColorComponents& picked) {
                                           return overlayedits::editingTextStyle(
                                               value, [&](OverlayTextStyle& s) { s.textColor = picked; });
                                       })));
    add(content, inspectorColorRow(QStringLiteral("Background"),
                                   bindOverlayValue<ColorComponents>(
                                       overlay, [style](const MediaOverlay& value) { return style(value).backgroundColor; },
                                       overlayedits::withBackgroundColor),
                                   nullptr, ColorWellOpacity::hidden));
    add(content, slider(QStringLiteral("Background Opacity"), {0, 1}, truncatingPercentLabel,
                        bindOverlayValue<double>(
                            overlay, [style](const MediaOverlay& value) { return style(value).backgroundColor.opacity; },
                            [](const MediaOverlay& value, const double& amount) {
                                return overlayedits::editingTextStyle(
                                    value, [&](OverlayTextStyle& s) { s.backgroundColor.opacity = amount; });
                            })));
    return content;
}

QWidget* MediaOverlayInspector::fontBlock(const EditingShape& shape, const DocumentBinding<MediaOverlay>& overlay)
{
    QWidget* block = column(blockSpacing);
    add(block, new InspectorSectionLabel(QStringLiteral("FONT")));
    const bool named = shape.fontName && !shape.fontName->empty();
    const auto choose = [overlay](std::optional<std::string> family) {
        const MediaOverlay current = overlay.get();
        if (auto changed = overlayedits::editingTextStyle(current, [&](OverlayTextStyle& s) { s.fontName = family; }))
            overlay.set(*changed);
    };
    auto* menu = new GlassMenu(named ? QString::fromStdString(*shape.fontName) : QStringLiteral("System"),
                               QStringLiteral("textformat"), [choose](QMenu& items) {
                                   items.addAction(QStringLiteral("System"), [choose] { choose(std::nullopt); });
                                   if (!featuredFontFamilies().isEmpty()) {
                                       items.addSeparator();
                                       for (const QString& family : featuredFontFamilies())
                                           items.addAction(menuTitle(family), [choose, family] { choose(family.toStdString()); });
                                   }
                                   items.addSeparator();
                                   QMenu* all = items.addMenu(QStringLiteral("All Fonts"));
                                   for (const FontFamilyGroup& group : fontFamilyGroups()) {
                                       QMenu* letter = all->addMenu(menuTitle(group.letter));
                                       for (const QString& family : group.families)
                                           letter->addAction(menuTitle(family), [choose, family] { choose(family.toStdString()); });
                                   }
                               });
    menu->setAccessibleName(QStringLiteral("Font"));
    add(block, menu);
    if (named && !shape.fontInstalled)
        add(block, caption(QStringLiteral("This font isn't installed on this computer — the system font is used instead."),
                           captionColor()));
    return block;
}

QWidget* MediaOverlayInspector::animationSection(const EditingShape& shape, const DocumentBinding<MediaOverlay>& overlay)
{
    QWidget* content = column(animationSpacing);
    add(content, phaseEditor(QStringLiteral("Entrance"), shape, overlay, true));
    add(content, hairline());
    add(content, phaseEditor(QStringLiteral("Exit"), shape, overlay, false));
    if (shape.kind == OverlayKind::text) {
        add(content, hairline());
        add(content, typingEditor(shape, overlay));
    }
    return content;
}

QWidget* MediaOverlayInspector::phaseEditor(const QString& title, const EditingShape& shape,
                                            const DocumentBinding<MediaOverlay>& overlay, bool entrance)
{
    QWidget* block = column(blockSpacing);
    add(block, new InspectorSectionLabel(title.toUpper()));
    auto* kinds = new KindPicker(animationKindChoices());
    kinds->setAccessibleName(title);
    const BoundValue<QVariant> kind(
        kinds,
        bindOverlayValue<QVariant>(
            overlay, [entrance](const MediaOverlay& value) { return rawVariant(overlayedits::phaseKind(value, entrance)); },
            [entrance](const MediaOverlay& value, const QVariant& chosen) -> std::optional<MediaOverlay> {
                return overlayedits::withPhaseKind(value, entrance, fromVariant<OverlayAnimationKind>(chosen));
            }),
        [kinds](const QVariant& value) { kinds->setSelection(value); });
    connect(kinds, &KindPicker::selectionEdited, kind.link(), [kind](const QVariant& value) { kind.edit(value); });
    add(block, kinds);
    const std::optional<OverlayAnimationKind> phase = entrance ? shape.entrance : shape.exit;
    if (phase) {
        add(block, slider(QStringLiteral("Duration"), {MediaOverlayEngine::minimumPhaseSeconds, MediaOverlayEngine::maximumPhaseSeconds},
                          oneDecimalSeconds,
                          bindOverlayValue<double>(
                              overlay, [entrance](const MediaOverlay& value) { return overlayedits::phaseDuration(value, entrance); },
                              [entrance](const MediaOverlay& value, const double& seconds) {
                                  return overlayedits::withPhaseDuration(value, entrance, seconds);
                              })));
    }
    if (phase == OverlayAnimationKind::slide) {
        QWidget* direction = column(blockSpacing);
        add(direction, new InspectorSectionLabel(QStringLiteral("DIRECTION")));
        auto* grid = new SlideDirectionPicker(slideDirectionCells());
        const BoundValue<QVariant> bound(
            grid,
            bindOverlayValue<QVariant>(
                overlay,
                [entrance](const MediaOverlay& value) { return rawVariant(std::optional(overlayedits::phaseDirection(value, entrance))); },
                [entrance](const MediaOverlay& value, const QVariant& chosen) -> std::optional<MediaOverlay> {
                    const auto picked = fromVariant<OverlayAnimationDirection>(chosen);
                    if (!picked)
                        return std::nullopt;
                    return overlayedits::withPhaseDirection(value, entrance, *picked);
                }),
            [grid](const QVariant& value) { grid->setSelection(value); });
        connect(grid, &SlideDirectionPicker::selectionEdited, bound.link(), [bound](const QVariant& value) { bound.edit(value); });
        add(direction, grid);
        add(block, direction);
    }
    return block;
}

QWidget* MediaOverlayInspector::typingEditor(const EditingShape& shape, const DocumentBinding<MediaOverlay>& overlay)
{
    QWidget* block = column(blockSpacing);
    add(block, new InspectorSectionLabel(QStringLiteral("TYPING")));
    auto* kinds = new KindPicker(typingKindChoices());
    kinds->setAccessibleName(QStringLiteral("Typing"));
    const BoundValue<QVariant> kind(
        kinds,
        bindOverlayValue<QVariant>(
            overlay, [](const MediaOverlay& value) { return rawVariant(overlayedits::typingKind(value)); },
            [](const MediaOverlay& value, const QVariant& chosen) {
                return overlayedits::withTypingKind(value, fromVariant<OverlayTextTypingKind>(chosen));
            }),
        [kinds](const QVariant& value) { kinds->setSelection(value); });
    connect(kinds, &KindPicker::selectionEdited, kind.link(), [kind](const QVariant& value) { kind.edit(value); });
    add(block, kinds);
    if (shape.typing) {
        add(block, slider(QStringLiteral("Typing Duration"), {0.2, 5.0}, oneDecimalSeconds,
                          bindOverlayValue<double>(overlay, overlayedits::typingDuration, overlayedits::withTypingDuration)));
        add(block, caption(QStringLiteral("Starts after the entrance animation and is capped at the overlay's own duration, so "
                                          "it always finishes on screen."),
                           captionColor()));
    }
    return block;
}

QWidget* MediaOverlayInspector::stackingSection(const Uuid& id)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const auto button = [&](const QString& title, const QString& symbol, const QString& help, int step) {
        auto* stack = new SecondaryButton(title, false);
        stack->setSymbol(symbol);
        stack->setToolTip(help);
        stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(stack, &QAbstractButton::clicked, this, [this, id, step] { moveOverlay(id, step); });
        layout->addWidget(stack, 1);
    };
    button(QStringLiteral("Forward"), QStringLiteral("square.2.layers.3d.top.filled"), QStringLiteral("Bring forward"), 1);
    button(QStringLiteral("Back"), QStringLiteral("square.2.layers.3d.bottom.filled"), QStringLiteral("Send backward"), -1);
    return row;
}

void MediaOverlayInspector::selectOverlay(const Uuid& id)
{
    m_context.selection.clearSelections();
    m_context.selection.setSelected(EditorSelection::Slot::overlay, id);
}

DocumentBinding<MediaOverlay> MediaOverlayInspector::overlayBinding(const Uuid& id) const
{
    return DocumentBinding<MediaOverlay>::storing(
        m_context.document,
        [id](const RecordingProject& project) {
            const MediaOverlay* found = findOverlay(project, id);
            return found ? *found : overlayedits::placeholderOverlay(id);
        },
        [id](ProjectDocument& document, const MediaOverlay& value) {
            // A write for an overlay deleted meanwhile is dropped.
            if (!findOverlay(document.project(), id))
                return;
            document.modify([&](RecordingProject& project) {
                std::vector<MediaOverlay> overlays = project.mediaOverlays;
                const auto found = std::ranges::find(overlays, id, &MediaOverlay::id);
                *found = value;
                project.mediaOverlays = std::move(overlays);
            });
        });
}

void MediaOverlayInspector::appendOverlay(const MediaOverlay& overlay)
{
    m_context.document.modify([&](RecordingProject& project) {
        std::vector<MediaOverlay> overlays = project.mediaOverlays;
        overlays.push_back(overlay);
        project.mediaOverlays = std::move(overlays);
    });
    selectOverlay(overlay.id);
}

void MediaOverlayInspector::addOverlay(const OverlayEffect& effect)
{
    appendOverlay(overlayedits::effectOverlay(effect, m_context.document.project().mediaOverlays, playhead(), timelineDuration()));
}

void MediaOverlayInspector::addMediaOverlay(const std::string& mediaPath, std::optional<double> sourceDuration, double at)
{
    selectOverlay(appendMediaOverlay(m_context, mediaPath, sourceDuration, at));
}

void MediaOverlayInspector::moveOverlay(const Uuid& id, int step)
{
    m_context.document.modify([&](RecordingProject& project) {
        project.mediaOverlays = MediaOverlayEngine::moveLayer(id, step, project.mediaOverlays);
    });
}

void MediaOverlayInspector::deleteOverlay(const Uuid& id)
{
    if (!findOverlay(m_context.document.project(), id))
        return;
    m_context.document.modify([&](RecordingProject& project) {
        project.mediaOverlays = overlayedits::withoutOverlay(project.mediaOverlays, id);
    });
    if (m_context.selection.selectedOverlayID() == id)
        m_context.selection.setSelected(EditorSelection::Slot::overlay, std::nullopt);
}

void MediaOverlayInspector::setImportError(std::optional<QString> message)
{
    if (m_importError == message)
        return;
    m_importError = std::move(message);
    emit importErrorChanged();
    refresh();
}

QFileDialog* MediaOverlayInspector::importDialog() const { return qobject_cast<QFileDialog*>(m_importDialog.data()); }

void MediaOverlayInspector::openImporter()
{
    if (QFileDialog* open = importDialog()) {
        open->raise();
        return;
    }
    auto* dialog = new QFileDialog(window(), QStringLiteral("Import Media"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(fileDialogFilter());
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
        const fs::path path = file.toStdString();
        std::error_code error;
        if (!fs::is_regular_file(path, error) || !QFile(file).open(QIODevice::ReadOnly))
            handleImporterResult(std::unexpected("cannot read " + path.string()));
        else
            handleImporterResult(path);
    });
    m_importDialog = dialog;
    dialog->open();
}

void MediaOverlayInspector::handleImporterResult(const std::expected<fs::path, std::string>& result)
{
    if (result) {
        importFiles({*result});
        return;
    }
    AppLog::error(LogCategory::editor, "Overlay import failed: %{public}s", {result.error()});
    setImportError(QStringLiteral("Couldn't read that file."));
}

void MediaOverlayInspector::importFiles(const std::vector<fs::path>& files)
{
    setImportError(std::nullopt);
    ++m_pendingImports;
    runImports(files);
}

QCoro::Task<> MediaOverlayInspector::runImports(std::vector<fs::path> files)
{
    const QPointer<MediaOverlayInspector> self(this);
    for (const fs::path& file : files) {
        QCoro::Task<std::optional<QString>> importing = importOverlay(m_context, file, playhead(), [self](const Uuid& id) {
            if (self)
                self->selectOverlay(id);
        });
        std::optional<QString> message = co_await importing;
        if (!self)
            co_return;
        if (message) {
            setImportError(std::move(message));
            break;
        }
    }
    --m_pendingImports;
    emit importsFinished();
}

QCoro::Task<std::optional<QString>> MediaOverlayInspector::importOverlay(EditorContext& context, fs::path file, double at,
                                                                         std::function<void(const Uuid&)> onAdded)
{
    // The context lives as long as its document: the session owns both.
    const QPointer<ProjectDocument> document(&context.document);
    QFuture<std::expected<ImportedOverlayMedia, OverlayMediaImportError>> copying =
        copyingOverlayMedia(std::move(file), document->packagePath());
    const std::expected<ImportedOverlayMedia, OverlayMediaImportError> imported = co_await copying;
    if (!document)
        co_return std::nullopt; // the project was closed meanwhile
    if (!imported)
        co_return imported.error().message();
    const Uuid id = appendMediaOverlay(context, imported->mediaPath, imported->movieSeconds, at);
    if (onAdded)
        onAdded(id);
    co_return std::nullopt;
}

void MediaOverlayInspector::captureCurrentFrame()
{
    if (m_capturingFrame)
        return;
    m_capturingFrame = true;
    m_captureAction->setEnabled(false);
    runCapture();
}

QCoro::Task<> MediaOverlayInspector::runCapture()
{
    const QPointer<MediaOverlayInspector> self(this);
    // The capture works on the project as it is now; later edits don't reach it.
    const double at = playhead();
    QFuture<std::expected<QByteArray, FrameImageRenderer::Error>> rendering =
        renderFrame(m_context.document.project(), m_context.document.packagePath(), at);
    const std::expected<QByteArray, FrameImageRenderer::Error> png = co_await rendering;
    if (!self)
        co_return;
    if (!png) {
        AppLog::error(LogCategory::editor, "Frame capture failed: %{public}s", {FrameImageRenderer::describe(png.error())});
        setImportError(QStringLiteral("Couldn't capture the current frame."));
    } else {
        setImportError(addFrameOverlay(*png, at));
    }
    m_capturingFrame = false;
    m_captureAction->setEnabled(true);
    emit captureFinished();
}

std::optional<QString> MediaOverlayInspector::addFrameOverlay(const QByteArray& pngData, double at)
{
    const fs::path package = m_context.document.packagePath();
    const std::string name = overlayedits::capturedFrameFileName(at);
    std::error_code ignored;
    fs::create_directories(package / MediaOverlayStore::mediaFolderName, ignored);
    const auto fail = [](const std::string& why) {
        const MediaOverlayStore::StoreError error{MediaOverlayStore::StoreError::Kind::copyFailed, why};
        AppLog::error(LogCategory::editor, "Frame-overlay import failed: %{public}s", {error.description()});
        return QStringLiteral("Couldn't add that frame as an overlay.");
    };
    const auto folder = resolvePackagePath(package, std::string(MediaOverlayStore::mediaFolderName));
    if (!folder)
        return fail(describe(folder.error()));
    const fs::path destination = MediaOverlayStore::uniqueFileURL(name, *folder);
    QFile file(QString::fromStdString(destination.string()));
    // Never over a file that appeared meanwhile.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(file.errorString().toStdString());
    const bool written = file.write(pngData) == pngData.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        const std::string why = file.errorString().toStdString();
        file.remove();
        return fail(why);
    }
    addMediaOverlay(std::string(MediaOverlayStore::mediaFolderName) + "/" + destination.filename().string(), std::nullopt, at);
    return std::nullopt;
}

QWidget* makeMediaOverlayInspector(EditorContext& context) { return new MediaOverlayInspector(context); }

} // namespace pal
