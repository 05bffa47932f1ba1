/*
 * Turns the building blocks of receipts and credit-note slips into calls on one
 * SlipDocumentWriter, with shared sizes fixed here so that both documents look alike. The builders
 * call the elements from top to bottom and end with finish(), which returns the PDF.
 */
#include "features/sales/data/receipts/receipt_layout.h"

#include <QColor>
#include <QImage>

namespace valtora {

namespace {

const QColor ruleColour = QColor::fromRgbF(0.38f, 0.38f, 0.38f);

} // namespace

ReceiptLayout::ReceiptLayout(const PageFormat& format, const QString& title) : writer_(format, title) {}

bool ReceiptLayout::brandHeading(const TerminalSalesConfiguration& configuration, qreal gapAfterName)
{
    // A logo that is missing, empty or not decodable falls through to the branch name, so a
    // damaged image does not stop the print.
    if (configuration.branchLogo && !configuration.branchLogo->isEmpty()) {
        const QImage logo = QImage::fromData(*configuration.branchLogo);
        if (!logo.isNull()) {
            writer_.image(logo, 80);
            return true;
        }
    }
    centred(configuration.branchName, 14, true, 0, gapAfterName);
    return false;
}

void ReceiptLayout::centred(const QString& text, qreal pointSize, bool bold, qreal letterSpacing, qreal below)
{
    writer_.text(text, SlipTextStyle{pointSize, bold, letterSpacing}, Qt::AlignHCenter, below);
}

void ReceiptLayout::rule()
{
    writer_.rule(0.6, ruleColour, 6, 6);
}

void ReceiptLayout::sectionLabel(const QString& label)
{
    writer_.text(label.toUpper(), SlipTextStyle{7, true, 0.5}, Qt::AlignLeft, 3);
}

void ReceiptLayout::pair(const QString& label, const QString& value)
{
    // A label that already ends in a colon, even with spaces after it, is kept: "Date" becomes
    // "Date:", while "Date: " stays as it is.
    const QString caption = label.trimmed().endsWith(QLatin1Char(':')) ? label : label + QLatin1Char(':');
    const SlipTextStyle style{7.5, false, 0};
    writer_.row({SlipDocumentWriter::Cell{caption, style, 0, 72, Qt::AlignLeft},
                 SlipDocumentWriter::Cell{value, style, 80, 105, Qt::AlignLeft}},
                0, 2);
}

void ReceiptLayout::amountPair(const QString& label, const QString& value, bool emphasised)
{
    const SlipTextStyle style = emphasised ? SlipTextStyle{11, true, 0} : SlipTextStyle{7.5, false, 0};
    // On a 200 pt wide page the label column spans 58 to 128 and the value column 130 to 200,
    // leaving 2 pt between them.
    const qreal right = writer_.width();
    writer_.row({SlipDocumentWriter::Cell{label, style, right - 142, 70, Qt::AlignRight},
                 SlipDocumentWriter::Cell{value, style, right - 70, 70, Qt::AlignRight}},
                1, 2);
}

void ReceiptLayout::barcode(const QString& number)
{
    if (number.isEmpty()) return;
    writer_.barcode(number, 180, 34);
}

void ReceiptLayout::footer(const QString& text, qreal pointSize, qreal below)
{
    QString lines = text;
    // The pairs go first; otherwise "\r\n" would turn into two line breaks.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    centred(lines, pointSize, false, 0, below);
}

} // namespace valtora
