#pragma once

#include "server/certificate_authority.h"
#include "server/erp_sim_faults.h"
#include "server/erp_sim_http.h"
#include "server/erp_sim_journal.h"
#include "server/erp_sim_router.h"
#include "server/erp_sim_state.h"

#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QUrl>

#include <memory>

QT_BEGIN_NAMESPACE
class QTcpSocket;
QT_END_NAMESPACE

namespace valtora::erpsim {

class ErpSimAreas;
class ErpSimStore;
class ErpSimShifts;
class ErpSimSync;
class ErpSimIbt;
class ErpSimSales;
class ErpSimReturns;
class ErpSimReprints;
class ErpSimReports;
class ErpSimRfidRehab;
class ErpSimLaybys;
class ErpSimDebtorPayments;

// A local HTTPS stand-in for the ERP server, on 127.0.0.1 only, with a throw-away CA made when it
// is constructed. It serves in the event loop of the thread it lives in: a test that spins its
// loop (QCoro::waitFor) can run it in-process; ErpSimulatorThread gives it a thread of its own.
//
// Every request is journalled, then takes the next scripted fault queued for its endpoint, if any,
// then goes through the router: device-session endpoints pass the common guard (bearer token and
// tenant headers), anonymous ones (the session refresh) do not.
//
// Endpoints from the start: POST /api/native-apps/refresh (anonymous), and two endpoints of the
// stand-in itself for testing clients, GET /api/ping and POST /api/echo (device session).
// The server (server/) knows nothing of the areas; ErpSimAreas builds the one store and the areas
// (one folder each) on it and adds their endpoints.
class ErpSimulator : public QObject {
    Q_OBJECT

public:
    // Throws std::runtime_error when the certificates cannot be made.
    explicit ErpSimulator(QObject* parent = nullptr);
    ~ErpSimulator() override;

    // Listens on 127.0.0.1 only; port 0 picks a free one. False when the port cannot be had or
    // the simulator already listens.
    bool listen(quint16 port = 0);
    bool isListening() const { return port_ != 0; }
    quint16 port() const { return port_; }
    // "https://127.0.0.1:<port>"
    QUrl baseUrl() const;
    // The CA that signed the server certificate; clients trust it to talk to the simulator.
    QSslCertificate caCertificate() const { return credentials_.caCertificate; }

    // Thread-safe: a test may use these while the simulator serves from another thread.
    ErpSimState& state() { return state_; }
    ErpSimJournal& journal() { return journal_; }
    ErpSimFaultScript& faults() { return faults_; }
    // The one store every area reads and writes: the ERP's tables behind one lock
    // (store/erp_sim_store.h, its invoices in store/erp_sim_invoices.h).
    ErpSimStore& store();
    // The synchronisation side: devices, the tables as pages, the upload ledger (sync/sync_state.h).
    ErpSimSync& sync();
    // The transfer side: the ledger, owner branches and supervisor codes (ibt/ibt_state.h).
    ErpSimIbt& ibt();
    // Credit notes and customer creation, what a sale asks the ERP directly (sales/sales_state.h).
    ErpSimSales& sales();
    // The shift closes the ERP made (shift/shift_state.h).
    ErpSimShifts& shifts();
    // Returnable invoices, supervisors and posted returns (transactions/returns_state.h).
    ErpSimReturns& returns();
    // Reprint payloads, recent lists and debtor receipts (reprints/erp_sim_reprints.h).
    ErpSimReprints& reprints();
    // The report data and the stock of every branch (operations/erp_sim_reports.h).
    ErpSimReports& reports();

    // The rehabilitation of tags the terminal does not know (operations/erp_sim_rfid_rehab.h).
    ErpSimRfidRehab& rfidRehab();
    // The lay-bys after their deposit and their ledger (laybys/laybys_state.h).
    ErpSimLaybys& laybys();
    // Payments on account: the debtors' invoices, history and the payment ledger
    // (payments/erp_sim_debtor_payments.h).
    ErpSimDebtorPayments& debtorPayments();

    // Adds an endpoint. Call it from the simulator's own thread (ErpSimulatorThread::run).
    // Throws std::invalid_argument for a malformed or repeated pattern.
    void route(Method method, const QString& pattern, Access access, Handler handler);

signals:
    // A request was answered or dropped (not emitted while an answer is still delayed).
    void requestFinished(const valtora::erpsim::ErpSimJournalEntry& entry);

private:
    class FrontEnd;

    void dispatch(ErpSimRequest request, QTcpSocket* socket);
    ErpSimResponse handle(ErpSimRequest request) const;
    std::optional<ErpSimResponse> refuseUnauthorised(ErpSimRequest& request) const;
    int recordArrival(const ErpSimRequest& request, const std::optional<ErpSimFault>& fault);
    void answer(int sequence, const QPointer<QTcpSocket>& socket, const ErpSimResponse& response);
    void drop(int sequence, const QPointer<QTcpSocket>& socket, int status);
    void finish(int sequence, ErpSimJournalEntry::Outcome outcome, int status);

    ServerCredentials credentials_;
    ErpSimState state_;
    ErpSimJournal journal_;
    ErpSimFaultScript faults_;
    std::unique_ptr<ErpSimAreas> areas_;
    ErpSimRouter router_;
    FrontEnd* frontEnd_ = nullptr; // child object
    quint16 port_ = 0;
};

} // namespace valtora::erpsim
