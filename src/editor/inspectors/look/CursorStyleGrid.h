#pragma once
// The cursor style picker: the "System" tile, then one tile per glyph style, 36 points square and
// 8 apart, in as many columns as the width allows. The chosen tile has an accent ring, a check
// badge and an accent glow. Tiles show pictures drawn off the main thread; the System tile shows
// the desktop's arrow in the colours it is given.

#include "project/ColorComponents.h"
#include "project/CursorStyleID.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <vector>

namespace pal {

class AsyncPicture;
class EditorImageCache;

class CursorStyleTile : public QAbstractButton {
    Q_OBJECT
public:
    // No style: the System tile.
    CursorStyleTile(std::optional<CursorStyleID> style, EditorImageCache& cache, QWidget* parent = nullptr);

    const std::optional<CursorStyleID>& style() const { return m_style; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }
    // The System tile's arrow in the shown colours and border width.
    void showSystemCursor(const ColorComponents& tint, const ColorComponents& border, double borderWidth);
    // The picture on show; null while it loads.
    const QImage& picture() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The grid decides the selection.
    void nextCheckState() override {}

private:
    std::optional<CursorStyleID> m_style;
    EditorImageCache& m_cache;
    AsyncPicture* m_picture;
};

class CursorStyleGrid : public QWidget {
    Q_OBJECT
public:
    explicit CursorStyleGrid(EditorImageCache& cache, QWidget* parent = nullptr);

    const std::optional<CursorStyleID>& selection() const { return m_selection; }
    void setSelection(const std::optional<CursorStyleID>& style);
    const std::vector<CursorStyleTile*>& tiles() const { return m_tiles; }
    CursorStyleTile* systemTile() const { return m_tiles.front(); }
    // Columns at the current width.
    int columnCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectionEdited(const std::optional<pal::CursorStyleID>& style);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeTiles();

    std::optional<CursorStyleID> m_selection;
    std::vector<CursorStyleTile*> m_tiles;
};

} // namespace pal
