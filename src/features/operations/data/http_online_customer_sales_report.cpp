/*
 * Posts a customer number to the reports endpoint and turns the JSON answer into report rows.
 * loadCustomerSales() sends the trimmed number, checks the success flag and reads the rows in the
 * order received. HttpFailure and UnreadableReportAnswer both become a
 * CustomerSalesReportException, whose reason tells the cases apart.
 */
#include "features/operations/data/http_online_customer_sales_report.h"

#include "features/operations/data/report_answer_reading.h"

namespace valtora {

using namespace reportanswers;

namespace {

const QString customerSalesPath = QStringLiteral("/api/pos/reports/customer-sales");

[[noreturn]] void fail(CustomerSalesReportFailure failure)
{
    throw CustomerSalesReportException(failure);
}

// An UnreadableReportAnswer raised for one field gives up the whole report, not just this row.
CustomerSalesRow readRow(const json& row)
{
    CustomerSalesRow line;
    line.date = dateTime(member(row, "date"));
    line.invoiceNo = text(member(row, "invoiceno"));
    line.productId = positiveWhole(member(row, "productid"));
    line.ean = text(member(row, "ean"));
    line.description = text(member(row, "description"));
    line.colour = text(member(row, "colour"));
    line.size = text(member(row, "size"));
    line.quantity = number(member(row, "quantity"));
    line.totalAt = number(member(row, "totalat"));
    return line;
}

} // namespace

HttpOnlineCustomerSalesReport::HttpOnlineCustomerSalesReport(std::shared_ptr<HttpClient> client)
    : client_(std::move(client))
{
}

QCoro::Task<CustomerSalesReport> HttpOnlineCustomerSalesReport::loadCustomerSales(QString customerNo)
{
    const QString trimmed = customerNo.trimmed();
    // A blank number counts as rejected without a request being sent.
    if (trimmed.isEmpty()) fail(CustomerSalesReportFailure::rejected);
    json body = json::object();
    body["customerNo"] = trimmed.toStdString();

    HttpResponse response;
    try {
        response = co_await client_->send(HttpRequest::post(customerSalesPath, std::move(body)));
    } catch (const HttpFailure& failure) {
        // A failure that carries a response means the server answered, so it counts as a refusal;
        // without one the service was not reached.
        fail(failure.response() ? CustomerSalesReportFailure::rejected : CustomerSalesReportFailure::unavailable);
    }
    try {
        const json answer = answerObject(response.data);
        const json* success = member(answer, "success");
        // A boolean false is a refusal, whereas a missing flag or one of another type, such as the
        // string "true", is an invalid response.
        if (success && success->is_boolean() && !success->get<bool>()) fail(CustomerSalesReportFailure::rejected);
        if (!success || !success->is_boolean()) fail(CustomerSalesReportFailure::invalidResponse);
        CustomerSalesReport report;
        for (const json& row : answerObjects(member(answer, "data")))
            report.rows.append(readRow(row));
        co_return report;
    } catch (const UnreadableReportAnswer&) {
        fail(CustomerSalesReportFailure::invalidResponse);
    }
}

} // namespace valtora
