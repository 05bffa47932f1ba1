/*
 * Turns a sale draft into one JSON object and back. Encoding builds an ordered object for each
 * domain type, with decimals as strings and absent optional values as null. Decoding wraps each
 * JSON object in a Reader, which checks the type of every member it hands out and carries the path
 * that names a member in a failure. The encode and decode functions form pairs over the same
 * literal keys, so a key changed in one must be changed in the other. decodeDraft settles the
 * version first, then reads the members in turn, and the first mismatch throws
 * LocalSalesDraftFormatException.
 */
#include "features/sales/data/draft/local_sales_draft_codec.h"

#include "core/support/decimal.h"

#include <string_view>

namespace valtora::draft_codec {

namespace {

using Json = nlohmann::ordered_json;

// ---- Encoding ----------------------------------------------------------------------------------

Json text(const QString& value)
{
    // toStdString yields UTF-8, the encoding the JSON library expects in its strings.
    return value.toStdString();
}

// A string and not a JSON number, since a parser may hold a number as a double, which has no exact
// form for a value such as 0.1.
Json decimal(const Decimal& value)
{
    return value.toString();
}

// Writes null for an absent value, so the key is there either way; Reader::present takes null and
// a missing key alike. Json is called with parentheses because nlohmann may read braces around one
// value as an array of one element.
template <typename T, typename F> Json optionalOf(const std::optional<T>& value, F&& encode)
{
    return value ? Json(encode(*value)) : Json(nullptr);
}

// The product is written in full and not just by id, so decodeProduct can rebuild the line without
// looking anything up.
Json encodeProduct(const LocalSaleProduct& p)
{
    Json o = Json::object();
    o["id"] = p.id;
    o["ean"] = text(p.ean);
    o["description"] = text(p.description);
    o["price"] = decimal(p.price);
    o["basePrice"] = decimal(p.basePrice);
    o["lastCost"] = decimal(p.lastCost);
    o["vatId"] = p.vatId;
    o["vatPercentage"] = decimal(p.vatPercentage);
    o["onHand"] = decimal(p.onHand);
    o["weighted"] = p.weighted;
    o["decimalQuantity"] = p.decimalQuantity;
    o["manualPricing"] = p.manualPricing;
    o["inventory"] = p.inventory;
    return o;
}

Json encodeRfidTag(const LocalRfidTag& t)
{
    Json o = Json::object();
    o["id"] = t.id;
    o["tagId"] = text(t.tagId);
    o["productId"] = t.productId;
    o["ean"] = text(t.ean);
    o["boeRef"] = optionalOf(t.boeRef, text);
    // optionalOf needs something to call, and a plain integer has no encode function here, so the
    // lambda stands in for one.
    o["boeLine"] = optionalOf(t.boeLine, [](qint64 v) { return Json(v); });
    return o;
}

// The line's boeRef and boeLine are stored apart from those of its RFID tag; neither pair is
// derived from the other, here or in decodeLine.
Json encodeLine(const LocalSaleLine& l)
{
    Json o = Json::object();
    o["product"] = encodeProduct(l.product);
    o["quantity"] = decimal(l.quantity);
    o["unitPrice"] = decimal(l.unitPrice);
    o["discountPercentage"] = decimal(l.discountPercentage);
    o["rfidTag"] = optionalOf(l.rfidTag, encodeRfidTag);
    o["temporaryBarcode"] = optionalOf(l.temporaryBarcode, text);
    o["authorisationCode"] = optionalOf(l.authorisationCode, text);
    o["boeRef"] = optionalOf(l.boeRef, text);
    o["boeLine"] = optionalOf(l.boeLine, [](qint64 v) { return Json(v); });
    return o;
}

Json encodePayType(const LocalPayType& t)
{
    Json o = Json::object();
    o["id"] = t.id;
    o["code"] = text(t.code);
    o["description"] = text(t.description);
    o["isCash"] = t.isCash;
    return o;
}

// Fields without a value are written as empty strings and not left out, because decodeCardEvidence
// requires every one of these keys.
Json encodeCardEvidence(const CardPaymentEvidence& e)
{
    Json o = Json::object();
    o["transactionId"] = text(e.transactionId);
    o["result"] = text(e.result);
    o["isoResponseCode"] = text(e.isoResponseCode);
    o["responseCode"] = text(e.responseCode);
    o["displayText"] = text(e.displayText);
    o["authorizationCode"] = text(e.authorizationCode);
    o["maskedPan"] = text(e.maskedPan);
    o["rrn"] = text(e.rrn);
    o["uti"] = text(e.uti);
    o["entryMode"] = text(e.entryMode);
    o["terminalId"] = text(e.terminalId);
    o["terminalNo"] = text(e.terminalNo);
    o["receiptNo"] = text(e.receiptNo);
    o["rawResponse"] = text(e.rawResponse);
    return o;
}

Json encodePayment(const LocalSalePayment& p)
{
    Json o = Json::object();
    o["payType"] = encodePayType(p.payType);
    o["amount"] = decimal(p.amount);
    o["reference"] = text(p.reference);
    o["cardEvidence"] = optionalOf(p.cardEvidence, encodeCardEvidence);
    // Stored as the words of toText, which decodePayment compares against. Changing those words
    // makes drafts already stored with the old ones fail to decode.
    o["cardCaptureMode"] = optionalOf(p.cardCaptureMode, [](CardCaptureMode m) { return text(toText(m)); });
    return o;
}

Json encodeCustomer(const LocalCustomer& c)
{
    Json o = Json::object();
    o["id"] = c.id;
    o["customerNo"] = text(c.customerNo);
    o["displayName"] = text(c.displayName);
    o["firstName"] = text(c.firstName);
    o["surname"] = text(c.surname);
    o["company"] = text(c.company);
    o["email"] = text(c.email);
    o["cell"] = text(c.cell);
    o["discountPercentage"] = decimal(c.discountPercentage);
    o["withoutVat"] = c.withoutVat;
    o["type"] = text(c.type);
    o["cashOnly"] = c.cashOnly;
    o["address"] = text(c.address);
    o["city"] = text(c.city);
    o["state"] = text(c.state);
    o["country"] = text(c.country);
    o["postalCode"] = text(c.postalCode);
    o["phone"] = text(c.phone);
    o["vatNo"] = text(c.vatNo);
    o["crn"] = text(c.crn);
    o["balance"] = decimal(c.balance);
    o["creditLimit"] = decimal(c.creditLimit);
    return o;
}

Json encodeSalesperson(const LocalSalesperson& s)
{
    Json o = Json::object();
    o["id"] = s.id;
    o["loginName"] = text(s.loginName);
    o["displayName"] = text(s.displayName);
    o["discountLimit"] = decimal(s.discountLimit);
    return o;
}

Json encodeDutyFree(const ReceiptDutyFreeDetails& d)
{
    Json o = Json::object();
    o["firstName"] = text(d.firstName);
    o["surname"] = text(d.surname);
    o["passportNumber"] = text(d.passportNumber);
    o["passengerClass"] = text(d.passengerClass);
    o["gender"] = text(d.gender);
    o["seat"] = text(d.seat);
    o["destination"] = text(d.destination);
    o["flightNumber"] = text(d.flightNumber);
    o["carrier"] = text(d.carrier);
    return o;
}

Json encodeTaxDetails(const ReceiptTaxDetails& t)
{
    Json o = Json::object();
    o["passportNumber"] = text(t.passportNumber);
    o["address"] = text(t.address);
    return o;
}

// ---- Decoding ----------------------------------------------------------------------------------

[[noreturn]] void fail(std::string_view where, std::string_view what)
{
    // Joins path and reason into one sentence: "lines[2].product" with "is not an object" ends in
    // "not valid: lines[2].product is not an object."
    throw LocalSalesDraftFormatException("The local sales draft is not valid: " + std::string(where) + " " +
                                         std::string(what) + ".");
}

// One object being decoded, named for the failure texts ("lines[2].product").
class Reader {
public:
    Reader(const Json& object, std::string path) : object_(object), path_(std::move(path))
    {
        // A list item such as 5 is refused here under its own path, and not later as an object
        // that lacks its first member.
        if (!object_.is_object()) fail(path_, "is not an object");
    }

    // A missing key answers a shared null, so the other methods need not tell the two cases apart.
    // The null is static because a reference to it is returned.
    const Json& member(const char* key) const
    {
        static const Json null;
        const auto it = object_.find(key);
        return it == object_.end() ? null : *it;
    }

    // At the root the path is empty and the key stands alone, as in "lines"; below it a dot joins
    // them, as in "lines[2].product".
    std::string where(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

    bool present(const char* key) const { return !member(key).is_null(); }

    const Json& required(const char* key, Json::value_t type, const char* typeName) const
    {
        const Json& value = member(key);
        // nlohmann parses 5 as an unsigned number and -5 as a signed one, so comparing the type
        // alone would refuse 5; is_number_integer accepts both. 5.0 is a floating-point number and
        // is refused. A missing member arrives as null and fails here too.
        const bool matches = type == Json::value_t::number_integer ? value.is_number_integer() : value.type() == type;
        if (!matches) fail(where(key), std::string("must be ") + typeName);
        return value;
    }

    QString string(const char* key) const
    {
        return QString::fromStdString(required(key, Json::value_t::string, "a string").get<std::string>());
    }

    // Only null or a missing key counts as absent; a value of another type, such as a number,
    // still fails in string().
    std::optional<QString> optionalString(const char* key) const
    {
        if (!present(key)) return std::nullopt;
        return string(key);
    }

    // For texts a draft may lack: absent becomes empty, but a value that is not a string still
    // fails.
    QString stringOrEmpty(const char* key) const { return optionalString(key).value_or(QString()); }

    qint64 integer(const char* key) const
    {
        const Json& value = required(key, Json::value_t::number_integer, "an integer");
        // An unsigned value can exceed what qint64 holds, and the conversion below would wrap
        // without notice: 9223372036854775808 would come back as a negative number. Signed values
        // need no such test.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) {
            fail(where(key), "is out of range");
        }
        return value.get<std::int64_t>();
    }

    std::optional<qint64> optionalInteger(const char* key) const
    {
        if (!present(key)) return std::nullopt;
        return integer(key);
    }

    bool boolean(const char* key) const { return required(key, Json::value_t::boolean, "a boolean").get<bool>(); }

    // Counterpart of the decimal encoder: "1.5" is read, while the bare number 1.5 is refused even
    // though its value would fit.
    Decimal decimal(const char* key) const
    {
        const auto& value = required(key, Json::value_t::string, "a decimal string").get_ref<const std::string&>();
        const auto parsed = Decimal::parse(value);
        if (!parsed) fail(where(key), "is not a decimal");
        return *parsed;
    }

    // The nested Reader extends the path, so a failure deep inside still names its whole way from
    // the root.
    Reader object(const char* key) const
    {
        return Reader(required(key, Json::value_t::object, "an object"), where(key));
    }

    const Json& array(const char* key) const { return required(key, Json::value_t::array, "an array"); }

private:
    // A reference into the parsed document, which must therefore outlive the Reader and the ones
    // made from it.
    const Json& object_;
    std::string path_;
};

// Every member is required here, and the order of the reads decides which failure is reported when
// several are wrong.
LocalSaleProduct decodeProduct(const Reader& r)
{
    LocalSaleProduct p;
    p.id = r.integer("id");
    p.ean = r.string("ean");
    p.description = r.string("description");
    p.price = r.decimal("price");
    p.basePrice = r.decimal("basePrice");
    p.lastCost = r.decimal("lastCost");
    p.vatId = r.integer("vatId");
    p.vatPercentage = r.decimal("vatPercentage");
    p.onHand = r.decimal("onHand");
    p.weighted = r.boolean("weighted");
    p.decimalQuantity = r.boolean("decimalQuantity");
    p.manualPricing = r.boolean("manualPricing");
    p.inventory = r.boolean("inventory");
    return p;
}

LocalRfidTag decodeRfidTag(const Reader& r)
{
    LocalRfidTag t;
    t.id = r.integer("id");
    t.tagId = r.string("tagId");
    t.productId = r.integer("productId");
    t.ean = r.string("ean");
    t.boeRef = r.optionalString("boeRef");
    t.boeLine = r.optionalInteger("boeLine");
    return t;
}

LocalSaleLine decodeLine(const Reader& r)
{
    LocalSaleLine l;
    l.product = decodeProduct(r.object("product"));
    l.quantity = r.decimal("quantity");
    l.unitPrice = r.decimal("unitPrice");
    l.discountPercentage = r.decimal("discountPercentage");
    // The test has to come first: object() refuses null, and null is what encodeLine writes for a
    // line without a tag.
    if (r.present("rfidTag")) l.rfidTag = decodeRfidTag(r.object("rfidTag"));
    l.temporaryBarcode = r.optionalString("temporaryBarcode");
    l.authorisationCode = r.optionalString("authorisationCode");
    l.boeRef = r.optionalString("boeRef");
    l.boeLine = r.optionalInteger("boeLine");
    return l;
}

LocalPayType decodePayType(const Reader& r)
{
    LocalPayType t;
    t.id = r.integer("id");
    t.code = r.string("code");
    t.description = r.string("description");
    t.isCash = r.boolean("isCash");
    return t;
}

// All keys must be present as strings, though each may be empty.
CardPaymentEvidence decodeCardEvidence(const Reader& r)
{
    CardPaymentEvidence e;
    e.transactionId = r.string("transactionId");
    e.result = r.string("result");
    e.isoResponseCode = r.string("isoResponseCode");
    e.responseCode = r.string("responseCode");
    e.displayText = r.string("displayText");
    e.authorizationCode = r.string("authorizationCode");
    e.maskedPan = r.string("maskedPan");
    e.rrn = r.string("rrn");
    e.uti = r.string("uti");
    e.entryMode = r.string("entryMode");
    e.terminalId = r.string("terminalId");
    e.terminalNo = r.string("terminalNo");
    e.receiptNo = r.string("receiptNo");
    e.rawResponse = r.string("rawResponse");
    return e;
}

LocalSalePayment decodePayment(const Reader& r)
{
    LocalSalePayment p;
    p.payType = decodePayType(r.object("payType"));
    p.amount = r.decimal("amount");
    p.reference = r.string("reference");
    // Evidence and capture mode are read independently, so either may be set without the other.
    if (r.present("cardEvidence")) p.cardEvidence = decodeCardEvidence(r.object("cardEvidence"));
    if (const auto mode = r.optionalString("cardCaptureMode")) {
        if (*mode == toText(CardCaptureMode::terminal)) {
            p.cardCaptureMode = CardCaptureMode::terminal;
        } else if (*mode == toText(CardCaptureMode::manual)) {
            p.cardCaptureMode = CardCaptureMode::manual;
        } else {
            // An unknown mode fails the whole draft and is not dropped, since an unset mode
            // already means that none was stored.
            fail(r.where("cardCaptureMode"), "is not a known capture mode");
        }
    }
    return p;
}

LocalCustomer decodeCustomer(const Reader& r)
{
    LocalCustomer c;
    c.id = r.integer("id");
    c.customerNo = r.string("customerNo");
    c.displayName = r.string("displayName");
    c.firstName = r.string("firstName");
    c.surname = r.string("surname");
    c.company = r.string("company");
    c.email = r.string("email");
    c.cell = r.string("cell");
    c.discountPercentage = r.decimal("discountPercentage");
    c.withoutVat = r.boolean("withoutVat");
    c.type = r.string("type");
    c.cashOnly = r.boolean("cashOnly");
    // From address to crn a missing member reads as empty, while the customer's other members are
    // required.
    c.address = r.stringOrEmpty("address");
    c.city = r.stringOrEmpty("city");
    c.state = r.stringOrEmpty("state");
    c.country = r.stringOrEmpty("country");
    c.postalCode = r.stringOrEmpty("postalCode");
    c.phone = r.stringOrEmpty("phone");
    c.vatNo = r.stringOrEmpty("vatNo");
    c.crn = r.stringOrEmpty("crn");
    c.balance = r.decimal("balance");
    c.creditLimit = r.decimal("creditLimit");
    return c;
}

LocalSalesperson decodeSalesperson(const Reader& r)
{
    LocalSalesperson s;
    s.id = r.integer("id");
    s.loginName = r.string("loginName");
    s.displayName = r.string("displayName");
    s.discountLimit = r.decimal("discountLimit");
    return s;
}

ReceiptDutyFreeDetails decodeDutyFree(const Reader& r)
{
    ReceiptDutyFreeDetails d;
    // The two names may be missing; the passport and flight members below must be there, even if
    // empty.
    d.firstName = r.stringOrEmpty("firstName");
    d.surname = r.stringOrEmpty("surname");
    d.passportNumber = r.string("passportNumber");
    d.passengerClass = r.string("passengerClass");
    d.gender = r.string("gender");
    d.seat = r.string("seat");
    d.destination = r.string("destination");
    d.flightNumber = r.string("flightNumber");
    d.carrier = r.string("carrier");
    return d;
}

// Both texts may be missing, so an empty object decodes to empty details.
ReceiptTaxDetails decodeTaxDetails(const Reader& r)
{
    ReceiptTaxDetails t;
    t.passportNumber = r.stringOrEmpty("passportNumber");
    t.address = r.stringOrEmpty("address");
    return t;
}

// The key must hold an array; an empty one gives an empty list, a missing one fails. Each item
// gets its index in the path, so the third line is "lines[2]", counted from 0.
template <typename T, typename F> QList<T> decodeList(const Reader& r, const char* key, F&& decode)
{
    QList<T> out;
    const Json& items = r.array(key);
    out.reserve(static_cast<qsizetype>(items.size()));
    std::size_t index = 0;
    for (const Json& item : items) {
        out.push_back(decode(Reader(item, r.where(key) + "[" + std::to_string(index++) + "]")));
    }
    return out;
}

} // namespace

Json encodeDraft(const LocalSalesDraft& draft)
{
    Json o = Json::object();
    o["version"] = version;
    o["transactionUuid"] = text(draft.transactionUuid);
    Json lines = Json::array();
    for (const auto& line : draft.lines)
        lines.push_back(encodeLine(line));
    // The finished array is moved in, which spares a copy of all its lines.
    o["lines"] = std::move(lines);
    Json payments = Json::array();
    for (const auto& payment : draft.payments)
        payments.push_back(encodePayment(payment));
    o["payments"] = std::move(payments);
    // These four blocks become null when the draft lacks them, which decodeDraft reads back as
    // unset.
    o["customer"] = optionalOf(draft.customer, encodeCustomer);
    o["salesperson"] = optionalOf(draft.salesperson, encodeSalesperson);
    o["dutyFree"] = optionalOf(draft.dutyFree, encodeDutyFree);
    o["taxDetails"] = optionalOf(draft.taxDetails, encodeTaxDetails);
    return o;
}

std::string encodeDraftText(const LocalSalesDraft& draft)
{
    // -1 gives compact text without line breaks, and false leaves non-ASCII characters as UTF-8.
    // With replace, an invalid byte becomes U+FFFD, where the default handler would throw and the
    // draft could not be written.
    return encodeDraft(draft).dump(-1, ' ', false, Json::error_handler_t::replace);
}

LocalSalesDraft decodeDraft(const Json& document)
{
    const Reader r(document, std::string());
    // The version decides how everything else reads, so nothing else is read before it.
    const Json& versionValue = r.member("version");
    // nlohmann compares numbers by value, so the parsed unsigned 1 equals the signed constant, as
    // does 1.0. The string "1", null and a missing version are refused.
    if (!versionValue.is_number() || versionValue != Json(version)) {
        throw LocalSalesDraftFormatException("Unsupported local sales draft version.");
    }
    LocalSalesDraft draft;
    draft.transactionUuid = r.string("transactionUuid");
    draft.lines = decodeList<LocalSaleLine>(r, "lines", decodeLine);
    draft.payments = decodeList<LocalSalePayment>(r, "payments", decodePayment);
    // Absent blocks stay unset, but a block that is present must be complete: one bad member in it
    // fails the whole draft.
    if (r.present("customer")) draft.customer = decodeCustomer(r.object("customer"));
    if (r.present("salesperson")) draft.salesperson = decodeSalesperson(r.object("salesperson"));
    if (r.present("dutyFree")) draft.dutyFree = decodeDutyFree(r.object("dutyFree"));
    if (r.present("taxDetails")) draft.taxDetails = decodeTaxDetails(r.object("taxDetails"));
    return draft;
}

LocalSalesDraft decodeDraftText(const std::string& text)
{
    // With false, a syntax error gives a discarded value and no parse exception, so callers meet
    // the same LocalSalesDraftFormatException as for other failures. Text after the closing brace
    // is a syntax error too.
    Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded()) throw LocalSalesDraftFormatException("The local sales draft is not JSON.");
    // Reader would refuse this as well, but the root's path is empty and its message would name
    // nothing.
    if (!document.is_object()) throw LocalSalesDraftFormatException("The local sales draft is not a JSON object.");
    return decodeDraft(document);
}

} // namespace valtora::draft_codec
