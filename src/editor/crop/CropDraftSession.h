#pragma once
// The crop window's draft: the crop of the whole recording or of the clip piece selected when the
// window opened, edited by drags, the aspect menu and typed pixel values, kept inside the source
// and never below the minimum size, and turned into a CropCommit when the user confirms. Nothing
// reaches the project before that. Geometry is in fractions 0...1 of the source, origin top-left;
// the fields show whole source pixels. Main thread only.

#include "project/CropRegion.h"
#include "project/Uuid.h"

#include <QObject>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>
#include <variant>

namespace pal {

enum class CropTarget { recording, selectedPiece };

enum class CropAspectConstraint { any, original, canvas, widescreen, standard, square, vertical };
inline constexpr std::array<CropAspectConstraint, 7> allCropAspectConstraints{
    CropAspectConstraint::any,      CropAspectConstraint::original, CropAspectConstraint::canvas,
    CropAspectConstraint::widescreen, CropAspectConstraint::standard, CropAspectConstraint::square,
    CropAspectConstraint::vertical};

QString cropAspectTitle(CropAspectConstraint constraint);
// Width over height in source pixels; none for `any`. A canvas ratio is passed through unchecked:
// callers lock only on a finite ratio above 0 (lockingRatio).
std::optional<double> cropAspectRatio(CropAspectConstraint constraint, QSizeF sourceSize, double canvasAspectRatio);
std::optional<double> lockingRatio(CropAspectConstraint constraint, QSizeF sourceSize, double canvasAspectRatio);

enum class CropResizeHandle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };
inline constexpr std::array<CropResizeHandle, 8> allCropResizeHandles{
    CropResizeHandle::topLeft,     CropResizeHandle::top,    CropResizeHandle::topRight,   CropResizeHandle::right,
    CropResizeHandle::bottomRight, CropResizeHandle::bottom, CropResizeHandle::bottomLeft, CropResizeHandle::left};

struct CropCommit {
    struct Recording {
        CropRegion region;
        bool operator==(const Recording&) const = default;
    };
    struct SelectedPiece {
        Uuid id;
        // None: the piece follows the recording's crop.
        std::optional<CropRegion> cropRegion;
        bool operator==(const SelectedPiece&) const = default;
    };
    std::variant<Recording, SelectedPiece> value;
    bool operator==(const CropCommit&) const = default;
};

struct CropPixelRect {
    long long x = 0;
    long long y = 0;
    long long width = 0;
    long long height = 0;
    bool operator==(const CropPixelRect&) const = default;
};

// The pixel grid of a source: sides rounded half away from zero, at least one pixel.
struct CropPixelGrid {
    double width = 1;  // W
    double height = 1; // H
    double minimumWidth = 1;  // minW
    double minimumHeight = 1; // minH

    explicit CropPixelGrid(QSizeF sourceSize);
    double minimumWidthFraction() const { return minimumWidth / width; }
    double minimumHeightFraction() const { return minimumHeight / height; }
};

// The smallest side a crop may have on a source side of `side` pixels.
double minimumCropSide(double side);
CropRegion clampedToMinimumSize(const CropRegion& region, QSizeF sourceSize);
CropRegion regionFromPixelRect(double x, double y, double w, double h, QSizeF sourceSize);
CropPixelRect pixelRectOf(const CropRegion& region, QSizeF sourceSize);
CropRegion regionFromWholePixelRect(CropPixelRect rect, QSizeF sourceSize);
// Width and height (pixels) of ratio r near the wanted size inside maxWidth x maxHeight; a given
// width wins over a given height.
QSizeF fittedCropSize(std::optional<double> width, std::optional<double> height, double ratio, double maxWidth,
                      double maxHeight, QSizeF sourceSize);
CropRegion applyingAspectRatio(double ratio, const CropRegion& region, QSizeF sourceSize);

class CropDraftSession : public QObject {
    Q_OBJECT
public:
    CropDraftSession(QSizeF sourceSize, double canvasAspectRatio, CropRegion recordingCrop,
                     std::optional<Uuid> selectedSegmentID, std::optional<CropRegion> selectedPieceCrop,
                     CropTarget target, QObject* parent = nullptr);

    QSizeF sourceSize() const { return m_sourceSize; }
    double canvasAspectRatio() const { return m_canvasAspectRatio; }
    const CropRegion& recordingCrop() const { return m_recordingCrop; }
    const std::optional<Uuid>& selectedSegmentID() const { return m_selectedSegmentID; }
    const std::optional<CropRegion>& selectedPieceCrop() const { return m_selectedPieceCrop; }

    CropTarget target() const { return m_target; }
    const CropRegion& cropRegion() const { return m_cropRegion; }
    CropAspectConstraint aspectConstraint() const { return m_aspectConstraint; }
    bool isUsingRecordingCrop() const { return m_isUsingRecordingCrop; }

    void selectTarget(CropTarget target);
    void setAspectConstraint(CropAspectConstraint constraint);
    // Drags pass the region at the drag's start and the whole translation since, in source fractions.
    void move(double dx, double dy, const CropRegion& from);
    void resize(CropResizeHandle handle, double dx, double dy, const CropRegion& from);
    void setPixelWidth(long long n);
    void setPixelHeight(long long n);
    void setPixelX(long long n);
    void setPixelY(long long n);
    CropPixelRect pixelRect() const;
    void useRecordingCrop();
    void reset();
    CropCommit makeCommit() const;

signals:
    // Any of target, cropRegion, aspectConstraint and isUsingRecordingCrop changed.
    void draftChanged();

private:
    // A typed width or height (the other kept, or following the locked aspect).
    void setPixelSize(std::optional<double> width, std::optional<double> height);
    void load(CropTarget target);
    void writeRegion(const CropRegion& region);
    void markEdited();
    CropRegion freeResize(CropResizeHandle handle, double dx, double dy, const CropRegion& s) const;
    CropRegion lockedResize(CropResizeHandle handle, double dx, double dy, const CropRegion& s, double r) const;

    const QSizeF m_sourceSize;
    const double m_canvasAspectRatio;
    const CropRegion m_recordingCrop;
    const std::optional<Uuid> m_selectedSegmentID;
    const std::optional<CropRegion> m_selectedPieceCrop;
    CropTarget m_target = CropTarget::recording;
    CropRegion m_cropRegion;
    CropAspectConstraint m_aspectConstraint = CropAspectConstraint::any;
    bool m_isUsingRecordingCrop = false;
};

} // namespace pal
