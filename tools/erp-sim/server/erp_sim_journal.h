#pragma once

#include "erp_sim_faults.h"
#include "erp_sim_http.h"

#include <QList>
#include <QMutex>

#include <optional>

namespace valtora::erpsim {

// One request as the simulator saw it. The Authorization header is not kept: only whether it was
// there and which issued access token it carried.
struct ErpSimJournalEntry {
    enum class Outcome {
        pending,  // still being handled (a delayed answer)
        answered, // an answer was written
        dropped,  // the connection was closed without an answer
    };

    int sequence = 0; // 1, 2, ... in arrival order
    Method method = Method::Unknown;
    QString path;
    QString query;
    HeaderList headers; // as received, without Authorization
    bool authorizationPresent = false;
    int accessTokenId = 0; // the issued token the bearer carried; 0 when absent or not one the simulator issued
    QByteArray body;
    std::optional<ErpSimFault::Kind> fault;
    int status = 0; // what the simulator decided to answer; 0 when nothing was handled
    Outcome outcome = Outcome::pending;

    QByteArray header(const QByteArray& name) const { return headerValue(headers, name); }
    bool hasHeader(const QByteArray& name) const { return valtora::erpsim::hasHeader(headers, name); }
};

// Every request the simulator received, in order, for tests to assert on ("one refresh and three
// resends"). Safe to use from any thread.
class ErpSimJournal {
public:
    // Stores the entry, gives it the next sequence number and answers that number.
    int record(ErpSimJournalEntry entry);
    void finish(int sequence, ErpSimJournalEntry::Outcome outcome, int status);

    QList<ErpSimJournalEntry> entries() const;
    QList<ErpSimJournalEntry> entries(Method method, const QString& path) const;
    std::optional<ErpSimJournalEntry> entry(int sequence) const;
    int count(Method method, const QString& path) const;
    int size() const;
    void clear();

private:
    mutable QMutex mutex_;
    QList<ErpSimJournalEntry> entries_;
    int lastSequence_ = 0;
};

} // namespace valtora::erpsim
