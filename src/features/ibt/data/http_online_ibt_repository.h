#pragma once

#include "core/api/erp_api_client.h"
#include "core/api/http_types.h"
#include "features/ibt/domain/local_ibt_repository.h"
#include "features/ibt/domain/posted_ibt_store.h"
#include "till/pos_functions.h"

#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace valtora {

// The transfer port the application gives the transfer screen: every operation asks the ERP now,
// through the shared ERP client; nothing is retried and nothing queued. The operational database
// serves only for the destination branches (the branch source) and the copies of posted transfers
// (the store). None of the collaborators is owned, and the repository keeps no other state.
class HttpOnlineIbtRepository final : public LocalIbtRepository {
public:
    using SlipPrinterLoader = std::function<std::optional<QString>(const TerminalRegistration&)>;

    // POS functions a supervisor code is checked for.
    static constexpr int sendFunction = PosFunction::sendTransfer;
    static constexpr int confirmFunction = PosFunction::confirmTransfer;

    HttpOnlineIbtRepository(ErpApiClient client, LocalIbtRepository& branchSource, PostedIbtStore& store,
                            SlipPrinterLoader slipPrinter);

    QCoro::Task<IbtScanResult> resolveScan(QString code, qint64 destinationBranchId,
                                           TerminalRegistration terminal) override;
    // Checks the shift, the lines, the destination and its owner branch, the supervisor code (POS
    // function 12) and every line again at the ERP before anything is posted; then posts once, reads
    // the transfer back and stores it. From the post on, a failure says whether the ERP may hold the
    // transfer (IbtOutcomeUnknownException, IbtLocalSaveException); nothing is ever posted twice.
    QCoro::Task<CreatedIbt> createIbt(CreateIbtCommand command) override;
    // Confirms a receipt with a supervisor code for POS function 2 and records it locally.
    QCoro::Task<IbtConfirmationResult> confirmIbt(QString authoriserCode, LocalEmployee employee, QString ibtNo,
                                                  LocalShift shift, TerminalRegistration terminal) override;
    QCoro::Task<QList<IbtRecord>> loadHistory(TerminalRegistration terminal) override;
    QCoro::Task<std::optional<IbtRecord>> findById(qint64 id) override;
    QCoro::Task<QList<IbtRecord>> loadPendingReceipts(TerminalRegistration terminal) override;
    QCoro::Task<QList<IbtBranch>> loadDestinationBranches(LocalEmployee employee,
                                                          TerminalRegistration terminal) override;
    QCoro::Task<QList<IbtBranch>> loadOwnerBranches(qint64 destinationBranchId) override;

    // ---- Steps shared with sending and confirming ----

    const SlipPrinterLoader& slipPrinterLoader() const noexcept { return slipPrinter_; }

    // Checks the code with the ERP for the POS function and answers the code to carry on: the
    // trimmed part before the first ",". A blank code or a refusal is IbtInvalidAuthoriserException;
    // a server error or no answer means the ERP is unavailable (IbtOnlineRequiredException).
    QCoro::Task<QString> authorise(QString code, int posFunction);
    // Unless the ERP places the device in the terminal's branch: IbtDestinationNotAllowedException.
    QCoro::Task<> requireOnlineTerminal(TerminalRegistration terminal);
    // Unless the shift is open, numbered and the terminal's own: IbtCreationException.
    static void requireShift(const LocalShift& shift, const TerminalRegistration& terminal);
    // The send body: members in the ERP's order, "subBranchId" only with an owner branch, "qty" a
    // JSON integer when whole and a floating-point number otherwise, "rfidTagId" only on tagged lines.
    static nlohmann::ordered_json sendBody(const CreateIbtCommand& command, const QString& authoriserCode);
    // The product as the ERP resolves the code at the branch.
    QCoro::Task<IbtProduct> product(qint64 branchId, QString code);
    // The accepted answer object of a POST (see acceptAnswer).
    QCoro::Task<nlohmann::ordered_json> post(QString path, nlohmann::ordered_json body, bool mutation);
    // The answer of a GET read as an object; each caller tests the fields it needs.
    QCoro::Task<nlohmann::ordered_json> get(QString path, QUrlQuery query = {});

    // Why a request is sent, for the mapping of its failures.
    enum class Purpose { read, mutation, supervisorCheck };

    // Accepted when "status" is not "error", "success" is not false, and either "status" is "ok"
    // or "success" reads as true. Otherwise a mutation without "success" has an unknown outcome,
    // and everything else is a refusal with the answer's "message".
    static nlohmann::ordered_json acceptAnswer(const nlohmann::ordered_json& body, bool mutation);
    // The transfer exception a failed request becomes.
    [[noreturn]] static void throwTransport(const HttpFailure& failure, Purpose purpose);

private:
    QCoro::Task<nlohmann::ordered_json> send(HttpRequest request, Purpose purpose);
    QCoro::Task<QList<IbtRecord>> history(QString filterKey, qint64 filterValue);

    ErpApiClient client_;
    LocalIbtRepository& branchSource_;
    PostedIbtStore& store_;
    SlipPrinterLoader slipPrinter_;
};

} // namespace valtora
