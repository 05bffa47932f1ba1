#pragma once

// The bare baselines of the PDF benchmarks: pages drawn straight on a QPdfWriter at 1200 dpi into
// memory, with no layout, and the offscreen application they run in.

#include <QBuffer>
#include <QByteArray>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace valtora::bench {

// The PDF that `draw(writer, painter)` draws on a writer at 1200 dpi whose pages have `layout`.
template <typename Draw> QByteArray drawBarePdf(const QPageLayout& layout, Draw&& draw)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setPageLayout(layout);
        QPainter painter(&writer);
        draw(writer, painter);
    }
    return pdf;
}

// Chooses the offscreen platform unless QT_QPA_PLATFORM names one; call before the application is
// made.
inline void preferOffscreenPlatform()
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
}

} // namespace valtora::bench
