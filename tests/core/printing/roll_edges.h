#pragma once

// Whether a slip's text keeps clear of the roll's edges: a roll printer cannot reach the last
// millimetres of its paper, so a figure printed there loses its last digit.

#include "core/printing/page_format.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QString>

namespace valtora::test {

// Empty when every page's text stays marginMm clear of both side edges; else what came closer.
inline QString textPastTheRollsEdges(const QByteArray& pdf, qreal marginMm)
{
    QBuffer bytes;
    bytes.setData(pdf);
    bytes.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&bytes);
    if (document.status() != QPdfDocument::Status::Ready) return QStringLiteral("the PDF does not load");
    const qreal margin = marginMm * PageFormat::pointsPerMillimetre;
    for (int page = 0; page < document.pageCount(); ++page) {
        const qreal edge = document.pagePointSize(page).width();
        const QRectF text = document.getAllText(page).boundingRectangle();
        if (text.isEmpty()) return QStringLiteral("page %1 has no text").arg(page + 1);
        if (text.left() < margin - 0.5 || text.right() > edge - margin + 0.5) {
            return QStringLiteral("page %1: text from %2 pt to %3 pt of %4 pt")
                .arg(page + 1)
                .arg(text.left())
                .arg(text.right())
                .arg(edge);
        }
    }
    return QString();
}

} // namespace valtora::test
