#pragma once

// One reader for the ERP's JSON answers. The ERP spells its keys loosely (invoiceNo, InvoiceNo,
// invoice_no), sends numbers now as numbers and now as text, and says yes in more than one way;
// each client reads its answers by rules of its own, and those rules are named here once: how keys
// are compared, which entry wins when several keys match, which values are true, whether numeric
// text counts as a number, and whether text is trimmed. A client picks its rules by name
// (ErpAnswerReading::returns()) and reads through an ErpAnswer.
//
// The JSON parser has already decided one duplicate: a key written twice with the same spelling
// keeps its first place and its last value. The duplicate rule below decides between keys spelt
// differently that match the same wanted key ("invoiceNo" and "INVOICENO").

#include "core/support/decimal.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string_view>

namespace valtora {

// How a wanted key is compared with the keys of an object.
enum class ErpKeyMatch {
    exact,                     // spelt exactly as wanted
    withoutCase,               // equal when letter case is ignored
    withoutCaseAndUnderscores, // equal once every "_" is removed and letter case is ignored
};

// Which entry is read when several keys of one object match the wanted key.
enum class ErpDuplicateKeys {
    firstWins,      // the first matching key in the object's order
    lastWins,       // the last matching key in the object's order
    exactThenFirst, // the key spelt exactly as wanted, else the first matching key
};

// Which values read as true; every other value, missing included, is false.
enum class ErpBooleans {
    jsonTrueOnly,      // the JSON true
    trueOneOrTrueText, // the JSON true, a number equal to 1, or the text "true" (lower case only)
    trueOrWholeOne,    // the JSON true, a number whose whole part is 1, or a text that reads as the integer 1
};

// Which values read as numbers.
enum class ErpNumbers {
    jsonOnly,          // JSON numbers only
    jsonOrNumericText, // JSON numbers, and texts that read as a number once the blanks around them go
};

// How a text value is handed back.
enum class ErpTexts {
    trimmed,   // without the white space around it
    asWritten, // exactly as sent
};

// The rules one client reads its answers by. Each client takes its set by name.
struct ErpAnswerReading {
    ErpKeyMatch keys = ErpKeyMatch::exact;
    ErpDuplicateKeys duplicates = ErpDuplicateKeys::firstWins;
    ErpBooleans booleans = ErpBooleans::jsonTrueOnly;
    ErpNumbers numbers = ErpNumbers::jsonOrNumericText;
    ErpTexts texts = ErpTexts::trimmed;

    // Stock transfers: keys without "_" and case (the first match wins), true, 1 or "true".
    static ErpAnswerReading transfers();
    // The sales reports, the customer sales report and the stock lookup: keys without case (of keys
    // that differ only by case the later wins), success only as the JSON true, texts as sent.
    static ErpAnswerReading reports();
    // RFID tag rehabilitation: keys without case (the first wins), JSON numbers only, texts as sent.
    static ErpAnswerReading rfidRehabilitation();
    // Returns: each key exactly, else without case; true, or a value whose integer reading is 1.
    static ErpAnswerReading returns();
    // The debtor payment receipt: the exact field names; settlement discount only as the JSON true.
    static ErpAnswerReading debtorPaymentReceipt();
    // The online reprint source and its payloads: keys without case (the first wins).
    static ErpAnswerReading reprints();
    // The credit-note balance: exact keys; `success` and `used` only as the JSON true.
    static ErpAnswerReading creditNote();
    // Customer creation: keys without case (the first wins); `success` only as the JSON true and
    // `id` only as a JSON number.
    static ErpAnswerReading customerCreation();
    // The shift close and its slip: keys without case (the first wins); `success` only as the JSON true.
    static ErpAnswerReading shiftClose();
    // The synchronisation queue, acknowledgements and journal: exact keys, texts as sent.
    static ErpAnswerReading synchronisation();
    // The ERP's error bodies: exact keys, texts as sent.
    static ErpAnswerReading errorBodies();
    // The device session's refresh answer: each key exactly, else without case; texts as sent.
    static ErpAnswerReading deviceSession();
    // Lay-bys: keys without case (the first wins), flags only as the JSON true, numeric text read.
    static ErpAnswerReading laybys();

    friend bool operator==(const ErpAnswerReading&, const ErpAnswerReading&) = default;
};

// A value of an answer (or the absence of one) read by one set of rules. It points into the
// document it was made from, which must outlive it.
class ErpAnswer {
public:
    using Json = nlohmann::ordered_json;

    ErpAnswer(const Json& value, ErpAnswerReading reading) : value_(&value), reading_(reading) {}
    // Nothing: a key that is not there.
    explicit ErpAnswer(ErpAnswerReading reading) : reading_(reading) {}

    // The entry of an object by the key and duplicate rules; null when the value is no object or
    // no key matches.
    static const Json* find(const Json& object, std::string_view key, const ErpAnswerReading& reading);

    const Json* get() const { return value_; }
    const ErpAnswerReading& reading() const { return reading_; }
    bool isMissing() const { return value_ == nullptr; }
    // Missing or the JSON null.
    bool isNull() const { return value_ == nullptr || value_->is_null(); }
    bool isObject() const { return value_ != nullptr && value_->is_object(); }

    // The entry for the key; missing when this is no object or no key matches.
    ErpAnswer operator[](std::string_view key) const;
    // The entry of the first alternative key that has one.
    ErpAnswer firstOf(std::initializer_list<std::string_view> keys) const;

    // Missing or null gives the empty text; a text by the text rule; any other value its JSON
    // text ("12", "true").
    QString text() const;
    // True by the boolean rule.
    bool boolean() const;
    // A JSON number exactly (a fraction through the shortest text that reads back as the same
    // double, so 0.1 is one tenth); a numeric text when the number rule takes it (exponent
    // allowed); otherwise none.
    std::optional<Decimal> decimal() const;
    // A JSON number as a double; a numeric text when the number rule takes it; not finite or
    // anything else gives none.
    std::optional<double> real() const;

private:
    const Json* value_ = nullptr;
    ErpAnswerReading reading_;
};

// Which words of an answer tell why the ERP said no.
enum class ErpSaid {
    firstOfMessageDetailTitle, // the first of "message", "detail", "title" that is there and not null
    messageOrDetail,           // "message", else "detail" when "message" is missing or null
    messageOnly,               // "message"
    // "message", "detail" and "title", each kept when not blank and not kept already, then one line
    // "key: value" per entry of an "errors" object (a list joined by "; "), joined by line breaks
    everything,
};

// The words of an answer body, by the reading's keys: of an object as `said` names them; a text
// body is its own words (an HTML page says nothing, and a text that holds a JSON object is read
// as that object); any other body its JSON text. Blanks around a text body are dropped except in
// the `everything` form, which keeps the text as sent.
QString erpSaid(const nlohmann::ordered_json& body, const ErpAnswerReading& reading, ErpSaid said);

} // namespace valtora
