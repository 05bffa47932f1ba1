/*
 * Loads the filter choices and the two sales reports from the ERP and maps its JSON to the
 * domain's result types. Both reports take the same path: reportBody validates the request and
 * builds the JSON, reportRows posts it and checks the envelope, and the caller converts the rows.
 * The filters come from two overlapping requests that write into shared FilterAnswer records,
 * which are judged once both have ended. Reading errors surface as UnreadableReportAnswer and are
 * turned into invalidResponse before they leave the class.
 */
#include "features/operations/data/http_online_sales_reports.h"

#include "core/support/caught_error.h"
#include "features/operations/data/report_answer_reading.h"
#include "features/operations/domain/operations_exceptions.h"

#include <optional>
#include <stdexcept>

namespace valtora {

using namespace reportanswers;

namespace {

const QString categoriesPath = QStringLiteral("/api/reports/icategories");
const QString groupsPath = QStringLiteral("/api/reports/igroups");
const QString salesPath = QStringLiteral("/api/pos/reports/sales");
const QString salespersonsPath = QStringLiteral("/api/pos/reports/sales/salespersons");

[[noreturn]] void fail(SalesReportsFailure failure)
{
    throw SalesReportsException(failure);
}

// A failure with an answer from the ERP is a refusal; one without (no connection, time-out,
// cancellation) leaves the ERP unavailable.
SalesReportsFailure failureOf(const HttpFailure& failure)
{
    return failure.response() ? SalesReportsFailure::rejected : SalesReportsFailure::unavailable;
}

// One filter request as it ended: its answer, or the failure with the order in which it arrived.
// A failure that is no HTTP failure (the request could not even be made) keeps its text.
struct FilterAnswer {
    // Once a fetch has ended, exactly one of data, failure and other is set.
    std::optional<json> data;
    std::optional<SalesReportsFailure> failure;
    std::optional<CaughtError> other;
    // Stays 0 while the request runs, then becomes 1 for the first request to end and 2 for the
    // second.
    int arrival = 0;
};

// The parameters are taken by value, so the coroutine frame shares ownership of the client, the
// record and the counter for as long as the request runs. Exceptions from the request are stored
// and not thrown, which lets the caller await both fetches before it decides what to report.
QCoro::Task<> fetchFilter(std::shared_ptr<HttpClient> client, QString path, std::shared_ptr<FilterAnswer> answer,
                          std::shared_ptr<int> arrivals)
{
    try {
        HttpResponse response = co_await client->send(HttpRequest::get(std::move(path)));
        answer->data = std::move(response.data);
    } catch (const HttpFailure& failure) {
        answer->failure = failureOf(failure);
    } catch (...) {
        answer->other = CaughtError::current();
    }
    // Counted after success and failure alike, because the caller compares the order in which the
    // two requests ended.
    answer->arrival = ++*arrivals;
}

QList<ReportFilterOption> readFilterItems(const json& data)
{
    QList<ReportFilterOption> options;
    for (const json& item : answerObjects(member(answerObject(data), "items"))) {
        ReportFilterOption option;
        option.id = count(member(item, "id"));
        // count accepts 0, but an option id has to be at least 1, so 0 needs its own check. One
        // such item fails the whole list.
        if (option.id < 1) throw UnreadableReportAnswer();
        text(member(item, "code"));
        option.description = text(member(item, "description"));
        options.append(option);
    }
    return options;
}

// An empty selection is sent as null; an id below 1 refuses the request before anything is sent.
json selectedIds(const std::set<qint64>& ids)
{
    // Null stands for "no selection", so an empty set never goes out as an empty array.
    if (ids.empty()) return nullptr;
    json values = json::array();
    for (const qint64 id : ids) { // std::set is ascending
        // Since the set is ascending, an id below 1 is met first: {0, 5} fails on 0.
        if (id < 1) fail(SalesReportsFailure::rejected);
        values.push_back(id);
    }
    return values;
}

// Runs before the request is sent, so a bad range or id costs no round trip. The range is checked
// first and wins when both are wrong; an equal start and end pass.
json reportBody(const SalesReportRequest& request)
{
    if (request.startDate > request.endDate) throw InvalidReportDateRangeException();
    json body = json::object();
    body["categoryIds"] = selectedIds(request.categoryIds);
    body["groupIds"] = selectedIds(request.groupIds);
    body["branchIds"] = nullptr;
    body["startDate"] = dateOnly(request.startDate).toStdString();
    body["endDate"] = dateOnly(request.endDate).toStdString();
    return body;
}

// The rows of a report answer: "success" must be exactly the boolean true and "data" an array of
// objects; "success" false is a refusal whatever "data" holds.
QCoro::Task<QList<json>> reportRows(HttpClient& client, QString path, json body)
{
    // The client comes in by reference, so the caller has to keep it alive until this coroutine
    // ends; path and body are owned by the frame.
    HttpResponse response;
    try {
        response = co_await client.send(HttpRequest::post(std::move(path), std::move(body)));
    } catch (const HttpFailure& failure) {
        fail(failureOf(failure));
    }
    try {
        const json answer = answerObject(response.data);
        const json* success = member(answer, "success");
        // This has to come before "data" is read: {"success": false, "data": null} is then a
        // refusal and not an unreadable answer.
        if (success && success->is_boolean() && !success->get<bool>()) fail(SalesReportsFailure::rejected);
        // What is left is a missing "success" or one of another type; the string "true" or the
        // number 1 counts as an invalid answer, not as success.
        if (!success || !success->is_boolean()) fail(SalesReportsFailure::invalidResponse);
        co_return answerObjects(member(answer, "data"));
    } catch (const UnreadableReportAnswer&) {
        fail(SalesReportsFailure::invalidResponse);
    }
}

} // namespace

HttpOnlineSalesReports::HttpOnlineSalesReports(std::shared_ptr<HttpClient> client) : client_(std::move(client)) {}

// Reports the failure that arrived first, whichever list it belongs to. If groups fails as number
// 1 and categories as number 2, the caller sees the groups failure; if groups succeeded as number
// 1, the loop passes over it and throws the one from categories.
QCoro::Task<SalesReportFilters> HttpOnlineSalesReports::loadSalesReportFilters()
{
    auto arrivals = std::make_shared<int>(0);
    auto categories = std::make_shared<FilterAnswer>();
    auto groups = std::make_shared<FilterAnswer>();
    // Both requests are in flight before either is awaited.
    QCoro::Task<> categoriesDone = fetchFilter(client_, categoriesPath, categories, arrivals);
    QCoro::Task<> groupsDone = fetchFilter(client_, groupsPath, groups, arrivals);
    // A QCoro::Task starts running when it is called, so awaiting them one after the other does
    // not put the requests in sequence.
    co_await std::move(categoriesDone);
    co_await std::move(groupsDone);

    const FilterAnswer* first = categories->arrival <= groups->arrival ? categories.get() : groups.get();
    const FilterAnswer* second = first == categories.get() ? groups.get() : categories.get();
    for (const FilterAnswer* answer : {first, second}) {
        // Only the text survives here: the caller gets a std::runtime_error, not the original
        // exception type and not a SalesReportsException.
        if (answer->other) throw std::runtime_error(answer->other->text.toStdString());
        if (answer->failure) fail(*answer->failure);
    }
    try {
        SalesReportFilters filters;
        // Neither record holds a failure at this point, so both have their data.
        filters.categories = readFilterItems(*categories->data);
        filters.groups = readFilterItems(*groups->data);
        co_return filters;
    } catch (const UnreadableReportAnswer&) {
        fail(SalesReportsFailure::invalidResponse);
    }
}

QCoro::Task<SalesReportResult> HttpOnlineSalesReports::loadSalesReport(SalesReportRequest request)
{
    // The reference to the client is backed by client_ alone, so this object must outlive the
    // awaited call.
    const QList<json> rows = co_await reportRows(*client_, salesPath, reportBody(request));
    try {
        SalesReportResult result;
        // A missing "category" or "pgroup" reads as empty text, but a missing or null amount makes
        // the whole report invalid.
        for (const json& row : rows) {
            result.rows.append(SalesReportRow{.category = text(member(row, "category")),
                                              .group = text(member(row, "pgroup")),
                                              .quantity = number(member(row, "qty")),
                                              .totalBeforeTax = number(member(row, "totalbt")),
                                              .vat = number(member(row, "vat")),
                                              .totalAt = number(member(row, "totalat")),
                                              .discount = number(member(row, "discount"))});
        }
        co_return result;
    } catch (const UnreadableReportAnswer&) {
        fail(SalesReportsFailure::invalidResponse);
    }
}

QCoro::Task<SalespersonReportResult> HttpOnlineSalesReports::loadSalespersonReport(SalesReportRequest request)
{
    const QList<json> rows = co_await reportRows(*client_, salespersonsPath, reportBody(request));
    try {
        SalespersonReportResult result;
        // The quantity key is "quantity" here and "qty" in the other report, so the two mappings
        // cannot be swapped. The transaction count must be whole and not negative, while
        // quantities may have fractions.
        for (const json& row : rows) {
            result.rows.append(SalespersonReportRow{.loginName = text(member(row, "loginname")),
                                                    .quantity = number(member(row, "quantity")),
                                                    .totalBeforeTax = number(member(row, "totalbt")),
                                                    .vat = number(member(row, "vat")),
                                                    .totalAt = number(member(row, "totalat")),
                                                    .discount = number(member(row, "discount")),
                                                    .transactionCount = count(member(row, "trancount"))});
        }
        co_return result;
    } catch (const UnreadableReportAnswer&) {
        fail(SalesReportsFailure::invalidResponse);
    }
}

} // namespace valtora
