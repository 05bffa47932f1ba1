#include "features/sales/data/sales_row_values.h"

#include "features/sales/domain/stored_rfid_tag.h"

#include <QStringList>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace valtora::sales_row {

namespace {

std::optional<qint64> parseWholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

QString text(const sqlite::Value& value)
{
    if (value.isNull()) return QString();
    // Stored text is decoded where it lies rather than copied out first; other types through their text.
    if (value.type() == sqlite::Value::Type::text) {
        const std::string& stored = value.text();
        return QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size())).trimmed();
    }
    return QString::fromStdString(value.toText().value_or(std::string())).trimmed();
}

std::optional<QString> optionalText(const sqlite::Value& value)
{
    QString result = text(value);
    if (result.isEmpty()) return std::nullopt;
    return result;
}

qint64 integer(const sqlite::Value& value)
{
    switch (value.type()) {
    case sqlite::Value::Type::integer:
        return value.integer();
    case sqlite::Value::Type::real: {
        const double d = std::trunc(value.real());
        // Outside the range of a 64-bit integer (or NaN) there is no sensible whole number.
        if (!(d >= -9.2e18 && d <= 9.2e18)) return 0;
        return static_cast<qint64>(d);
    }
    case sqlite::Value::Type::null:
        return 0;
    default:
        return parseWholeNumber(text(value)).value_or(0);
    }
}

bool boolean(const sqlite::Value& value)
{
    return integer(value) == 1;
}

QString employeeName(const sqlite::Row& row)
{
    QStringList names;
    for (const QString& name : {text(row["first_name"]), text(row["surname"])}) {
        if (!name.isEmpty()) names.append(name);
    }
    return names.isEmpty() ? text(row["login_name"]) : names.join(u' ');
}

Decimal decimal(const sqlite::Value& value)
{
    switch (value.type()) {
    case sqlite::Value::Type::null:
        return Decimal();
    case sqlite::Value::Type::integer:
        return Decimal::fromInt(value.integer());
    case sqlite::Value::Type::real:
        // Through the shortest text that reads back as the same double; infinities are not money.
        return std::isfinite(value.real()) ? Decimal::fromDouble(value.real()) : Decimal();
    default:
        // Text may carry an exponent ("1e-05") as a real's text would.
        return Decimal::parseLenient(text(value).toStdString()).value_or(Decimal());
    }
}

std::optional<QByteArray> bytes(const sqlite::Value& value)
{
    if (value.type() != sqlite::Value::Type::blob || value.blob().bytes.empty()) return std::nullopt;
    const auto& data = value.blob().bytes;
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

void tagBillOfEntry(const sqlite::Row& row, bool vatBranch, std::optional<QString>& boeRef,
                    std::optional<qint64>& boeLine)
{
    tagBillOfEntry(row["boe_ref"], row["boe_line"], vatBranch, boeRef, boeLine);
}

void tagBillOfEntry(const sqlite::Value& storedRef, const sqlite::Value& storedLine, bool vatBranch,
                    std::optional<QString>& boeRef, std::optional<qint64>& boeLine)
{
    // The rule is the domain's, so that posting keeps a tag's bill of entry exactly as the scan did.
    const StoredRfidTag stored{.boeRef = text(storedRef), .boeLine = text(storedLine)};
    LocalRfidTag judged = stored.saleable(vatBranch);
    boeRef = std::move(judged.boeRef);
    boeLine = judged.boeLine;
}

sqlite::Value number(const Decimal& value)
{
    // A whole number has no point in its plain text: it is bound as an integer when it fits.
    if (const auto whole = value.toInt64()) return sqlite::Value(static_cast<long long>(*whole));
    if (!value.isTerminating()) throw std::logic_error("A decimal without an end cannot be stored exactly.");
    // A fraction, or a whole number beyond 64 bits: only a real can hold it.
    return sqlite::Value(value.toDouble());
}

SteppedRead::SteppedRead(sqlite::Statement& statement, const sqlite::Params& params) : statement_(statement)
{
    statement_.reset();
    statement_.clearBindings();
    statement_.bindAll(params);
}

} // namespace valtora::sales_row
