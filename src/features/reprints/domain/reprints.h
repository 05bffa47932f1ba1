#pragma once

// The vocabulary of reprints: what can be reprinted, in which form, how a reprint fails, the
// request the reprints screen sends, the print job a source answers and the row of the recent-slips
// list; the two ports (the source of reprints and their printer) and the rules both sources share
// (the supervisor's POS function, copies and the reprint window).

#include "core/support/clock.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>

namespace valtora {

// paidOutCardRefund: the slip of a card refund a supervisor's release paid out (from the money journal).
enum class ReprintKind { invoice, giftInvoice, shiftClose, payout, ibt, debtorPayment, laybyPayment, paidOutCardRefund };
enum class ReprintFormat { slip, a4 };
enum class ReprintFailure { unavailable, unauthorised, notFound, outsideWindow, invalidPayload, printing };

// Every kind in declared order.
QList<ReprintKind> allReprintKinds();
// "invoice", "giftInvoice", ... as the enumerators are spelt.
QString toText(ReprintKind kind);
QString toText(ReprintFailure failure);

// The one exception of reprints: sources and the printer raise it, the screen shows its text.
class ReprintException : public std::exception {
public:
    explicit ReprintException(ReprintFailure failure) : failure_(failure) {}
    ReprintFailure failure() const noexcept { return failure_; }
    const char* what() const noexcept override;

private:
    ReprintFailure failure_;
};

[[noreturn]] void failReprint(ReprintFailure failure);

// A document's content in the ERP's slip shape: a JSON object, read without regard to key case.
using ReprintPayload = nlohmann::ordered_json;

struct ReprintRequest {
    ReprintKind kind = ReprintKind::invoice;
    QString number; // as typed or chosen; sources trim it
    int copies = 1; // sources clamp to 1..5
    ReprintFormat format = ReprintFormat::slip;
    std::optional<QString> customerNo; // debtorPayment only

    friend bool operator==(const ReprintRequest&, const ReprintRequest&) = default;
};

struct ReprintJob {
    ReprintKind kind = ReprintKind::invoice;
    ReprintPayload payload = ReprintPayload::object();
    int copies = 1;
    ReprintFormat format = ReprintFormat::slip;
    bool isCopy = true;

    friend bool operator==(const ReprintJob&, const ReprintJob&) = default;
};

struct ReprintEntry {
    QString number;
    QDateTime date;
    QString description;
    std::optional<double> amount;

    friend bool operator==(const ReprintEntry&, const ReprintEntry&) = default;
};

// The printed captions of reprinted documents, by label key, in the order they were added.
class ReprintLabels {
public:
    // Adds the key, or replaces its text where it is already held (keeping its place).
    void set(const QString& key, const QString& text);
    // The caption of a key; the key itself when there is none.
    QString text(const QString& key) const { return texts_.value(key, key); }
    bool contains(const QString& key) const { return texts_.contains(key); }
    const QStringList& keys() const noexcept { return keys_; }
    qsizetype size() const noexcept { return keys_.size(); }

    friend bool operator==(const ReprintLabels&, const ReprintLabels&) = default;

private:
    QStringList keys_;
    QHash<QString, QString> texts_;
};

// The source of reprints.
class ReprintsGateway {
public:
    virtual ~ReprintsGateway() = default;
    // The recent slips offered for a kind; `shiftNo` (possibly blank) selects payouts of one shift.
    virtual QCoro::Task<QList<ReprintEntry>> list(ReprintKind kind, QString shiftNo) = 0;
    // Checks the supervisor code for the kind, finds the document and answers the jobs to print.
    virtual QCoro::Task<QList<ReprintJob>> prepare(ReprintRequest request, QString supervisorCode) = 0;
};

// The printer of reprints. Completes when every copy of every job has been sent; fails with
// ReprintException (invalidPayload for an empty list or an unreadable job, printing otherwise).
class ReprintSlipPrinter {
public:
    virtual ~ReprintSlipPrinter() = default;
    virtual QCoro::Task<void> printJobs(QList<ReprintJob> jobs, ReprintLabels labels,
                                        std::optional<QString> printerName) = 0;
};

namespace reprintrules {

// 7 for shift-close, payout and card-refund-paid-out slips, 8 for every other document.
int supervisorFunction(ReprintKind kind);
// The trimmed code; unauthorised when it is blank or holds a comma.
QString checkedSupervisorCode(const QString& code);
int clampedCopies(int copies);
// The kind's window in days (today included): none for transfers and debtor receipts.
std::optional<int> windowDays(ReprintKind kind);
// The number key of the kind's payload header ("invoiceNo", "giftNoteNo", ...).
QString numberKey(ReprintKind kind);

// An ISO-8601 date or date-time (surrounding blanks ignored). A "Z" or an offset stays with the
// time, so it is shown in local time with toLocalTime(); without one the time is local. Its date()
// is the calendar date as written in the text, whatever its offset. None when it cannot be read.
std::optional<QDateTime> readDate(const QString& text);
// The calendar date as written in the text.
std::optional<QDate> writtenDate(const QString& text);
// The local calendar date of the clock's current time.
QDate localToday(const Clock& clock);
bool withinWindow(const QDate& date, const QDate& today, int days);
// invalidPayload when the text holds no date, outsideWindow when its date lies outside the window
// of `days` days ending today.
void checkWindow(const QString& dateText, int days, const Clock& clock);

// Case-insensitive reading of payload maps (the reader's ErpAnswerReading::reprints()): the first
// entry whose key matches, or null.
const nlohmann::ordered_json* field(const nlohmann::ordered_json& map, const char* key);
// The trimmed text form of a value; empty for null or absent.
QString textOf(const nlohmann::ordered_json* value);

} // namespace reprintrules

} // namespace valtora
