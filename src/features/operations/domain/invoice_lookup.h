#pragma once

// The invoice history lookup's values: one page of matching invoice lines, and one whole invoice.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// The present parts, each trimmed, the empty ones dropped, joined with one blank; "" when nothing
// is left.
QString name(const std::optional<QString>& first, const std::optional<QString>& second);

// Adds the values in order, starting from 0.0.
double sum(const QList<double>& values);

// One completed invoice line that sold the looked-up product.
struct InvoiceLookupRow {
    QString invoiceNo;
    QDateTime date;
    std::optional<QString> firstName;
    std::optional<QString> surname;
    std::optional<QString> ean;
    std::optional<QString> suppRef;
    std::optional<QString> productDescription;
    std::optional<QString> lineDescription;
    double quantity = 0.0;
    double lineTotalAt = 0.0;

    QString customerName() const { return name(firstName, surname); }

    friend bool operator==(const InvoiceLookupRow&, const InvoiceLookupRow&) = default;
};

// One page of a lookup: the number of matches over all pages and the page's rows (at most 50).
struct InvoiceLookupResult {
    static constexpr int pageSize = 50;

    int total = 0;
    QList<InvoiceLookupRow> rows;

    // The empty result: nothing matched, or nothing was asked.
    static const InvoiceLookupResult& empty();

    friend bool operator==(const InvoiceLookupResult&, const InvoiceLookupResult&) = default;
};

struct InvoiceDetailsHeader {
    QString invoiceNo;
    QDateTime date;
    double totalBt = 0.0;
    double vat = 0.0;
    double totalAt = 0.0;
    std::optional<QString> firstName;
    std::optional<QString> surname;

    QString customerName() const { return name(firstName, surname); }

    friend bool operator==(const InvoiceDetailsHeader&, const InvoiceDetailsHeader&) = default;
};

struct InvoiceDetailsLine {
    std::optional<qint64> line;
    std::optional<QString> ean;
    std::optional<QString> productDescription;
    std::optional<QString> lineDescription;
    double quantity = 0.0;
    double price = 0.0;
    double discount = 0.0; // an amount
    double totalAt = 0.0;

    friend bool operator==(const InvoiceDetailsLine&, const InvoiceDetailsLine&) = default;
};

struct InvoiceDetails {
    InvoiceDetailsHeader header;
    QList<InvoiceDetailsLine> lines; // in line order

    friend bool operator==(const InvoiceDetails&, const InvoiceDetails&) = default;
};

} // namespace valtora
