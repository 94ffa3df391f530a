#include "editor/crop/CropEditorView.h"
#include "ui/controls/FocusRing.h"

#include "editor/crop/CropDraftSession.h"
#include "editor/crop/CropGeometry.h"
#include "editor/crop/CropRegionOverlay.h"
#include "editor/preview/PreviewViewportInput.h"
#include "platform/media/CompositionPlayer.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/ControlStates.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/MenuTitle.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace pal {

namespace {

const QColor darkSurface = QColor::fromRgbF(0.059f, 0.063f, 0.075f);
const QColor deepestBackground = QColor::fromRgbF(0.02f, 0.02f, 0.031f);
const QColor nearBlack = QColor::fromRgbF(0.0f, 0.008f, 0.012f);
const QColor fieldFill = QColor::fromRgbF(0.18f, 0.188f, 0.204f);
const QColor brightText = QColor::fromRgbF(1, 1, 1, 0.96f);
// Captions and hints: as quiet as they can be while still reading at 4.5:1 on the bars.
const QColor dimText = QColor::fromRgbF(1, 1, 1, 0.5f);
// The thin "×" and "/" between two fields need more to read as well.
const QColor separatorText = QColor::fromRgbF(1, 1, 1, 0.62f);
const QColor hairlineColour = QColor::fromRgbF(1, 1, 1, 0.08f);

const QString zoomedHint =
    QStringLiteral("Drag to reposition. Two-finger scroll or middle-drag pans the zoomed preview.");
const QString plainHint = QStringLiteral("Drag inside the selection to reposition it, or use the handles to resize.");

// A strip filled with one colour: the bars and the hairlines between them.
class FilledStrip : public QWidget {
public:
    FilledStrip(QColor colour, QWidget* parent) : QWidget(parent), m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

QWidget* hairline(Qt::Orientation orientation, int length, QWidget* parent)
{
    auto* line = new FilledStrip(hairlineColour, parent);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedSize(1, length);
    return line;
}

} // namespace

CropNumericField::CropNumericField(const QString& accessibleName, std::function<void(long long)> commit,
                                   QWidget* parent)
    : QLineEdit(parent), m_commit(std::move(commit))
{
    setAccessibleName(accessibleName);
    setPlaceholderText(QStringLiteral("0"));
    setFrame(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFont(Theme::font(11, QFont::DemiBold, Theme::FontDesign::monospaced));
    setFixedWidth(46);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, brightText);
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::PlaceholderText, dimText);
    setPalette(colours);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    enableFocusRing(*this, [this] { return FocusRingShape{QRectF(rect()), 4}; });
}

void CropNumericField::showValue(long long value)
{
    m_value = value;
    if (!hasFocus() || !isModified()) {
        setText(QString::number(value));
        setModified(false);
    }
}

void CropNumericField::commitText()
{
    static const QRegularExpression wholeNumber(QStringLiteral("^\\s*\\d{1,12}\\s*$"));
    const QString typed = text();
    setModified(false);
    if (wholeNumber.match(typed).hasMatch())
        m_commit(typed.trimmed().toLongLong());
    // The draft's clamped value, or the old one for rejected input.
    setText(QString::number(m_value));
}

void CropNumericField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A value is applied first; the next Return, with nothing typed, confirms the window.
        if (isModified()) {
            commitText();
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CropNumericField::focusOutEvent(QFocusEvent* event)
{
    if (isModified())
        commitText();
    QLineEdit::focusOutEvent(event);
}

CropPreviewArea::CropPreviewArea(std::shared_ptr<CompositionPlayer> player, CropDraftSession& session,
                                 ShortcutSettingsStore* shortcuts, QWidget* parent)
    : QWidget(parent)
    , m_player(std::move(player))
    , m_session(session)
    , m_overlay(new CropRegionOverlay(session, CropRegionOverlay::editorEdgeHitTolerance, this))
{
    setObjectName(QStringLiteral("cropPreviewArea"));
    setMinimumSize(200, 150);
    // The overlay covers the area and leaves wheels and middle presses to it.
    if (shortcuts)
        new PreviewViewportInput(this, m_viewport, *shortcuts, [this] {
            return PreviewViewportInput::Frames{fittedFrame(), availableRect()};
        });
    // A zoom step publishes the scale, then the focus: the overlay is laid out after the focus.
    connect(&m_viewport, &PreviewViewportController::focusChanged, this, [this] {
        layOutOverlay();
        emit zoomChanged();
    });
}

CropPreviewArea::~CropPreviewArea()
{
    if (m_player && m_hasFrameConsumer)
        m_player->removeFrameConsumer(m_frameConsumer);
}

QRectF CropPreviewArea::availableRect() const
{
    return QRectF(rect()).adjusted(32, 20, -32, -20);
}

QRectF CropPreviewArea::fittedFrame() const
{
    const QSizeF source = m_session.sourceSize();
    const double ratio = source.height() > 0 ? source.width() / source.height() : 16.0 / 9.0;
    return aspectFitRect(ratio, availableRect());
}

QRectF CropPreviewArea::displayedFrame() const
{
    return m_viewport.displayedContentFrame(fittedFrame(), availableRect());
}

void CropPreviewArea::layOutOverlay()
{
    m_overlay->setGeometry(rect());
    m_overlay->setSourceFrame(displayedFrame());
    update();
}

void CropPreviewArea::watchFrames()
{
    if (!m_player)
        return;
    if (m_hasFrameConsumer)
        m_player->removeFrameConsumer(m_frameConsumer);
    const QSize pixels = (fittedFrame().size() * devicePixelRatioF()).toSize().expandedTo({1, 1});
    QPointer<CropPreviewArea> self(this);
    m_frameConsumer = m_player->addFrameConsumer(pixels, [self] {
        if (self)
            self->update();
    });
    m_hasFrameConsumer = true;
}

void CropPreviewArea::resizeEvent(QResizeEvent*)
{
    layOutOverlay();
    watchFrames();
}

QPixmap CropPreviewArea::backdrop(const QRectF& frame)
{
    const qreal ratio = devicePixelRatioF();
    if (m_backdrop.size() == size() * ratio && m_backdropFrame == frame)
        return m_backdrop;
    // The gradient, the shadow and the plate change only with the size and the zoom: drawn once for
    // them, not on every step of a drag.
    QPixmap pixmap(size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, deepestBackground);
    background.setColorAt(1, Theme::withOpacity(nearBlack, 0.95));
    painter.fillRect(rect(), background);
    if (!frame.isEmpty()) {
        // A soft drop shadow under a dark plate one point larger than the picture on every side.
        const QRectF plate = frame.adjusted(-1, -1, 1, 1);
        for (int ring = 4; ring >= 1; --ring) {
            QPainterPath shadow;
            const qreal grow = ring * 5.5;
            shadow.addRoundedRect(plate.translated(0, 8).adjusted(-grow, -grow, grow, grow), 20 + grow, 20 + grow);
            painter.fillPath(shadow, QColor(0, 0, 0, int(255 * 0.55 / 8)));
        }
        QPainterPath plateShape;
        plateShape.addRoundedRect(plate, 20, 20);
        painter.fillPath(plateShape, QColor(0, 0, 0, int(255 * 0.34)));
    }
    painter.end();
    m_backdrop = pixmap;
    m_backdropFrame = frame;
    return m_backdrop;
}

void CropPreviewArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF frame = displayedFrame();
    painter.drawPixmap(0, 0, backdrop(frame));
    if (frame.isEmpty() || !m_player)
        return;
    const QImage picture = m_player->currentFrame().image;
    if (picture.isNull())
        return;
    // The player delivers pictures at the fitted size; only a zoomed view scales them.
    const QRect pixels = frame.toAlignedRect();
    if (QSizeF(picture.size()) / picture.devicePixelRatio() == QSizeF(pixels.size()) * 1.0)
        painter.drawImage(pixels.topLeft(), picture);
    else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(frame, picture);
    }
}

CropEditorView::CropEditorView(std::shared_ptr<CompositionPlayer> player, CropDraftSession& session,
                               ShortcutSettingsStore* shortcuts, std::function<void()> onConfirm,
                               std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), m_session(session), m_onConfirm(std::move(onConfirm)), m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("cropEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    column->addWidget(hairline(Qt::Horizontal, 0, this));
    m_preview = new CropPreviewArea(std::move(player), session, shortcuts, this);
    column->addWidget(m_preview, 1);
    column->addWidget(hairline(Qt::Horizontal, 0, this));
    column->addWidget(buildBottomBar());
    connect(&session, &CropDraftSession::draftChanged, this, &CropEditorView::refresh);
    connect(m_preview, &CropPreviewArea::zoomChanged, this, [this] { m_hint->setText(hintText()); });
    refresh();
}

QWidget* CropEditorView::fieldSection(const QString& caption, CropNumericField* first, const QString& separator,
                                      CropNumericField* second, QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    QFont captionFont = Theme::font(8, QFont::DemiBold, Theme::FontDesign::rounded);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    stack->addWidget(makePlainLabel(caption, captionFont, dimText, section));
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    for (CropNumericField* field : {first, second}) {
        auto* well = new GlassInset(14, fieldFill, section);
        auto* inner = new QHBoxLayout(well);
        inner->setContentsMargins(7, 6, 7, 6);
        field->setParent(well);
        inner->addWidget(field);
        row->addWidget(well);
        if (field == first)
            row->addWidget(makePlainLabel(separator, Theme::font(10, QFont::Medium, Theme::FontDesign::monospaced),
                                          separatorText, section));
    }
    stack->addLayout(row);
    return section;
}

QWidget* CropEditorView::buildTopBar()
{
    auto* bar = new FilledStrip(Theme::withOpacity(darkSurface, 0.96), this);
    bar->setObjectName(QStringLiteral("cropTopBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 12 + 28, 20, 12);
    row->setSpacing(8);

    m_targetPicker = new SegmentedGlass(
        {SegmentOption{int(CropTarget::recording), QStringLiteral("Entire Recording"), QStringLiteral("film")},
         SegmentOption{int(CropTarget::selectedPiece), QStringLiteral("Selected Piece"),
                       QStringLiteral("rectangle.split.2x1")}},
        int(m_session.target()), bar);
    m_targetPicker->setFixedWidth(246);
    m_targetPicker->setAccessibleName(QStringLiteral("Crop to edit"));
    m_targetPicker->setToolTip(m_session.selectedSegmentID()
                                   ? QStringLiteral("Choose which crop to edit")
                                   : QStringLiteral("Select a Clip piece before opening Crop to edit one piece"));
    connect(m_targetPicker, &SegmentedGlass::selectionEdited, this, [this](const QVariant& value) {
        m_session.selectTarget(CropTarget(value.toInt()));
        refresh(); // a refused switch puts the picker back
    });
    row->addWidget(m_targetPicker);
    row->addWidget(hairline(Qt::Vertical, 34, bar));

    m_width = new CropNumericField(QStringLiteral("Crop width"), [this](long long n) { m_session.setPixelWidth(n); });
    m_height = new CropNumericField(QStringLiteral("Crop height"), [this](long long n) { m_session.setPixelHeight(n); });
    m_x = new CropNumericField(QStringLiteral("Crop x position"), [this](long long n) { m_session.setPixelX(n); });
    m_y = new CropNumericField(QStringLiteral("Crop y position"), [this](long long n) { m_session.setPixelY(n); });
    row->addWidget(fieldSection(QStringLiteral("SIZE"), m_width, QStringLiteral("×"), m_height, bar));

    m_aspectSlot = new QWidget(bar);
    m_aspectSlot->setFixedWidth(104);
    auto* slotLayout = new QHBoxLayout(m_aspectSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_aspectSlot);
    row->addWidget(fieldSection(QStringLiteral("POSITION"), m_x, QStringLiteral("/"), m_y, bar));
    row->addStretch(1);
    row->addSpacing(4);

    m_useRecordingCrop = new GlassIconButton(QStringLiteral("arrow.uturn.backward"), 26,
                                             QStringLiteral("Use Recording Crop"), false, bar);
    connect(m_useRecordingCrop, &QAbstractButton::clicked, this, [this] { m_session.useRecordingCrop(); });
    row->addWidget(m_useRecordingCrop);
    auto* reset = new SecondaryButton(QStringLiteral("Reset"), false, bar);
    reset->setSymbol(QStringLiteral("crop.rotate"));
    connect(reset, &QAbstractButton::clicked, this, [this] { m_session.reset(); });
    row->addWidget(reset);
    return bar;
}

void CropEditorView::rebuildAspectMenu()
{
    const CropAspectConstraint current = m_session.aspectConstraint();
    if (m_aspectMenu && m_aspectMenu->text() == cropAspectTitle(current))
        return;
    const bool hadFocus = m_aspectMenu && m_aspectMenu->hasFocus();
    delete m_aspectMenu;
    const QString symbol = current == CropAspectConstraint::any ? QStringLiteral("lock.open") : QStringLiteral("lock");
    m_aspectMenu = new GlassMenu(cropAspectTitle(current), symbol, [this](QMenu& menu) {
        for (CropAspectConstraint constraint : allCropAspectConstraints) {
            QAction* item = menu.addAction(menuTitle(cropAspectTitle(constraint)));
            item->setCheckable(true);
            item->setChecked(constraint == m_session.aspectConstraint());
            connect(item, &QAction::triggered, this, [this, constraint] { m_session.setAspectConstraint(constraint); });
        }
    }, m_aspectSlot);
    m_aspectMenu->setObjectName(QStringLiteral("cropAspectMenu"));
    m_aspectMenu->setToolTip(QStringLiteral("Aspect ratio"));
    m_aspectSlot->layout()->addWidget(m_aspectMenu);
    // Made anew, the menu keeps its place in Tab's order: between the size and the position.
    QWidget::setTabOrder(m_height, m_aspectMenu);
    QWidget::setTabOrder(m_aspectMenu, m_x);
    if (hadFocus)
        m_aspectMenu->setFocus();
}

QWidget* CropEditorView::buildBottomBar()
{
    auto* bar = new FilledStrip(Theme::withOpacity(darkSurface, 0.98), this);
    bar->setObjectName(QStringLiteral("cropBottomBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);
    m_hint = makePlainLabel(plainHint, Theme::font(11, QFont::Medium, Theme::FontDesign::rounded), dimText, bar);
    m_hint->setObjectName(QStringLiteral("cropHint"));
    row->addWidget(m_hint);
    row->addStretch(1);
    auto* discard = new SecondaryButton(QStringLiteral("Discard Changes"), false, bar);
    discard->setObjectName(QStringLiteral("cropDiscard"));
    discard->setToolTip(QStringLiteral("Discard Changes (Esc)"));
    connect(discard, &QAbstractButton::clicked, this, [this] { m_onCancel(); });
    row->addWidget(discard);
    auto* confirm = new PrimaryButton(QStringLiteral("Confirm Changes"), Theme::accent(), bar);
    confirm->setObjectName(QStringLiteral("cropConfirm"));
    confirm->setToolTip(QStringLiteral("Confirm Changes (Return)"));
    connect(confirm, &QAbstractButton::clicked, this, [this] { m_onConfirm(); });
    row->addWidget(confirm);
    return bar;
}

QString CropEditorView::hintText() const
{
    return m_preview->viewport().isZoomed() ? zoomedHint : plainHint;
}

void CropEditorView::refresh()
{
    m_targetPicker->setSelection(int(m_session.target()));
    const CropPixelRect p = m_session.pixelRect();
    m_width->showValue(p.width);
    m_height->showValue(p.height);
    m_x->showValue(p.x);
    m_y->showValue(p.y);
    rebuildAspectMenu();
    const bool onPiece = m_session.target() == CropTarget::selectedPiece;
    m_useRecordingCrop->setVisible(onPiece);
    m_useRecordingCrop->setEnabled(!m_session.isUsingRecordingCrop());
    m_useRecordingCrop->setToolTip(m_session.isUsingRecordingCrop() ? QStringLiteral("Using Recording Crop")
                                                                    : QStringLiteral("Use Recording Crop"));
    m_hint->setText(hintText());
}

void CropEditorView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_onCancel();
        return;
    }
    if (isPlainEnter(*event)) {
        m_onConfirm();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CropEditorView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), deepestBackground);
}

} // namespace pal
