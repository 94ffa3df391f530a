#pragma once
// The tiles of the Background section: the four kind tiles, the 36-point swatches of colours,
// gradients, meshes and wallpapers, and the flowing grid that holds as many swatches per row as fit.

#include "project/CanvasBackground.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <filesystem>
#include <optional>
#include <vector>

namespace pal {

class AsyncBackgroundThumbnail;
class EditorImageCache;

class SymbolChoiceTile;

// A kind tile: a symbol over a title on a glass chip that is lit while the kind is selected. Like
// every tile here it is one choice of its group to a screen reader, checked while selected, and
// Space or Enter chooses it while it has focus.
SymbolChoiceTile* makeCategoryTile(const QString& title, const QString& symbol, QWidget* parent);

// A 36-point rounded swatch showing a background: a solid colour, a gradient from the top-leading
// to the bottom-trailing corner, or the background's thumbnail drawn off the main thread. A
// selected swatch has the accent ring and glow.
class SwatchTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 36;

    SwatchTile(const CanvasBackground& background, const QString& name, EditorImageCache& images,
               const std::optional<std::filesystem::path>& file = std::nullopt, QWidget* parent = nullptr);
    const CanvasBackground& background() const { return m_background; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The thumbnail on show; null for solids and gradients, and while it loads.
    QImage thumbnail() const;
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
    // Drawn over the swatch, inside its ring.
    virtual void paintOverlay(QPainter&, const QRectF&) {}

private:
    CanvasBackground m_background;
    AsyncBackgroundThumbnail* m_thumbnail = nullptr;
    bool m_selected = false;
};

// A wallpaper's swatch: the picture, with a spinner while it downloads, the check badge while it
// is the background, or a download mark while its picture is not on this computer yet; a star
// button in its top trailing corner marks it as a favourite.
class WallpaperTile : public SwatchTile {
    Q_OBJECT
public:
    enum class Mark { none, downloading, selected, needsDownload };

    WallpaperTile(const std::string& identifier, const QString& name, EditorImageCache& images, QWidget* parent = nullptr);
    ~WallpaperTile() override;
    const std::string& identifier() const { return m_identifier; }
    Mark mark() const { return m_mark; }
    void setMark(Mark mark);
    void setFavorite(bool favorite);
    bool isFavorite() const { return m_favorite; }
    QAbstractButton* starButton() const { return m_star; }

signals:
    void starClicked();

protected:
    void paintOverlay(QPainter& painter, const QRectF& rect) override;
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    std::string m_identifier;
    Mark m_mark = Mark::none;
    bool m_favorite = false;
    QPointer<QAbstractButton> m_star;
    int m_spinTimer = 0;
    int m_spinStep = 0;
};

// Gives the focus to the neighbour of `tiles[from]` that the arrow `key` points at, the tiles lying
// `columns` to a row in reading order (mirrored right to left); Home and End go to the first and the
// last. Disabled tiles are passed over. Says whether the key was one of those: at an edge it still
// is, and does nothing.
bool moveTileFocus(const std::vector<QWidget*>& tiles, std::size_t from, int key, int columns, bool rightToLeft);

// The arrow keys, Home and End between the widgets of one row (the wallpaper browser's chips), as in
// a TileFlow of one row; taken before the window's shortcuts.
class ArrowKeyRow : public QObject {
public:
    ArrowKeyRow(std::vector<QWidget*> widgets, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QWidget*> m_widgets;
};

// Lays out equal tiles left to right, `spacing` apart, wrapping to as many rows as needed. The
// arrow keys move the focus between its tiles as they lie on screen (left and right along the
// reading order, up and down a row), Home and End to the first and the last; tiles that are
// disabled are passed over.
class TileFlow : public QWidget {
    Q_OBJECT
public:
    TileFlow(int tileSide, int spacing, QWidget* parent = nullptr);
    void addTile(QWidget* tile);
    const std::vector<QWidget*>& tiles() const { return m_tiles; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int columnsFor(int width) const;
    void place();

    int m_side;
    int m_spacing;
    std::vector<QWidget*> m_tiles;
};

} // namespace pal
