/*
 * Carries out transfers against the ERP over HTTP and keeps the terminal's store in step with what
 * the ERP accepted. Requests go through send, which turns transport failures into the transfer
 * exceptions; post also judges the answer's status, while get leaves that to its caller. Sending
 * and confirming share one order: local checks, terminal check, supervisor check, the request,
 * then the local save. What goes wrong before the request is a plain failure, but afterwards the
 * exceptions must say that the ERP may have, or has, recorded the step.
 */
#include "features/ibt/data/http_online_ibt_repository.h"

#include "features/ibt/data/ibt_erp_answer.h"
#include "features/ibt/domain/local_ibt_exceptions.h"
#include "till/data/erp_supervisor_authoriser.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace valtora {

namespace {

using Json = nlohmann::ordered_json;
using namespace ibt_answer;

const QString branchCapabilitiesPath = QStringLiteral("/api/ibt/branch-capabilities");
// The branch id is appended directly, so the trailing slash is needed; transferPath works the same
// way with the transfer's id.
const QString ownerBranchesPath = QStringLiteral("/api/ibt/owner-branches/");
const QString scanTagPath = QStringLiteral("/api/ibt/scan/tag");
const QString scanProductPath = QStringLiteral("/api/ibt/scan/product");
const QString historyPath = QStringLiteral("/api/ibt/history");
const QString transferPath = QStringLiteral("/api/ibt/");
const QString sendPath = QStringLiteral("/api/ibt/send");
const QString confirmPath = QStringLiteral("/api/ibt/confirm");

constexpr int historyPageSize = 1000;
// Length alone decides how resolveScan reads a trimmed code: 24 characters are looked up as a tag,
// any other length as a product code.
constexpr qsizetype tagLength = 24;

QString lowerStatus(const Json& body)
{
    return text(read(body, "status")).toLower();
}

} // namespace

HttpOnlineIbtRepository::HttpOnlineIbtRepository(ErpApiClient client, LocalIbtRepository& branchSource,
                                                 PostedIbtStore& store, SlipPrinterLoader slipPrinter)
    : client_(std::move(client)), branchSource_(branchSource), store_(store), slipPrinter_(std::move(slipPrinter))
{
}

// ---- Answers and failures -------------------------------------------------------------------------

Json HttpOnlineIbtRepository::acceptAnswer(const Json& answer, bool mutation)
{
    const Json body = object(answer);
    const QString status = lowerStatus(body);
    const Json& success = read(body, "success");
    const bool successFalse = success.is_boolean() && !success.get<bool>();
    // An error status or an explicit success=false outweighs any positive sign: status "ok" with
    // success false is refused, while "ok" without success, or success true without a status, is
    // accepted.
    if (status != QLatin1String("error") && !successFalse && (status == QLatin1String("ok") || boolean(success)))
        return body;
    // A mutation answer that says neither yes nor no may still have been carried out, so it must
    // not be reported as a refusal, which would invite a second transfer. The same answer to a
    // read counts as rejected.
    if (mutation && success.is_null() && status != QLatin1String("error")) throw IbtOutcomeUnknownException();
    throw IbtRejectedException(text(read(body, "message")));
}

// Throws on every path, which send relies on. The purpose decides what a failure means: a 503 is
// an unknown outcome for a mutation, an unavailable ERP for a supervisor check, and a rejection
// with the answer's message for a read.
void HttpOnlineIbtRepository::throwTransport(const HttpFailure& failure, Purpose purpose)
{
    const auto& response = failure.response();
    if (purpose == Purpose::mutation) {
        // These kinds leave open whether the ERP received and processed the request, so a mutation
        // cannot be called failed. The remaining kinds go on to be judged by their response.
        switch (failure.kind()) {
        case HttpFailureKind::sendTimeout:
        case HttpFailureKind::receiveTimeout:
        case HttpFailureKind::connectionError:
        case HttpFailureKind::unknown:
            throw IbtOutcomeUnknownException();
        default:
            break;
        }
        // A server error can come after the ERP has already recorded the mutation; a 4xx falls
        // through and is a refusal.
        if (response && response->statusCode >= 500) throw IbtOutcomeUnknownException();
    }
    if (!response) throw IbtOnlineRequiredException();
    // The supervisor check cannot tell a wrong code from an ERP that is down when the ERP answers
    // with a server error: the code was never judged, so the ERP counts as unavailable.
    if (purpose == Purpose::supervisorCheck && response->statusCode >= 500) throw IbtOnlineRequiredException();
    throw IbtRejectedException(text(read(object(response->data), "message")));
}

QCoro::Task<Json> HttpOnlineIbtRepository::send(HttpRequest request, Purpose purpose)
{
    std::optional<HttpResponse> response;
    try {
        response = co_await client_.client().send(std::move(request));
    } catch (const HttpFailure& failure) {
        throwTransport(failure, purpose);
    }
    // The response is set here, because throwTransport leaves by exception whenever the request
    // failed.
    co_return response->data;
}

QCoro::Task<Json> HttpOnlineIbtRepository::post(QString path, Json body, bool mutation)
{
    // The mutation flag is used twice: here for transport failures and below for an answer that
    // arrived but is unclear.
    const Json answer = co_await send(HttpRequest::post(std::move(path), std::move(body)),
                                      mutation ? Purpose::mutation : Purpose::read);
    co_return acceptAnswer(answer, mutation);
}

QCoro::Task<Json> HttpOnlineIbtRepository::get(QString path, QUrlQuery query)
{
    HttpRequest request = HttpRequest::get(std::move(path));
    request.query = std::move(query);
    // Reduces the answer to an object without looking at success or status, so callers check the
    // fields they depend on.
    co_return object(co_await send(std::move(request), Purpose::read));
}

// ---- Checks ---------------------------------------------------------------------------------------

QCoro::Task<QString> HttpOnlineIbtRepository::authorise(QString code, int posFunction)
{
    // A refusal, in the answer or as an answer outside 2xx, is the code's; an ERP that cannot be
    // reached or fails (5xx) stays a failure of its own.
    QString sent;
    // The inner try translates transport failures first, so that a rejection coming from
    // throwTransport reaches the outer handlers and becomes an invalid code.
    // IbtOnlineRequiredException matches neither handler and passes through unchanged.
    try {
        try {
            sent = co_await ErpSupervisorAuthoriser(client_.client())
                       .confirm(std::move(code), posFunction, ErpSupervisorRules::transfers());
        } catch (const HttpFailure& failure) {
            throwTransport(failure, Purpose::supervisorCheck);
        }
    } catch (const IbtRejectedException&) {
        throw IbtInvalidAuthoriserException();
    } catch (const ErpSupervisorRefusedException&) {
        throw IbtInvalidAuthoriserException();
    }
    co_return sent;
}

QCoro::Task<> HttpOnlineIbtRepository::requireOnlineTerminal(TerminalRegistration terminal)
{
    const Json answer = co_await get(branchCapabilitiesPath);
    // The ERP must see this client as the same branch the terminal is registered to; otherwise
    // stock would be moved on behalf of another branch.
    if (integer(read(answer, "branchId")) != terminal.branchId) throw IbtDestinationNotAllowedException();
}

// The list itself comes from the other repository; the ERP is asked first, so no destinations are
// returned while it is unreachable or reports a different branch.
QCoro::Task<QList<IbtBranch>> HttpOnlineIbtRepository::loadDestinationBranches(LocalEmployee employee,
                                                                               TerminalRegistration terminal)
{
    co_await requireOnlineTerminal(terminal);
    co_return co_await branchSource_.loadDestinationBranches(std::move(employee), std::move(terminal));
}

QCoro::Task<QList<IbtBranch>> HttpOnlineIbtRepository::loadOwnerBranches(qint64 destinationBranchId)
{
    HttpRequest request = HttpRequest::get(ownerBranchesPath + QString::number(destinationBranchId));
    // Uses send rather than get, because this answer is an array and get would reduce it to an
    // object.
    const Json answer = co_await send(std::move(request), Purpose::read);
    if (!answer.is_array()) throw IbtCreationException();
    QList<IbtBranch> branches;
    for (const Json& element : objects(answer))
        branches.append(
            IbtBranch{integer(read(element, "id")), text(read(element, "code")), text(read(element, "name"))});
    co_return branches;
}

// ---- Scans ----------------------------------------------------------------------------------------

QCoro::Task<IbtProduct> HttpOnlineIbtRepository::product(qint64 branchId, QString code)
{
    if (code.isEmpty()) throw IbtProductNotFoundException();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("branchId"), QString::number(branchId));
    query.addQueryItem(QStringLiteral("code"), code);
    const Json answer = co_await get(scanProductPath, query);

    const Json found = object(read(answer, "product"));
    const std::int64_t id = integer(read(found, "id"));
    const QString ean = productCode(found);
    // Success alone is not enough: the product also needs a positive id, a code and the inventory
    // mark, since the later steps match by id and send by code.
    if (!boolean(read(answer, "success")) || id <= 0 || ean.isEmpty() || !boolean(read(found, "inventory")))
        throw IbtProductNotAllowedException();

    const Json& lastCost = read(found, "lastCost");
    const Json& price = read(found, "price");
    IbtProduct result;
    result.id = id;
    result.ean = ean;
    result.description = text(read(found, "description"));
    // Cost and price stand in for each other when one is null: a null lastCost with price 5 gives
    // 5 for both, and lastCost 3 with a null price gives 3 for both.
    result.cost = decimal(lastCost.is_null() ? price : lastCost);
    result.price = decimal(price.is_null() ? lastCost : price);
    result.vatPerc = decimal(read(found, "vatPerc"));
    result.vatId = optionalInteger(read(found, "vatId"));
    result.decimalQuantity = boolean(read(found, "decqty"));
    co_return result;
}

// Resolves a code at the source branch and then checks the same product at the destination.
// createIbt runs it again for each line, so a rule added here applies both to scanning and to
// sending.
QCoro::Task<IbtScanResult> HttpOnlineIbtRepository::resolveScan(QString code, qint64 destinationBranchId,
                                                                TerminalRegistration terminal)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) throw IbtProductNotFoundException();
    // Refused before any request: a transfer needs a real destination other than the terminal's
    // own branch.
    if (destinationBranchId <= 0 || destinationBranchId == terminal.branchId) throw IbtDestinationNotAllowedException();

    IbtScanResult result;
    if (trimmed.size() == tagLength) {
        // Upper case on both sides makes the comparison with the answered tag below independent of
        // how the reader wrote the code.
        const QString tagId = trimmed.toUpper();
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("branchId"), QString::number(terminal.branchId));
        query.addQueryItem(QStringLiteral("tagId"), tagId);
        const Json answer = co_await get(scanTagPath, query);

        const Json tagObject = object(read(answer, "tag"));
        const Json productObject = object(read(answer, "product"));
        if (!boolean(read(answer, "success")) || tagObject.empty()) throw IbtRfidTagNotAvailableException();

        IbtRfidTag tag;
        tag.id = integer(read(tagObject, "id"));
        tag.tagId = text(read(tagObject, "tagId")).toUpper();
        const Json& tagProduct = read(tagObject, "productId");
        // The tag's own productId wins; the id of the accompanying product is used when it is
        // null.
        tag.productId = integer(tagProduct.is_null() ? read(productObject, "id") : tagProduct);
        tag.ean = text(read(tagObject, "ean"));
        // The answer must be about the tag that was asked for, as its id is what the send posts
        // later.
        if (tag.id < 1 || tag.tagId != tagId) throw IbtRfidTagNotAvailableException();

        const QString tagProductCode = productCode(productObject);
        // The product is looked up again by code, so a tagged item passes the same checks as a
        // typed one. The tag's ean serves when the answer's product has no code; if both are
        // empty, product() throws not found.
        result.product = co_await product(terminal.branchId, tagProductCode.isEmpty() ? tag.ean : tagProductCode);
        // Guards against a code that leads to a different product than the one the tag is attached
        // to.
        if (tag.productId != result.product.id) throw IbtRfidTagNotAvailableException();

        // Sending the tag deletes its row here; a change of that row not yet uploaded would go with it.
        if (co_await store_.rfidTagPendingSync(tag.tagId, terminal.branchId)) throw IbtRfidTagPendingSyncException();
        result.tag = tag;
    } else {
        result.product = co_await product(terminal.branchId, trimmed);
    }

    // Looked up by the resolved ean, not the scanned text, which may have been a tag. The ids must
    // agree, or the same code would mean different goods at the two branches.
    const IbtProduct atDestination = co_await product(destinationBranchId, result.product.ean);
    if (atDestination.id != result.product.id) throw IbtProductNotAllowedException();
    co_return result;
}

// ---- History and receipts -------------------------------------------------------------------------

QCoro::Task<QList<IbtRecord>> HttpOnlineIbtRepository::history(QString filterKey, qint64 filterValue)
{
    QList<IbtRecord> result;
    // Collects pages until the rows reach the reported total: with 2500 rows, pages of 1000, 1000
    // and 500 end the loop after the third.
    for (int page = 1;; ++page) {
        QUrlQuery query;
        query.addQueryItem(filterKey, QString::number(filterValue));
        query.addQueryItem(QStringLiteral("page"), QString::number(page));
        query.addQueryItem(QStringLiteral("pageSize"), QString::number(historyPageSize));
        const Json answer = co_await get(historyPath, query);

        const std::vector<Json> items = objects(read(answer, "items"));
        for (const Json& item : items)
            result.append(record(item));
        // An empty page ends the loop even below the total; without this, a total larger than the
        // rows delivered would keep it asking forever.
        if (items.empty()) break;
        if (result.size() >= integer(read(answer, "total"))) break;
    }
    co_return result;
}

QCoro::Task<QList<IbtRecord>> HttpOnlineIbtRepository::loadHistory(TerminalRegistration terminal)
{
    co_return co_await history(QStringLiteral("branchFromId"), terminal.branchId);
}

QCoro::Task<std::optional<IbtRecord>> HttpOnlineIbtRepository::findById(qint64 id)
{
    const Json answer = co_await get(transferPath + QString::number(id));
    const Json header = object(read(answer, "header"));
    // An answer without a header means there is no such transfer, which is a result here and not
    // an error.
    if (header.empty()) co_return std::nullopt;
    co_return record(header, objects(read(answer, "details")));
}

// Downloads each open transfer to this branch with its lines and stores it. A transfer that does
// not check out fails the whole load, though those handled before it are already saved.
QCoro::Task<QList<IbtRecord>> HttpOnlineIbtRepository::loadPendingReceipts(TerminalRegistration terminal)
{
    co_await requireOnlineTerminal(terminal);
    const QList<IbtRecord> listed = co_await history(QStringLiteral("branchToId"), terminal.branchId);

    QList<IbtRecord> pending;
    for (const IbtRecord& item : listed) {
        // Filters again on this side, so a row for another branch or a confirmed one costs no
        // further request.
        if (item.branchToId != terminal.branchId || item.confirmed) continue;
        const std::optional<IbtRecord> full = co_await findById(item.id);
        // The full transfer must match its list entry and be complete: a lineCount of 3 with 2
        // lines is refused, so that a partial transfer is not stored for receipt.
        if (!full || full->ibtNo != item.ibtNo || full->branchFromId != item.branchFromId ||
            full->branchToId != terminal.branchId || full->lineCount < 1 || full->lineCount != full->lines.size())
            throw IbtCreationException();
        IbtRecord stored = co_await store_.saveDownloadedIbt(*full, terminal);
        // The stored copy has the last word: one that comes back confirmed is left out, even
        // though the ERP listed it as open.
        if (!stored.confirmed) pending.append(std::move(stored));
    }
    co_return pending;
}

// ---- Sending and confirming -----------------------------------------------------------------------

void HttpOnlineIbtRepository::requireShift(const LocalShift& shift, const TerminalRegistration& terminal)
{
    // The shift must still be open, have a number and belong to this very terminal at this branch.
    if (shift.endTime.has_value() || shift.shiftNo.trimmed().isEmpty() || shift.branchId != terminal.branchId ||
        shift.terminalNo != terminal.terminalNo)
        throw IbtCreationException();
}

Json HttpOnlineIbtRepository::sendBody(const CreateIbtCommand& command, const QString& authoriserCode)
{
    Json body = Json::object();
    body["sourceBranchId"] = command.terminal.branchId;
    body["destinationBranchId"] = command.destinationBranchId;
    // The key is left out entirely when no owner branch was chosen.
    if (command.ownerBranchId) body["subBranchId"] = *command.ownerBranchId;
    body["authoriserCode"] = authoriserCode.toStdString();
    body["shiftNo"] = command.shift.shiftNo.toStdString();
    body["reference"] = command.reference.trimmed().toStdString();
    body["remarks"] = command.remarks.trimmed().toStdString();
    Json lines = Json::array();
    for (const IbtDraftLine& line : command.lines) {
        Json item = Json::object();
        item["ean"] = line.product.ean.toStdString();
        // Whole quantities are sent as JSON integers and the rest as floating point: 3 goes out as
        // 3, and 0.25 as 0.25.
        if (const auto whole = line.quantity.toInt64())
            item["qty"] = *whole;
        else
            item["qty"] = std::strtod(line.quantity.toString().c_str(), nullptr);
        if (line.tag) item["rfidTagId"] = line.tag->id;
        lines.push_back(std::move(item));
    }
    body["lines"] = std::move(lines);
    return body;
}

// Checks everything in the draft afresh against the ERP before posting, since the draft may be
// older than the current branches, products and tags. Failures up to the post leave no transfer
// behind; the steps after it treat the transfer as existing.
QCoro::Task<CreatedIbt> HttpOnlineIbtRepository::createIbt(CreateIbtCommand command)
{
    requireShift(command.shift, command.terminal);
    if (command.lines.isEmpty()) throw IbtCreationException();

    const QList<IbtBranch> destinations = co_await loadDestinationBranches(command.employee, command.terminal);
    if (std::none_of(destinations.cbegin(), destinations.cend(),
                     [&](const IbtBranch& branch) { return branch.id == command.destinationBranchId; }))
        throw IbtDestinationNotAllowedException();

    const QList<IbtBranch> owners = co_await loadOwnerBranches(command.destinationBranchId);
    // Skipped just when the destination has no owners and none was chosen. An owner chosen for a
    // destination without owners is refused, as is a missing or unlisted one.
    if (!owners.isEmpty() || command.ownerBranchId) {
        if (!command.ownerBranchId ||
            std::none_of(owners.cbegin(), owners.cend(),
                         [&](const IbtBranch& owner) { return owner.id == *command.ownerBranchId; }))
            throw IbtDestinationNotAllowedException();
    }

    const QString authoriserCode = co_await authorise(command.authoriserCode, sendFunction);

    QList<IbtDraftLine> resolved;
    QSet<qint64> takenTags;
    for (const IbtDraftLine& line : command.lines) {
        // A tagged line is resolved by its tag, so that the tag's own state is checked again and
        // not merely its product.
        const QString code = line.tag ? line.tag->tagId : line.product.ean;
        const IbtScanResult scan = co_await resolveScan(code, command.destinationBranchId, command.terminal);
        if (scan.product.id != line.product.id) throw IbtProductNotAllowedException();
        // Zero and negative quantities are refused, and fractions need a product that allows them:
        // 2.5 fails when decimalQuantity is false.
        if (line.quantity.signum() <= 0 || (!line.quantity.toInt64() && !scan.product.decimalQuantity))
            throw IbtInvalidQuantityException();
        if (line.tag) {
            // A tag stands for a single item, so its line must have quantity 1 and the tag may
            // appear once per transfer; a second line with the same tag is refused.
            if (!scan.tag || scan.tag->id != line.tag->id || line.quantity != Decimal::fromInt(1) ||
                takenTags.contains(line.tag->id))
                throw IbtRfidTagNotAvailableException();
            takenTags.insert(line.tag->id);
        }
        // Keeps the product and tag as just resolved, so what is sent and stored has the current
        // price and cost instead of the draft's.
        resolved.append(IbtDraftLine{scan.product, line.quantity, scan.tag});
    }

    // Looked up before the post, so an exception from the loader still ends the send with nothing
    // posted. An empty loader means no printer name.
    const std::optional<QString> printerName = slipPrinter_ ? slipPrinter_(command.terminal) : std::nullopt;

    CreateIbtCommand authorised = command;
    authorised.authoriserCode = authoriserCode;
    authorised.lines = resolved;
    const Json answer = co_await post(sendPath, sendBody(authorised, authoriserCode), true);

    const QString ibtNo = text(read(answer, "ibtNo"));
    // The ERP accepted the send but named no transfer, so there is nothing to store or print it
    // under.
    if (ibtNo.isEmpty()) throw IbtOutcomeUnknownException();

    std::optional<IbtRecord> readBack;
    const std::int64_t headerId = integer(read(answer, "ibtHeaderId"));
    if (headerId >= 1) {
        try {
            std::optional<IbtRecord> found = co_await findById(headerId);
            // The read-back is used just when number, both branches and line count match what was
            // sent; otherwise it stays empty and the store works from the command.
            if (found && found->ibtNo == ibtNo && found->branchFromId == command.terminal.branchId &&
                found->branchToId == command.destinationBranchId && found->lines.size() == resolved.size())
                readBack = std::move(found);
        } catch (...) {
            // The transfer is posted: a read-back that fails only means the copy is built locally.
        }
    }

    IbtRecord stored;
    try {
        stored = co_await store_.saveSentIbt(std::move(authorised), ibtNo, std::move(readBack));
    } catch (...) {
        // Any storage failure is replaced by one that carries the number and false for "not a
        // confirmation", so the caller knows the ERP has the transfer and must not send it again.
        throw IbtLocalSaveException(ibtNo, false);
    }
    co_return CreatedIbt{std::move(stored), printerName};
}

// Confirms by number on the ERP first and marks the local copy afterwards, so the terminal does
// not show a receipt the ERP has not accepted.
QCoro::Task<IbtConfirmationResult> HttpOnlineIbtRepository::confirmIbt(QString authoriserCode, LocalEmployee employee,
                                                                       QString ibtNo, LocalShift shift,
                                                                       TerminalRegistration terminal)
{
    requireShift(shift, terminal);
    const QString number = ibtNo.trimmed();
    if (number.isEmpty()) throw IbtCreationException();
    co_await requireOnlineTerminal(terminal);
    const QString code = co_await authorise(std::move(authoriserCode), confirmFunction);

    Json body = Json::object();
    body["ibtNo"] = number.toStdString();
    body["destinationBranchId"] = terminal.branchId;
    body["authoriserCode"] = code.toStdString();
    body["shiftNo"] = shift.shiftNo.toStdString();
    const Json answer = co_await post(confirmPath, std::move(body), true);

    QString answered = text(read(answer, "ibtNo"));
    // An answer without a number counts as agreeing with the request; a different number leaves it
    // unclear what was confirmed.
    if (answered.isEmpty()) answered = number;
    if (answered != number) throw IbtOutcomeUnknownException();

    try {
        co_await store_.saveConfirmedIbt(std::move(employee), number, std::move(shift), std::move(terminal));
    } catch (...) {
        // The confirmation already stands at the ERP; true marks this as a receipt whose local
        // copy failed.
        throw IbtLocalSaveException(number, true);
    }
    co_return IbtConfirmationResult{number};
}

} // namespace valtora
