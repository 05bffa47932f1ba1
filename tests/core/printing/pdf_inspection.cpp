/*
 * Turns PDF bytes held in memory into text, sizes, fonts, bar codes and pictures that a test can
 * compare. An inspecting call builds a PdfFile, which puts the bytes in a temporary folder of its
 * own, passes that path to run() and parses the standard output that comes back. The PdfFile has
 * to stay alive while the tools work, because its destruction deletes the folder they read from
 * and render into. flatText builds on text and keep on renderPng; the calls share no state.
 */
#include "pdf_inspection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

namespace valtora::test {

namespace {

// Blocks while the program works and returns its standard output read as UTF-8. Unless
// acceptFailure is set, a crash or a non-zero exit code throws with the program's standard error
// in the message. std::runtime_error copies that text, so the temporary behind qPrintable may die
// with the statement.
QString run(const QString& program, const QStringList& arguments, bool acceptFailure = false)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) throw std::runtime_error(qPrintable(program + QStringLiteral(" is missing")));
    process.waitForFinished(60000);
    if (!acceptFailure && (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)) {
        throw std::runtime_error(
            qPrintable(program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError())));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

class PdfFile {
public:
    explicit PdfFile(const QByteArray& pdf)
    {
        if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
        // This local QFile closes when the constructor ends, which flushes the bytes before a tool
        // opens the path.
        QFile file(path());
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
            throw std::runtime_error("the PDF could not be written");
        }
    }
    QString path() const { return dir_.filePath(QStringLiteral("document.pdf")); }
    QString folder() const { return dir_.path(); }

private:
    // Initialised before the constructor body runs, so path() already works there.
    QTemporaryDir dir_;
};

} // namespace

QString PdfInspection::text(const QByteArray& pdf)
{
    const PdfFile file(pdf);
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                             file.path(), QStringLiteral("-")});
}

QString PdfInspection::flatText(const QByteArray& pdf)
{
    return text(pdf).simplified();
}

QMap<QString, QString> PdfInspection::info(const QByteArray& pdf)
{
    const PdfFile file(pdf);
    QMap<QString, QString> entries;
    const QString output = run(QStringLiteral("pdfinfo"), {file.path()});
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Skips lines without a colon (-1) or with one in front (0). Cutting at the first colon
        // leaves later ones in the value: "Time: Mon 10:15" gives "Mon 10:15".
        if (colon <= 0) continue;
        entries.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return entries;
}

QList<QSizeF> PdfInspection::pageSizes(const QByteArray& pdf)
{
    const PdfFile file(pdf);
    const QString output =
        run(QStringLiteral("pdfinfo"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("100000"), file.path()});
    // Asked for a page range, pdfinfo numbers its size lines. "Page 1 size: 215.43 x 425.2 pts"
    // becomes QSizeF(215.43, 425.2).
    static const QRegularExpression size(QStringLiteral(R"(Page\s+\d+\s+size:\s+([\d.]+) x ([\d.]+) pts)"));
    QList<QSizeF> sizes;
    for (auto it = size.globalMatch(output); it.hasNext();) {
        const auto match = it.next();
        sizes.append(QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()));
    }
    return sizes;
}

QList<PdfFont> PdfInspection::fonts(const QByteArray& pdf)
{
    const PdfFile file(pdf);
    const QStringList lines = run(QStringLiteral("pdffonts"), {file.path()}).split(QLatin1Char('\n'));
    // name type encoding emb sub uni object ID; the header has two lines.
    QList<PdfFont> fonts;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).simplified().split(QLatin1Char(' '));
        // The blank line at the end splits into one empty field and is dropped here. The limit
        // also keeps last - 7 from going negative, which mid() would take as "up to the end".
        if (fields.size() < 7) continue;
        // The type may be two words ("CID TrueType"); emb, sub, uni, object and generation come last.
        const qsizetype last = fields.size();
        // Counting from the end copes with a type of one or two words. "Sans CID TrueType
        // Identity-H yes yes yes 9 0" has 9 fields: mid(1, 2) gives "CID TrueType", and field 9 -
        // 5 = 4 is the emb column.
        PdfFont font;
        font.name = fields.first();
        font.type = fields.mid(1, last - 7).join(QLatin1Char(' '));
        font.embedded = fields.at(last - 5) == QLatin1String("yes");
        fonts.append(font);
    }
    return fonts;
}

QStringList PdfInspection::barcodes(const QByteArray& pdf, int page)
{
    const PdfFile file(pdf);
    // With -singlefile pdftoppm adds no page number to the name, so the picture is exactly prefix
    // + ".png". It lies in the PdfFile's folder and disappears with it.
    const QString prefix = QDir(file.folder()).filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page),
                                     QStringLiteral("-l"), QString::number(page), file.path(), prefix});
    // zbarimg exits with 4 when it finds no symbol.
    const QString output =
        run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), prefix + QStringLiteral(".png")}, true);
    QStringList found;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) found.append(line.trimmed());
    }
    return found;
}

void PdfInspection::renderPng(const QByteArray& pdf, const QString& pngPath, int page, int dpi)
{
    const PdfFile file(pdf);
    const QString prefix = QDir(file.folder()).filePath(QStringLiteral("render"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page),
                                     QStringLiteral("-l"), QString::number(page), file.path(), prefix});
    // QFile::copy refuses to overwrite, so a picture from an earlier run has to go first.
    QFile::remove(pngPath);
    if (!QFile::copy(prefix + QStringLiteral(".png"), pngPath)) {
        throw std::runtime_error(qPrintable(QStringLiteral("cannot write ") + pngPath));
    }
}

void PdfInspection::keep(const QByteArray& pdf, const QString& basePath, int dpi)
{
    // QFile creates no folders, so the one in basePath must exist already; artefactFolder can make
    // it. The picture is rendered from the bytes, not from this file, which may still hold
    // unflushed data.
    QFile file(basePath + QStringLiteral(".pdf"));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
        throw std::runtime_error(qPrintable(QStringLiteral("cannot write ") + file.fileName()));
    }
    renderPng(pdf, basePath + QStringLiteral(".png"), 1, dpi);
}

QString PdfInspection::artefactFolder(const QString& area)
{
    QString root = qEnvironmentVariable("VALTORA_TEST_ARTEFACTS");
    // A variable that is set but empty counts as unset.
    if (root.isEmpty()) root = QDir::current().filePath(QStringLiteral("test-artefacts"));
    const QString folder = QDir(root).filePath(area);
    QDir().mkpath(folder);
    return folder;
}

} // namespace valtora::test
