#pragma once

// Looks at a PDF the way a person or a scanner would, through the poppler tools (pdftotext, pdfinfo,
// pdffonts, pdftoppm) and zbarimg. Every call writes the bytes to a private temporary file and runs
// the tool with an argument list; a tool that is missing or fails throws std::runtime_error.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace valtora::test {

struct PdfFont {
    QString name;
    QString type;
    bool embedded = false;
};

class PdfInspection {
public:
    // The text in reading order (pdftotext -layout), pages separated by form feeds.
    static QString text(const QByteArray& pdf);
    // The text with every run of white space turned into one blank, for phrase searches.
    static QString flatText(const QByteArray& pdf);
    // pdfinfo's entries ("Title", "Author", "Pages", ...).
    static QMap<QString, QString> info(const QByteArray& pdf);
    // The size of every page in points.
    static QList<QSizeF> pageSizes(const QByteArray& pdf);
    static QList<PdfFont> fonts(const QByteArray& pdf);
    // The bar codes zbarimg reads from a 300 dpi render of the page (1-based), as "TYPE:data".
    static QStringList barcodes(const QByteArray& pdf, int page = 1);
    // Renders a page (1-based) as PNG at `dpi` into `pngPath`.
    static void renderPng(const QByteArray& pdf, const QString& pngPath, int page = 1, int dpi = 200);
    // Keeps the PDF as `basePath`.pdf and its first page as `basePath`.png.
    static void keep(const QByteArray& pdf, const QString& basePath, int dpi = 200);
    // Where test programs keep pictures a person looks at: $VALTORA_TEST_ARTEFACTS, else
    // "test-artefacts" under the current folder (ctest runs each test in its build folder).
    static QString artefactFolder(const QString& area);
};

} // namespace valtora::test
