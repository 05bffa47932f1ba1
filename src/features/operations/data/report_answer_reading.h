#pragma once

// How the report and stock lookup clients read the ERP's answers, by the reader's
// ErpAnswerReading::reports(): keys are matched without case (of two keys that differ only by case
// the later one wins), texts are taken as sent. A value that breaks its rule throws
// UnreadableReportAnswer, and the clients turn that into their `invalidResponse`: one bad row fails
// the whole answer.

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>

namespace valtora::reportanswers {

using json = nlohmann::ordered_json;

class UnreadableReportAnswer : public std::exception {
public:
    const char* what() const noexcept override { return "the ERP's report answer breaks a reading rule"; }
};

// The object itself; throws when the value is not an object.
json answerObject(const json& value);

// The member of an object, its key compared without case, or null when it is missing.
const json* member(const json& object, const char* key);

// Missing or null: the empty text; a string as it is; any other value its JSON text ("12", "true").
// Never trimmed.
QString text(const json* value);

// A JSON number as it is; anything else by its text form parsed as a decimal number, blanks around
// it allowed. Missing, null, unparsable or not finite: unreadable.
double number(const json* value);

// Missing or null: none; otherwise by the number rule.
std::optional<double> optionalNumber(const json* value);

// A whole number of 0 or more (3.0 and "3" read 3; 2.5 and -1 are unreadable).
qint64 count(const json* value);

// A whole number greater than 0.
qint64 positiveWhole(const json* value);

// An ISO-8601 date, optionally with a time after "T" or a blank and a zone ("Z" or an offset); a
// date-time without a zone is local time. Anything else, the empty text included, is unreadable.
QDateTime dateTime(const json* value);

// The elements of an array; unreadable when the value is not an array or an element is not an
// object.
QList<json> answerObjects(const json* value);

} // namespace valtora::reportanswers
