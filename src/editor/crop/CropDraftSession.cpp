#include "editor/crop/CropDraftSession.h"

#include <algorithm>
#include <cmath>

namespace pal {

QString cropAspectTitle(CropAspectConstraint constraint)
{
    switch (constraint) {
    case CropAspectConstraint::any: return QStringLiteral("Any");
    case CropAspectConstraint::original: return QStringLiteral("Original");
    case CropAspectConstraint::canvas: return QStringLiteral("Canvas");
    case CropAspectConstraint::widescreen: return QStringLiteral("16:9");
    case CropAspectConstraint::standard: return QStringLiteral("4:3");
    case CropAspectConstraint::square: return QStringLiteral("1:1");
    case CropAspectConstraint::vertical: return QStringLiteral("9:16");
    }
    return {};
}

std::optional<double> cropAspectRatio(CropAspectConstraint constraint, QSizeF sourceSize, double canvasAspectRatio)
{
    switch (constraint) {
    case CropAspectConstraint::any: return std::nullopt;
    case CropAspectConstraint::original:
        return sourceSize.height() > 0 ? sourceSize.width() / sourceSize.height() : 16.0 / 9.0;
    case CropAspectConstraint::canvas: return canvasAspectRatio;
    case CropAspectConstraint::widescreen: return 16.0 / 9.0;
    case CropAspectConstraint::standard: return 4.0 / 3.0;
    case CropAspectConstraint::square: return 1.0;
    case CropAspectConstraint::vertical: return 9.0 / 16.0;
    }
    return std::nullopt;
}

std::optional<double> lockingRatio(CropAspectConstraint constraint, QSizeF sourceSize, double canvasAspectRatio)
{
    const auto ratio = cropAspectRatio(constraint, sourceSize, canvasAspectRatio);
    if (ratio && std::isfinite(*ratio) && *ratio > 0)
        return ratio;
    return std::nullopt;
}

double minimumCropSide(double side)
{
    return std::min(side, std::max(32.0, std::ceil(0.02 * side)));
}

CropPixelGrid::CropPixelGrid(QSizeF sourceSize)
    : width(std::max(1.0, std::round(sourceSize.width())))
    , height(std::max(1.0, std::round(sourceSize.height())))
    , minimumWidth(minimumCropSide(width))
    , minimumHeight(minimumCropSide(height))
{
}

CropRegion clampedToMinimumSize(const CropRegion& region, QSizeF sourceSize)
{
    const CropPixelGrid grid(sourceSize);
    return region.clamped(grid.minimumWidthFraction(), grid.minimumHeightFraction());
}

CropRegion regionFromPixelRect(double x, double y, double w, double h, QSizeF sourceSize)
{
    const CropPixelGrid g(sourceSize);
    w = std::min(g.width, std::max(g.minimumWidth, w));
    h = std::min(g.height, std::max(g.minimumHeight, h));
    x = std::min(g.width - w, std::max(0.0, x));
    y = std::min(g.height - h, std::max(0.0, y));
    return clampedToMinimumSize({x / g.width, y / g.height, w / g.width, h / g.height}, sourceSize);
}

CropPixelRect pixelRectOf(const CropRegion& region, QSizeF sourceSize)
{
    const CropPixelGrid g(sourceSize);
    const CropRegion r = clampedToMinimumSize(region, sourceSize);
    const double x = std::min(g.width - g.minimumWidth, std::max(0.0, std::round(g.width * r.x)));
    const double y = std::min(g.height - g.minimumHeight, std::max(0.0, std::round(g.height * r.y)));
    const double w = std::min(g.width - x, std::max(g.minimumWidth, std::round(g.width * r.width)));
    const double h = std::min(g.height - y, std::max(g.minimumHeight, std::round(g.height * r.height)));
    return {static_cast<long long>(x), static_cast<long long>(y), static_cast<long long>(w), static_cast<long long>(h)};
}

CropRegion regionFromWholePixelRect(CropPixelRect rect, QSizeF sourceSize)
{
    const CropPixelGrid g(sourceSize);
    const double x = std::min(g.width - g.minimumWidth, std::max(0.0, double(rect.x)));
    const double y = std::min(g.height - g.minimumHeight, std::max(0.0, double(rect.y)));
    const double w = std::min(g.width - x, std::max(g.minimumWidth, double(rect.width)));
    const double h = std::min(g.height - y, std::max(g.minimumHeight, double(rect.height)));
    return {x / g.width, y / g.height, w / g.width, h / g.height};
}

QSizeF fittedCropSize(std::optional<double> width, std::optional<double> height, double ratio, double maxWidth,
                      double maxHeight, QSizeF sourceSize)
{
    const CropPixelGrid g(sourceSize);
    const double wanted = width ? *width : height ? *height * ratio : g.minimumHeight * ratio;
    const double lower = std::max(g.minimumWidth, g.minimumHeight * ratio);
    const double upper = std::min(std::max(1.0, maxHeight) * ratio, std::max(1.0, maxWidth));
    const double w = std::min(upper, std::max(wanted, std::min(upper, lower)));
    return {w, w / ratio};
}

CropRegion applyingAspectRatio(double ratio, const CropRegion& region, QSizeF sourceSize)
{
    const CropRegion s = clampedToMinimumSize(region, sourceSize);
    if (!std::isfinite(ratio) || !(ratio > 0))
        return s;
    const CropPixelGrid g(sourceSize);
    double w = g.width * s.width;
    double h = g.height * s.height;
    if (w / h > ratio)
        w = h * ratio;
    else
        h = w / ratio;
    const QSizeF fitted = fittedCropSize(w, h, ratio, g.width, g.height, sourceSize);
    w = fitted.width();
    h = fitted.height();
    const double x = std::min(g.width - w, std::max(0.0, g.width * (s.x + s.width / 2) - w / 2));
    const double y = std::min(g.height - h, std::max(0.0, g.height * (s.y + s.height / 2) - h / 2));
    return regionFromPixelRect(x, y, w, h, sourceSize);
}

namespace {

struct HandleEdges {
    bool left = false;
    bool right = false;
    bool top = false;
    bool bottom = false;
};

HandleEdges edgesOf(CropResizeHandle handle)
{
    switch (handle) {
    case CropResizeHandle::topLeft: return {true, false, true, false};
    case CropResizeHandle::top: return {false, false, true, false};
    case CropResizeHandle::topRight: return {false, true, true, false};
    case CropResizeHandle::right: return {false, true, false, false};
    case CropResizeHandle::bottomRight: return {false, true, false, true};
    case CropResizeHandle::bottom: return {false, false, false, true};
    case CropResizeHandle::bottomLeft: return {true, false, false, true};
    case CropResizeHandle::left: return {true, false, false, false};
    }
    return {};
}

} // namespace

CropDraftSession::CropDraftSession(QSizeF sourceSize, double canvasAspectRatio, CropRegion recordingCrop,
                                   std::optional<Uuid> selectedSegmentID, std::optional<CropRegion> selectedPieceCrop,
                                   CropTarget target, QObject* parent)
    : QObject(parent)
    , m_sourceSize(sourceSize)
    , m_canvasAspectRatio(canvasAspectRatio)
    , m_recordingCrop(recordingCrop)
    , m_selectedSegmentID(selectedSegmentID)
    , m_selectedPieceCrop(selectedPieceCrop)
{
    load(target == CropTarget::selectedPiece && m_selectedSegmentID ? CropTarget::selectedPiece : CropTarget::recording);
}

void CropDraftSession::load(CropTarget target)
{
    m_target = target;
    m_aspectConstraint = CropAspectConstraint::any;
    if (target == CropTarget::selectedPiece) {
        m_cropRegion = clampedToMinimumSize(m_selectedPieceCrop.value_or(m_recordingCrop), m_sourceSize);
        m_isUsingRecordingCrop = !m_selectedPieceCrop;
    } else {
        m_cropRegion = clampedToMinimumSize(m_recordingCrop, m_sourceSize);
        m_isUsingRecordingCrop = false;
    }
}

void CropDraftSession::selectTarget(CropTarget target)
{
    if (target == CropTarget::selectedPiece && !m_selectedSegmentID)
        return;
    load(target);
    emit draftChanged();
}

void CropDraftSession::setAspectConstraint(CropAspectConstraint constraint)
{
    m_aspectConstraint = constraint;
    if (const auto ratio = cropAspectRatio(constraint, m_sourceSize, m_canvasAspectRatio)) {
        m_cropRegion = applyingAspectRatio(*ratio, m_cropRegion, m_sourceSize);
        markEdited();
    }
    emit draftChanged();
}

void CropDraftSession::writeRegion(const CropRegion& region)
{
    m_cropRegion = clampedToMinimumSize(region, m_sourceSize);
    markEdited();
    emit draftChanged();
}

void CropDraftSession::markEdited()
{
    if (m_target == CropTarget::selectedPiece)
        m_isUsingRecordingCrop = false;
}

void CropDraftSession::move(double dx, double dy, const CropRegion& from)
{
    const CropRegion s = clampedToMinimumSize(from, m_sourceSize);
    const double x = std::min(1 - s.width, std::max(0.0, s.x + dx));
    const double y = std::min(1 - s.height, std::max(0.0, s.y + dy));
    writeRegion({x, y, s.width, s.height});
}

void CropDraftSession::resize(CropResizeHandle handle, double dx, double dy, const CropRegion& from)
{
    const CropRegion s = clampedToMinimumSize(from, m_sourceSize);
    const auto ratio = lockingRatio(m_aspectConstraint, m_sourceSize, m_canvasAspectRatio);
    writeRegion(ratio ? lockedResize(handle, dx, dy, s, *ratio) : freeResize(handle, dx, dy, s));
}

CropRegion CropDraftSession::freeResize(CropResizeHandle handle, double dx, double dy, const CropRegion& s) const
{
    const CropPixelGrid g(m_sourceSize);
    const double mw = g.minimumWidthFraction();
    const double mh = g.minimumHeightFraction();
    const HandleEdges moves = edgesOf(handle);
    double left = s.x, right = s.x + s.width, top = s.y, bottom = s.y + s.height;
    if (moves.left)
        left += dx;
    if (moves.right)
        right += dx;
    if (moves.top)
        top += dy;
    if (moves.bottom)
        bottom += dy;
    // The trailing edges win: a leading edge stops at the minimum size, a trailing one pushes.
    const double newLeft = std::min(right - mw, std::max(0.0, left));
    const double newRight = std::max(newLeft + mw, std::min(right, 1.0));
    const double newTop = std::min(bottom - mh, std::max(0.0, top));
    const double newBottom = std::max(newTop + mh, std::min(bottom, 1.0));
    return clampedToMinimumSize({newLeft, newTop, newRight - newLeft, newBottom - newTop}, m_sourceSize);
}

CropRegion CropDraftSession::lockedResize(CropResizeHandle handle, double dx, double dy, const CropRegion& s,
                                          double r) const
{
    const CropPixelGrid g(m_sourceSize);
    const double L = g.width * s.x, T = g.height * s.y;
    const double Wd = g.width * s.width, Hd = g.height * s.height;
    const double R = L + Wd, B = T + Hd;
    const double Dx = g.width * dx, Dy = g.height * dy;
    const HandleEdges moves = edgesOf(handle);
    const bool isCorner = (moves.left || moves.right) && (moves.top || moves.bottom);

    if (isCorner) {
        const double proposedWidth = moves.right ? Wd + Dx : Wd - Dx;
        const double proposedHeight = moves.bottom ? Hd + Dy : Hd - Dy;
        // The opposite corner stays put.
        const bool anchorRight = moves.left;
        const bool anchorBottom = moves.top;
        const double anchorX = anchorRight ? R : L;
        const double anchorY = anchorBottom ? B : T;
        const double relW = std::abs(proposedWidth - Wd) / std::max(1.0, Wd);
        const double relH = std::abs(proposedHeight - Hd) / std::max(1.0, Hd);
        const double maxWidth = anchorRight ? anchorX : g.width - anchorX;
        const double maxHeight = anchorBottom ? anchorY : g.height - anchorY;
        const QSizeF size = relH <= relW
            ? fittedCropSize(proposedWidth, std::nullopt, r, maxWidth, maxHeight, m_sourceSize)
            : fittedCropSize(std::nullopt, proposedHeight, r, maxWidth, maxHeight, m_sourceSize);
        const double x = anchorRight ? anchorX - size.width() : anchorX;
        const double y = anchorBottom ? anchorY - size.height() : anchorY;
        return regionFromPixelRect(x, y, size.width(), size.height(), m_sourceSize);
    }
    if (moves.top || moves.bottom) {
        const double cx = L + Wd / 2;
        const double proposedHeight = moves.top ? Hd - Dy : Hd + Dy;
        const double maxHeight = moves.top ? B : g.height - T;
        const double maxWidth = std::max(g.minimumWidth, 2 * std::min(g.width - cx, cx));
        const QSizeF size = fittedCropSize(std::nullopt, proposedHeight, r, maxWidth, maxHeight, m_sourceSize);
        const double y = moves.top ? B - size.height() : T;
        return regionFromPixelRect(cx - size.width() / 2, y, size.width(), size.height(), m_sourceSize);
    }
    const double cy = T + Hd / 2;
    const double proposedWidth = moves.left ? Wd - Dx : Wd + Dx;
    const double maxWidth = moves.left ? R : g.width - L;
    const double maxHeight = std::max(g.minimumHeight, 2 * std::min(g.height - cy, cy));
    const QSizeF size = fittedCropSize(proposedWidth, std::nullopt, r, maxWidth, maxHeight, m_sourceSize);
    const double x = moves.left ? R - size.width() : L;
    return regionFromPixelRect(x, cy - size.height() / 2, size.width(), size.height(), m_sourceSize);
}

CropPixelRect CropDraftSession::pixelRect() const
{
    return pixelRectOf(m_cropRegion, m_sourceSize);
}

void CropDraftSession::setPixelWidth(long long n) { setPixelSize(double(n), std::nullopt); }

void CropDraftSession::setPixelHeight(long long n) { setPixelSize(std::nullopt, double(n)); }

void CropDraftSession::setPixelSize(std::optional<double> width, std::optional<double> height)
{
    const CropPixelGrid g(m_sourceSize);
    const CropPixelRect p = pixelRect();
    const double maxWidth = g.width - double(p.x);
    const double maxHeight = g.height - double(p.y);
    double w = width.value_or(double(p.width)), h = height.value_or(double(p.height));
    if (const auto r = lockingRatio(m_aspectConstraint, m_sourceSize, m_canvasAspectRatio)) {
        const QSizeF size = fittedCropSize(width, height, *r, maxWidth, maxHeight, m_sourceSize);
        w = size.width();
        h = size.height();
    } else {
        w = std::min(maxWidth, std::max(g.minimumWidth, w));
        h = std::min(maxHeight, std::max(g.minimumHeight, h));
    }
    writeRegion(regionFromPixelRect(double(p.x), double(p.y), w, h, m_sourceSize));
}

void CropDraftSession::setPixelX(long long n)
{
    const CropPixelGrid g(m_sourceSize);
    CropPixelRect p = pixelRect();
    p.x = static_cast<long long>(std::min(g.width - double(p.width), std::max(0.0, double(n))));
    writeRegion(regionFromWholePixelRect(p, m_sourceSize));
}

void CropDraftSession::setPixelY(long long n)
{
    const CropPixelGrid g(m_sourceSize);
    CropPixelRect p = pixelRect();
    p.y = static_cast<long long>(std::min(g.height - double(p.height), std::max(0.0, double(n))));
    writeRegion(regionFromWholePixelRect(p, m_sourceSize));
}

void CropDraftSession::useRecordingCrop()
{
    if (m_target != CropTarget::selectedPiece)
        return;
    m_aspectConstraint = CropAspectConstraint::any;
    m_isUsingRecordingCrop = true;
    m_cropRegion = clampedToMinimumSize(m_recordingCrop, m_sourceSize);
    emit draftChanged();
}

void CropDraftSession::reset()
{
    m_aspectConstraint = CropAspectConstraint::any;
    m_isUsingRecordingCrop = false;
    m_cropRegion = CropRegion::fullFrame();
    emit draftChanged();
}

CropCommit CropDraftSession::makeCommit() const
{
    if (m_target == CropTarget::selectedPiece && m_selectedSegmentID) {
        std::optional<CropRegion> region;
        if (!m_isUsingRecordingCrop)
            region = clampedToMinimumSize(m_cropRegion, m_sourceSize);
        return {CropCommit::SelectedPiece{*m_selectedSegmentID, region}};
    }
    return {CropCommit::Recording{clampedToMinimumSize(m_cropRegion, m_sourceSize)}};
}

} // namespace pal
