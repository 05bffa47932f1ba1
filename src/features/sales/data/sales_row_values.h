#pragma once

// How the sales repository reads a stored value and binds a decimal. The operational database is
// filled by the ERP through synchronisation, so a column may hold another type than its declared
// one (a number as text, a flag as 1.0); every read goes through one of these conversions and none
// of them throws.

#include "core/database/sqlite.h"
#include "core/support/decimal.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora::sales_row {

// Null gives ""; anything else as text, trimmed.
QString text(const sqlite::Value& value);

// text(), absent when that is empty.
std::optional<QString> optionalText(const sqlite::Value& value);

// An integer as it is, another number truncated towards zero, text parsed as a whole number;
// null, unparsable text and anything else give 0.
qint64 integer(const sqlite::Value& value);

// integer() equals 1.
bool boolean(const sqlite::Value& value);

// Null gives 0; anything else as text, parsed as an exact decimal; unparsable gives 0.
Decimal decimal(const sqlite::Value& value);

// A non-empty blob; anything else is absent.
std::optional<QByteArray> bytes(const sqlite::Value& value);

// An employee row's `first_name` and `surname` (each read by text(), the empty ones left out)
// joined by a blank; the `login_name` when both are empty.
QString employeeName(const sqlite::Row& row);

// A tag row's bill of entry from its `boe_ref` and `boe_line` columns: only duty-free branches keep
// one, and the line counts only with a reference (and only when it reads as a whole number).
void tagBillOfEntry(const sqlite::Row& row, bool vatBranch, std::optional<QString>& boeRef,
                    std::optional<qint64>& boeLine);
// The same from the two values themselves.
void tagBillOfEntry(const sqlite::Value& storedRef, const sqlite::Value& storedLine, bool vatBranch,
                    std::optional<QString>& boeRef, std::optional<qint64>& boeLine);

// A decimal as SQL binds it: a real when its plain text has a point, otherwise an integer, so money
// columns hold numbers rather than text. The value must terminate (round it first).
sqlite::Value number(const Decimal& value);

// A kept statement stepped by hand, for the reads a scan makes on every code: the columns wanted
// are read by position straight off the statement, without first copying every value of every
// row into a Row and then finding each column by name. The statement starts with fresh bindings
// and is reset when the read ends, however it ends, so no read is left open on the connection.
class SteppedRead {
public:
    SteppedRead(sqlite::Statement& statement, const sqlite::Params& params);
    ~SteppedRead() { statement_.reset(); }
    SteppedRead(const SteppedRead&) = delete;
    SteppedRead& operator=(const SteppedRead&) = delete;

    // Advances to the next row; false once there is none.
    bool step() { return statement_.step(); }
    // A column of the current row, by its position in the select list.
    sqlite::Value operator[](int column) const { return statement_.column(column); }
    const sqlite::Statement& statement() const { return statement_; }

private:
    sqlite::Statement& statement_;
};

} // namespace valtora::sales_row
