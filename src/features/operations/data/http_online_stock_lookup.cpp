/*
 * Searches the ERP's stock by barcode or supplier reference and returns one line per row of the
 * answer. search validates the input, posts it, checks "retval" and passes each row to readRow; a
 * value that breaks a reading rule there fails the whole search as invalidResponse.
 */
#include "features/operations/data/http_online_stock_lookup.h"

#include "features/operations/data/report_answer_reading.h"

namespace valtora {

using namespace reportanswers;

namespace {

const QString searchPath = QStringLiteral("/api/inventory-lookup/search");

[[noreturn]] void fail(StockLookupFailure failure)
{
    throw StockLookupException(failure);
}

// Missing texts become empty and missing prices become none, but the three quantities and both ids
// must be readable.
StockLookupRow readRow(const json& row)
{
    positiveWhole(member(row, "productid")); // must be readable; the screen does not show it
    StockLookupRow line;
    line.ean = text(member(row, "ean"));
    line.description = text(member(row, "description"));
    line.suppRef = text(member(row, "suppref"));
    line.size = text(member(row, "size"));
    line.colour = text(member(row, "colour"));
    line.branchId = positiveWhole(member(row, "branchid"));
    line.branchName = text(member(row, "branchname"));
    line.price = optionalNumber(member(row, "price"));
    line.promoPrice = optionalNumber(member(row, "promoprice"));
    line.onHand = number(member(row, "onhand"));
    line.reserved = number(member(row, "reserved"));
    line.onOrder = number(member(row, "onorder"));
    return line;
}

} // namespace

HttpOnlineStockLookup::HttpOnlineStockLookup(std::shared_ptr<HttpClient> client) : client_(std::move(client)) {}

QCoro::Task<QList<StockLookupRow>> HttpOnlineStockLookup::search(StockLookupMode mode, QString value)
{
    const QString trimmed = value.trimmed();
    // Blank input is refused before any request is made.
    if (trimmed.isEmpty()) fail(StockLookupFailure::rejected);
    const bool byEan = mode == StockLookupMode::ean;
    json body = json::object();
    // Both keys are always sent. Searching "123" in ean mode sends "barcode" "123" and
    // "supplierRef" null; any other mode swaps them.
    body["supplierRef"] = byEan ? json(nullptr) : json(trimmed.toStdString());
    body["barcode"] = byEan ? json(trimmed.toStdString()) : json(nullptr);

    HttpResponse response;
    try {
        // The client is held only through client_, so this object has to live until the answer is
        // in.
        response = co_await client_->send(HttpRequest::post(searchPath, std::move(body)));
    } catch (const HttpFailure& failure) {
        fail(failure.response() ? StockLookupFailure::rejected : StockLookupFailure::unavailable);
    }
    try {
        const json answer = answerObject(response.data);
        // By the number rule 1, 1.0 and "1" all pass. Another number, such as 0, is a refusal,
        // while a missing or null "retval" is an invalid answer.
        if (number(member(answer, "retval")) != 1.0) fail(StockLookupFailure::rejected);
        QList<StockLookupRow> rows;
        for (const json& row : answerObjects(member(answer, "retst")))
            rows.append(readRow(row));
        co_return rows;
    } catch (const UnreadableReportAnswer&) {
        fail(StockLookupFailure::invalidResponse);
    }
}

} // namespace valtora
