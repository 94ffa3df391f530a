#include "project/Graphemes.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace pal {
namespace {

// Length in UTF-16 units of the first grapheme, or 0 for empty text.
qsizetype firstGraphemeLength(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? text.size() : next;
}

} // namespace

std::string firstGrapheme(std::string_view utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return text.left(firstGraphemeLength(text)).toStdString();
}

bool isSingleGrapheme(std::string_view utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return !text.isEmpty() && firstGraphemeLength(text) == text.size();
}

} // namespace pal
