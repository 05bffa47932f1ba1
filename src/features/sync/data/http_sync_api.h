#pragma once

// The terminal's client of the ERP synchronisation API under /api/v1. Every request goes through
// the shared authenticated ERP client (tenant headers, bearer token, session refresh, normalised
// errors); this class builds each endpoint's query or body from the synchronisation identity,
// checks the answers strictly and turns transport failures into SyncApiException. It keeps no
// state of its own: a request in flight holds the shared client, not this object, so the object
// may go away while a request is still running.
//
// Failures: SyncApiException for error answers, missing answers and the fixed answer checks;
// SyncFormatError for answers whose values have the wrong type; SyncArgumentError for arguments
// refused before anything is sent.

#include "core/api/erp_api_client.h"
#include "core/api/http_types.h"
#include "features/sync/data/sync_runtime_config.h"
#include "features/sync/domain/sync_acknowledgement.h"
#include "features/sync/domain/sync_api_exception.h"
#include "features/sync/domain/sync_change_page.h"
#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_gateway.h"
#include "features/sync/domain/sync_queue_item.h"
#include "features/sync/domain/sync_readiness.h"
#include "features/sync/domain/sync_upload_transport.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace valtora {

// Receives the one line written per upload.
using SyncUploadLogSink = std::function<void(const QString& line)>;

// The sink the application uses: the line goes to the valtora_pos.sync.upload category.
SyncUploadLogSink syncUploadLogWriter();

class HttpSyncApi final : public SyncGateway, public SyncUploadTransport {
public:
    // Every page request asks for this many rows.
    static constexpr int pageLimit = 100;
    // Customer search answers hold at most this many rows.
    static constexpr int customerLimit = 50;
    // Invoice history asks for at most this many invoice numbers at once.
    static constexpr int invoiceNumberLimit = 50;

    static inline const QString branchHistoryPath = QStringLiteral("/api/v1/sync/branch-history");
    static inline const QString invoiceHistoryPath = QStringLiteral("/api/v1/sync/invoice-history");

    // Only config.recoveryMode is read.
    HttpSyncApi(SyncRuntimeConfig config, ErpApiClient client, SyncUploadLogSink uploadLog = syncUploadLogWriter());

    // POST /api/v1/devices/register. The answer must be a JSON object; its content is ignored.
    QCoro::Task<> registerDevice(SyncDeviceIdentity identity) const override;

    // GET /api/v1/sync/readiness.
    QCoro::Task<SyncReadiness> readiness() const override;

    // POST /api/v1/sync/upload with the items in batch order; the acknowledgements in answer
    // order (none when the answer has no "acknowledgements"). Writes one upload log line,
    // whatever the outcome. The engine checks that they match the batch. `written` is called
    // once the request is on its way (see HttpRequest::written). The request body is made before
    // the call returns.
    QCoro::Task<std::vector<SyncAcknowledgement>> upload(const SyncDeviceIdentity& identity,
                                                         const std::vector<SyncQueueItem>& items,
                                                         std::function<void()> written = {}) const override;
    // The two halves of upload: the request body of a batch (JSON text), made ahead of time, and
    // its POST.
    QByteArray uploadRequestBody(const SyncDeviceIdentity& identity, const std::vector<SyncQueueItem>& items) const;
    // The same body from the items already written out (SyncQueueItem::toUploadText), in batch order.
    QByteArray uploadRequestBody(const SyncDeviceIdentity& identity,
                                 const std::vector<std::string>& itemTexts) const override;
    QCoro::Task<std::vector<SyncAcknowledgement>> uploadPrepared(QByteArray body,
                                                                 std::function<void()> written = {}) const override;

    // GET /api/v1/sync/summary: table name to the ERP's current cursor.
    QCoro::Task<std::map<std::string, std::string>> changeSummary(SyncDeviceIdentity identity) const override;

    // GET /api/v1/sync/changes: one page of a table's changes after the cursor. Without
    // "nextCursor" the page keeps the cursor that was sent; without "hasMore" it is the last.
    QCoro::Task<SyncChangePage> changes(SyncDeviceIdentity identity, std::string table,
                                        std::string cursor) const override;

    // GET the given history path (branchHistoryPath for payouts and transfers): one page of
    // history rows. When invoice numbers are given they are sent as repeated "invoiceNumbers"
    // keys and the answer must echo exactly that set.
    QCoro::Task<SyncChangePage> historyPage(SyncDeviceIdentity identity, QString path, std::string table,
                                            std::string after, std::vector<std::string> invoiceNumbers = {}) const override;

    // historyPage on invoiceHistoryPath; refuses (SyncArgumentError "Select between one and fifty
    // invoice numbers.") fewer than one or more than fifty numbers, or a blank one.
    QCoro::Task<SyncChangePage> invoiceHistory(SyncDeviceIdentity identity, std::string table, std::string after,
                                               std::vector<std::string> invoiceNumbers) const override;

    // GET /api/v1/sync/customers by id or by search text (exactly one of them; the text is sent
    // trimmed, 1 to 250 characters); refuses anything else with SyncArgumentError "A customer
    // identity or search query is required.". The answer must echo the scope.
    QCoro::Task<std::vector<ServerChange>> customers(SyncDeviceIdentity identity,
                                                     std::optional<std::int64_t> customerId,
                                                     std::optional<std::string> query) const override;

    // GET /api/v1/sync/terminal-bootstrap: the catalogue a terminal registers from.
    QCoro::Task<std::vector<ServerChange>> terminalBootstrap(std::string deviceId) const override;

    // A failure of the shared client as a SyncApiException: the failed answer's status, and its
    // body's message, detail or title; without an answer, the normalised failure's own message.
    static SyncApiException apiException(const HttpFailure& failure);

    // "POST /api/v1/sync/upload outcome=<outcome> statusCode=<status or null> durationMs=<ms>"
    static QString uploadLogLine(const QString& outcome, std::optional<int> statusCode,
                                 std::chrono::milliseconds duration);
    // The outcome word of a transport failure: its kind in lower camel case ("receiveTimeout").
    static QString failureKindName(HttpFailureKind kind);

private:
    SyncRuntimeConfig config_;
    ErpApiClient client_;
    SyncUploadLogSink uploadLog_;
};

} // namespace valtora
