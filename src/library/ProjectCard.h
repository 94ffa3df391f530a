#pragma once
// The tile of one project in the projects grid: its picture with the frame-rate badge and the
// "Open" hint, its name with a state icon, and a line of facts. A click opens the project, shows
// a broken package in the file manager, or toggles the selection in selection mode; outside
// selection mode the top trailing corner holds the actions menu (also the context menu), in
// selection mode the selection check. The pointer lifts the card, colours its border and shadow.
//
// The widget is the card grown by liftMargin on every side, room for the hover lift. Its shadow
// lies beyond that and is painted by the parent through paintShadow(), beneath every card.

#include "library/ProjectCardRules.h"
#include "library/ProjectSummary.h"
#include "library/ProjectThumbnailProvider.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <stop_token>

class QMenu;
class QPainter;
class QVariantAnimation;
template <typename T>
class QFutureWatcher;

namespace pal {

class ActivityIndicator;
class StateAnimator;

// What cards share: where pictures come from and the moment and language of the age text.
struct ProjectCardContext {
    ProjectThumbnailProvider* thumbnails = nullptr;
    std::function<Timestamp()> now = [] { return std::chrono::system_clock::now(); };
    QLocale locale;
};

class ProjectCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int liftMargin = 4;
    static constexpr qreal cornerRadius = 20;
    static constexpr qreal hoverScale = 1.012;

    // The card's height for a width: the 16:9 picture and the two lines below it.
    static qreal heightFor(qreal width);

    ProjectCard(ProjectSummary summary, const ProjectCardContext& context, QWidget* parent = nullptr);
    ~ProjectCard() override;

    const ProjectSummary& summary() const { return m_summary; }
    // The same project again after a reload: a new modification time loads the picture again,
    // keeping the old one on show until the new one is there.
    void setSummary(ProjectSummary summary);
    bool isSelectionMode() const { return m_selectionMode; }
    void setSelectionMode(bool selectionMode);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The card itself in the widget's coordinates.
    QRectF cardRect() const;
    QRectF pictureRect() const;
    // The actions button or the selection check.
    QRectF cornerControlRect() const;
    bool isHovering() const { return m_hovering; }
    qreal scale() const;
    const QImage& image() const { return m_image; }
    bool isLoadingImage() const { return m_watcher != nullptr; }
    bool showsOpenHint() const;
    const CardFacts& facts() const { return m_facts; }
    // The menu the corner button, a right click, the Menu key and Shift+F10 show; none in selection mode.
    std::unique_ptr<QMenu> makeActionsMenu();
    // The actions menu while it is open.
    QMenu* openMenu() const;

    // The card's shadow, for the parent to paint under the cards; `origin` is the widget's top
    // left in the painter's coordinates.
    void paintShadow(QPainter& painter, QPointF origin) const;
    // How far the shadow reaches beyond the widget.
    static QMargins shadowReach();

signals:
    void openRequested();
    void renameRequested();
    void deleteRequested();
    void revealRequested();
    void toggleSelectionRequested();
    // The border, shadow or lift changed: the parent repaints the shadow.
    void lookChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void click();
    void setHovering(bool hovering);
    void loadImage();
    void showImage(const QImage& image, bool animated);
    void paintPicture(QPainter& painter, const QRectF& rect);
    void paintInfo(QPainter& painter, const QRectF& rect);
    void paintCornerControl(QPainter& painter);
    void openActionsMenu(const QPoint& globalPosition, bool fromKeyboard);
    int pictureMaxPixelSize() const;
    void placeSpinner();

    ProjectSummary m_summary;
    ProjectCardContext m_context;
    CardFacts m_facts;
    bool m_selectionMode = false;
    bool m_selected = false;
    bool m_hovering = false;
    bool m_pressed = false;
    QImage m_image;
    QPixmap m_scaledImage; // m_image fitted to the picture box at the screen's pixel ratio
    // The card as last painted, and what it was painted from: scrolling only moves it.
    struct Look {
        qreal hover = -1;
        qreal imageOpacity = -1;
        qreal hint = -1;
        bool selected = false;
        bool selectionMode = false;
        QSize size;
        qreal ratio = 0;
        qint64 image = 0;
        int content = 0;
        bool loading = false;
        bool operator==(const Look&) const = default;
    };
    Look currentLook() const;
    void paintCard(QPainter& painter);
    QPixmap m_rendered;
    Look m_renderedLook;
    int m_contentVersion = 0; // summary, facts
    QVariantAnimation* m_hover;
    qreal m_hoverAmount = 0;
    StateAnimator* m_imageOpacity;
    StateAnimator* m_hint;
    QFutureWatcher<std::optional<QImage>>* m_watcher = nullptr;
    std::unique_ptr<std::stop_source> m_stop;
    QPointer<QMenu> m_openMenu;
    ActivityIndicator* m_spinner = nullptr;
};

} // namespace pal
