#pragma once

#include "features/sales/domain/local_sales_draft.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

namespace valtora {

// A stored draft that cannot be read: not JSON, not an object, an unsupported version, or a
// member missing, null where it is required, of another type, or of an unknown value. The text
// names what was wrong (never a value), so it may be logged.
class LocalSalesDraftFormatException final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the sale in progress is kept between restarts: one draft per terminal and shift. The store
// only writes, reads and deletes what it is given; when to do which is the sale controller's.
class LocalSalesDraftStore {
public:
    virtual ~LocalSalesDraftStore() = default;

    // Stores the draft under the key of the shift and terminal, replacing any draft stored there.
    virtual QCoro::Task<> save(LocalSalesDraft draft, QString shiftNo, qint64 terminalId, QDateTime now) = 0;

    // The stored draft, or none. A stored text that cannot be decoded fails with
    // LocalSalesDraftFormatException and stays stored.
    virtual QCoro::Task<std::optional<LocalSalesDraft>> load(QString shiftNo, qint64 terminalId) = 0;

    // Removes the stored draft; a missing draft is no failure.
    virtual QCoro::Task<> remove(QString shiftNo, qint64 terminalId) = 0;

    // Moves a stored draft that cannot be decoded out of the way, under a key of its own that no
    // load ever reads, so that selling can go on while the text stays for inspection. Answers that
    // key, or none when nothing was stored.
    virtual QCoro::Task<std::optional<QString>> setAside(QString shiftNo, qint64 terminalId, QDateTime now) = 0;

    // Whether the store was made anew at start because the one kept could not be opened, so that
    // a sale in progress before was lost; true once, for the first sale session to tell the
    // cashier.
    virtual bool takeLostOnOpen() { return false; }

protected:
    LocalSalesDraftStore() = default;
    LocalSalesDraftStore(const LocalSalesDraftStore&) = default;
    LocalSalesDraftStore& operator=(const LocalSalesDraftStore&) = default;
};

} // namespace valtora
