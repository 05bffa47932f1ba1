#pragma once

// The rows a posting writes: the header, the lines, the sold tags, the tender rows, the debtor's
// charge and the advanced counters. Every inserted row is marked for upload ('PENDING', version 1,
// written by the terminal); every updated row is marked again with its version raised by one.
// Called inside the posting's one write transaction, in that order.

#include "features/sales/data/sales_statements.h"
#include "features/sales/data/sqlite_local_sales_repository.h"

#include <QtGlobal>

#include <optional>

namespace valtora {

class SalesPostingRows {
public:
    using PostingDocument = SqliteLocalSalesRepository::PostingDocument;
    using PricedLine = SqliteLocalSalesRepository::PricedLine;

    // `newUuid` gives the GUIDs of the inserted rows.
    SalesPostingRows(SalesStatements& sql, const SqliteLocalSalesRepository::UuidSource& newUuid)
        : sql_(sql), newUuid_(newUuid)
    {
    }

    void insertInvoiceHeader(const PostingDocument& document);
    // The quotation header's row id.
    qint64 insertQuotationHeader(const PostingDocument& document);
    void insertDetails(const PostingDocument& document, std::optional<qint64> quotationHeaderId);
    void markTagsSold(const PostingDocument& document);
    void insertTenderRows(const PostingDocument& document);
    void chargeDebtor(const PostingDocument& document);
    void advanceCounters(const PostingDocument& document);

private:
    SalesStatements& sql_;
    const SqliteLocalSalesRepository::UuidSource& newUuid_;
};

} // namespace valtora
