#pragma once

// The sale screen's card money in the money journal: the sale is one `sale` command keyed by its
// transaction UUID, and each terminal purchase and each refund of one is written to the journal
// before it is sent and settled there. So the ids the terminal approved for the sale are known after
// a restart within the shift and never sent for a new purchase; a lost answer is settled by asking
// the terminal about the same id; and money the terminal took for the sale is never dropped
// unnoticed when the sale ends.

#include "core/support/decimal.h"
#include "money/application/card_operation_runner.h"
#include "money/domain/card_operation.h"
#include "money/domain/card_payment_evidence.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

namespace valtora {

class CardPaymentTerminal;
class MoneyJournal;

// A card operation of the sale as it came out.
struct SaleCardOutcome {
    CardOperation operation;
    // The terminal's evidence; for money the journal already held as approved, what it kept.
    CardPaymentEvidence evidence;

    bool approved() const { return operation.state == CardOperationState::approved; }
};

class SaleCardJournal {
public:
    // The journal and the terminal are borrowed and must outlive this; the sale's commands are
    // written for the terminal's row and the shift.
    SaleCardJournal(MoneyJournal& journal, const CardPaymentTerminal& terminal, qint64 terminalId, QString shiftNo);

    // A card purchase of `amount` for the sale. `tenderIds` are the terminal ids of the approved
    // card tenders the sale holds; `approvedIds` every id approved for it in this session. Money an
    // earlier purchase of the sale took that no tender carries (its answer was lost, or the till
    // stopped before the tender was kept) comes back first, settled on its own id, to be taken up
    // as the tender with its own amount; an earlier purchase the terminal still cannot account for
    // sends nothing and comes back held. Otherwise the purchase goes under the sale's
    // next id that the terminal never approved and the journal does not hold unsettled (a declined
    // id is sent again). A journal failure before the send passes on with nothing sent.
    QCoro::Task<SaleCardOutcome> purchase(QString saleUuid, Decimal amount, QString host, int heldTenders,
                                          QSet<QString> tenderIds, QSet<QString> approvedIds);

    // Gives back the tender approved under `purchaseId`, under the refund id that names it: a refund
    // the journal already holds as approved is answered as it is, one whose answer was lost is asked
    // about, and a declined one is sent again under its id.
    QCoro::Task<SaleCardOutcome> refund(QString saleUuid, QString purchaseId, Decimal amount, QString host);

    // The first card money of the sale that its tenders do not account for: an operation the
    // terminal has not settled (its answer and the status query lost), an approved purchase that
    // `tenderIds` does not carry and no approved refund gave back, or an approved refund of a
    // purchase a tender still carries. None when all is accounted for. A journal failure passes on.
    QCoro::Task<std::optional<CardOperation>> unaccounted(QString saleUuid, QSet<QString> tenderIds);

    // A supervisor's word on an operation the terminal has not settled, given after checking the
    // terminal's own journal: whether the terminal carried it out. The terminal is asked once more
    // first, and an answer it gives stands instead. Answers the operation as the journal now holds
    // it; a journal or terminal failure passes on.
    QCoro::Task<CardOperation> settleBySupervisor(CardOperation operation, bool approved, std::optional<QString> host);

    // The sale ended (posted, or left for a new one): its command is done, unless the journal holds
    // money of it that nothing accounts for (an operation not settled, or an approved purchase that
    // `carriedIds` does not carry and no approved refund gave back). Such a command stays open, and
    // is logged, so that the money is looked for rather than forgotten. Never throws.
    QCoro::Task<> finish(QString saleUuid, QSet<QString> carriedIds);

    // Ends the sales the till stopped in the middle of ending: a sale recorded, or left for a new
    // one, whose command was not yet marked done. Each open sale command of the terminal other than
    // `currentUuid` is finished as its screen would have finished it: a sale `isRecorded` answers
    // true for carried every approved purchase (a sale is recorded only once all its card money is
    // on its tenders or given back), a sale not recorded carried none. Money nothing accounts for
    // keeps its command open, as finish() does. Answers the first sale left open that was never
    // recorded: the card money it holds is still the customer's. Never throws.
    QCoro::Task<std::optional<QString>> finishLeftSales(QString currentUuid,
                                                        std::function<QCoro::Task<bool>(QString)> isRecorded);

    // How long a purchase or refund may wait on a silent terminal, and the way to stop waiting (see
    // CardOperationRunner).
    std::chrono::milliseconds longestWait() const { return runner_.longestWait(); }
    void stopWaiting() { runner_.stopWaiting(); }

    // finish() on its own, for the sale's serial queue: it needs only the journal, which outlives
    // the sale's controller, so it may still run while the controller goes.
    static QCoro::Task<> finishSale(MoneyJournal* journal, qint64 terminalId, QString saleUuid,
                                    QSet<QString> carriedIds);

private:
    // Writes the sale's command if it is not in the journal yet.
    QCoro::Task<> open(const QString& saleUuid);

    MoneyJournal& journal_;
    qint64 terminalId_;
    QString shiftNo_;
    CardOperationRunner runner_;
};

} // namespace valtora
