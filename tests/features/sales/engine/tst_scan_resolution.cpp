/*
 * Tests how a scanned text becomes a sale or a refusal, with no database behind it. Each table row
 * gives a text, a branch and a Catalogue of canned answers; scan() classifies the text, hands over
 * the candidates, then answers each read ScanResolution::next() asks for until it refuses or
 * sells. The reads are recorded in order, so a row fixes which lookups happen as well as the
 * decision. Results are compared as text built by the describe() overloads, so a change in their
 * wording breaks the expected strings. Two plain tests at the end cover what that text leaves out:
 * the other product fields and the exception types.
 */
#include "features/sales/domain/local_sales_exception.h"
#include "features/sales/domain/scan_resolution.h"

#include <QtTest>

using namespace valtora;

namespace {

// 24-character tag codes.
const QString tagA = QStringLiteral("E28011700000020A1B2C3D01");

// These four cover each combination of the two settings. Only vatBranch reaches classify(); next()
// and result() get the whole branch.
const ScanBranch vat{.vatBranch = true, .useRfid = false};
const ScanBranch vatRfid{.vatBranch = true, .useRfid = true};
const ScanBranch dutyFree{.vatBranch = false, .useRfid = false};
const ScanBranch dutyFreeRfid{.vatBranch = false, .useRfid = true};

// The values are single bits so that they can be joined with |, which yields an int; that is why
// product() takes its flags as int.
enum Flag { none = 0, obsolete = 1, weighted = 2 };

// The EAN is derived from the id, so product(1) carries 100 even in rows that scan 600. That does
// no harm, because scan() hands the products over without matching them to the scanned code. The
// default brand 0 means no brand, so such a product causes no brand read.
StoredSaleProduct product(qint64 id, qint64 brandId = 0, int flags = none)
{
    StoredSaleProduct stored;
    stored.product.id = id;
    stored.product.ean = QString::number(id * 100);
    stored.product.weighted = (flags & weighted) != 0;
    stored.brandId = brandId;
    stored.obsolete = (flags & obsolete) != 0;
    return stored;
}

// Every tag made here has the same code, tagA, so the expected strings tell tags apart by id. The
// bill-of-entry line is stored as text, which lets a row hold a line that is not a number, such as
// "12a".
StoredRfidTag tag(qint64 id, qint64 productId, const QString& boeRef = {}, const QString& boeLine = {})
{
    StoredRfidTag stored;
    stored.id = id;
    stored.tagId = tagA;
    stored.productId = productId;
    stored.ean = QString::number(productId * 100);
    stored.boeRef = boeRef;
    stored.boeLine = boeLine;
    return stored;
}

// Takes the tag by value and returns the edited copy, so a table row can set a single field of a
// fresh tag() inside one expression.
template <typename Change> StoredRfidTag changed(StoredRfidTag stored, Change change)
{
    change(stored);
    return stored;
}

// What the catalogue holds for a case: the candidates the code's first read finds, and the answers
// to the reads the decisions may ask for.
struct Catalogue {
    // At most one of these two lists reaches the decision: scan() picks by the kind of code, and
    // the other is left unread.
    std::vector<StoredSaleProduct> products; // found by the barcode read
    std::vector<ScannedTagRow> tagRows;      // found by the tag read
    // Handed over only when next() asks for the brand. A row can therefore set it to false and
    // still expect a sale, which proves that the question was never asked.
    bool brandAllocated = true;
    // Handed over only when next() asks for free tags; the reads column shows whether it did.
    QList<StoredRfidTag> freeTags;
};

// The tag rows stay empty, so a text that is classified as a tag would find nothing here.
Catalogue barcodeFinds(std::vector<StoredSaleProduct> products, bool brandAllocated = true,
                       QList<StoredRfidTag> freeTags = {})
{
    return Catalogue{.products = std::move(products),
                     .tagRows = {},
                     .brandAllocated = brandAllocated,
                     .freeTags = std::move(freeTags)};
}

// There are no free tags to give, as a scanned tag is expected to ask for none.
Catalogue tagFinds(std::vector<ScannedTagRow> rows, bool brandAllocated = true)
{
    return Catalogue{.products = {}, .tagRows = std::move(rows), .brandAllocated = brandAllocated, .freeTags = {}};
}

// Passing std::nullopt as the product stands for a tag whose product can no longer be found.
ScannedTagRow row(StoredRfidTag stored, std::optional<StoredSaleProduct> product)
{
    return ScannedTagRow{.tag = std::move(stored), .product = std::move(product)};
}

// Writes a missing part as a dash, so half a bill of entry stays visible: reference R1 without a
// line gives "R1/-", and neither part gives "-/-".
QString billOfEntry(const std::optional<QString>& ref, const std::optional<qint64>& line)
{
    return ref.value_or(QStringLiteral("-")) + u'/' + (line ? QString::number(*line) : QStringLiteral("-"));
}

QString describe(const LocalRfidTag& t)
{
    return QStringLiteral("%1 of %2 (%3) boe %4")
        .arg(t.id)
        .arg(t.productId)
        .arg(t.tagId, billOfEntry(t.boeRef, t.boeLine));
}

// A result in a few words, each part only when present.
QString describe(const LocalScanResult& result)
{
    // The product id is the only part of the product shown, which is why
    // theSaleGetsTheStoredProduct() compares the rest.
    QStringList parts{QStringLiteral("sell %1").arg(result.product.id)};
    if (result.quantity)
        parts << QStringLiteral("quantity %1").arg(QString::fromStdString(result.quantity->toString()));
    if (result.temporaryBarcode) parts << QStringLiteral("label %1").arg(*result.temporaryBarcode);
    // One half is enough to show the part, so a sale that kept a reference but lost its line
    // appears as "boe R1/-" instead of looking like a sale without a bill of entry.
    if (result.boeRef || result.boeLine)
        parts << QStringLiteral("boe %1").arg(billOfEntry(result.boeRef, result.boeLine));
    if (result.rfidTag) parts << QStringLiteral("tag %1").arg(describe(*result.rfidTag));
    // Tags are listed in the order of the result, so the expected strings fix that order too.
    for (const LocalRfidTag& offered : result.availableTags)
        parts << QStringLiteral("offers %1").arg(describe(offered));
    return parts.join(QStringLiteral(", "));
}

// Shows the classification before any lookup, in the same style as a result, so that the expected
// strings of both tables read alike.
QString describe(const ScannedCode& code)
{
    QString kind;
    // There is no default branch, so a compiler that checks enum switches can point here when a
    // kind is added. Until it is handled, such a kind would print with no name.
    switch (code.kind) {
    case ScannedCode::Kind::barcode:
        kind = QStringLiteral("barcode");
        break;
    case ScannedCode::Kind::weighedLabel:
        kind = QStringLiteral("weighed label");
        break;
    case ScannedCode::Kind::billOfEntry:
        kind = QStringLiteral("bill of entry");
        break;
    case ScannedCode::Kind::rfidTag:
        kind = QStringLiteral("tag");
        break;
    }
    // The lookup is what the candidates are searched by, not always the scanned text: "W700-2"
    // looks up 700, while the label part keeps "W700-2" whole.
    QStringList parts{kind + u' ' + code.lookup};
    if (code.quantity) parts << QStringLiteral("quantity %1").arg(QString::fromStdString(code.quantity->toString()));
    if (code.temporaryBarcode) parts << QStringLiteral("label %1").arg(*code.temporaryBarcode);
    if (code.boeRef || code.boeLine) parts << QStringLiteral("boe %1").arg(billOfEntry(code.boeRef, code.boeLine));
    return parts.join(QStringLiteral(", "));
}

struct Outcome {
    // A lookup too many fails a row just as a missing one does, because the whole list is
    // compared.
    QStringList reads; // each read the scan made, in order
    QString decision;  // describe() of the result, or "refused: " and the exception's text
};

// A scan as the repository runs it: classify, read the candidates, then make each read next()
// asks for until it refuses or sells.
Outcome scan(const QString& text, const ScanBranch& branch, const Catalogue& catalogue)
{
    Outcome outcome;
    // Not const, because the sell branch moves it into the result.
    ScannedCode code = ScanResolution::classify(text, branch.vatBranch);
    ScanReads reads;
    // The kind alone chooses the first read. Only the matching list is filled, so next() never
    // sees products and tag rows together.
    if (code.kind == ScannedCode::Kind::rfidTag) {
        outcome.reads << QStringLiteral("tag ") + code.lookup;
        reads.tagRows = catalogue.tagRows;
    } else {
        outcome.reads << QStringLiteral("barcode ") + code.lookup;
        reads.products = catalogue.products;
    }
    // A scan can need two further reads, brand and free tags, and then a final step, which makes
    // three rounds. The limit of five leaves room for that and ends the loop if next() keeps
    // asking for a read it has already been given.
    for (int guard = 0; guard < 5; ++guard) {
        const ScanStep step = ScanResolution::next(code, reads, branch);
        switch (step.kind) {
        case ScanStep::Kind::readBrandAllocation:
            outcome.reads << QStringLiteral("brand %1").arg(step.brandId);
            // Storing the answer is what moves the scan on: next() gets the same reads object in
            // the following round and sees that the question is settled.
            reads.brandAllocated = catalogue.brandAllocated;
            break;
        case ScanStep::Kind::readFreeTags:
            outcome.reads << QStringLiteral("free tags of %1").arg(step.productId);
            reads.freeTags = catalogue.freeTags;
            break;
        case ScanStep::Kind::refuse:
            // The refusal goes through the real conversion to an exception, so the expected text
            // checks both the reason and its message. An exception outside the LocalSalesException
            // family is not caught and fails the test.
            try {
                throwScanRefusal(step.refusal);
            } catch (const LocalSalesException& e) {
                outcome.decision = QStringLiteral("refused: ") + QString::fromUtf8(e.what());
            }
            return outcome;
        case ScanStep::Kind::sell:
            // Both objects are given away here, which is only possible because the function
            // returns straight after and nothing reads them again.
            outcome.decision = describe(ScanResolution::result(std::move(code), std::move(reads), branch));
            return outcome;
        }
    }
    // Reached only when five steps brought neither a refusal nor a sale. No row expects this text,
    // so an endless scan shows up as a plain mismatch.
    outcome.decision = QStringLiteral("asked for the same read again");
    return outcome;
}

// These must equal the what() texts of the exceptions letter for letter, so a reworded message has
// to be changed here as well. This one covers both no match and several matches.
const QString notFound = QStringLiteral("refused: No single product matches the scanned code.");
const QString isObsolete = QStringLiteral("refused: The product is obsolete.");
const QString notAllocated = QStringLiteral("refused: The product is not allocated to this branch.");
const QString notWeighed = QStringLiteral("refused: The weight or measurement is not valid for the product.");
// One text for every reason a tag is turned down: unknown, sold, disabled, not enabled, deleted,
// or without a product.
const QString tagRefused = QStringLiteral("refused: The RFID tag cannot be sold.");

} // namespace

// Qt Test runs the private slots as tests and feeds each from the slot of the same name ending in
// _data, so the two names of a pair must change together.
class TestScanResolution : public QObject {
    Q_OBJECT

private slots:
    void classifiesTheScannedText_data()
    {
        QTest::addColumn<QString>("text"); // trimmed, as the repository passes it
        QTest::addColumn<bool>("vatBranch");
        // Holds the describe() text of the expected ScannedCode, not a bare code.
        QTest::addColumn<QString>("code");
        // clang-format off

        QTest::newRow("EAN") << "600" << true << "barcode 600";
        QTest::newRow("internal EAN") << "I-600" << true << "barcode I-600";
        // The prefix may be lower case, and the label keeps the text as scanned, small w included.
        QTest::newRow("weighed label") << "w700-0.75" << true << "weighed label 700, quantity 0.75, label w700-0.75";
        QTest::newRow("weighed label, whole quantity") << "W700-2" << true << "weighed label 700, quantity 2, label W700-2";
        // A label that fails a rule is not refused at this stage. It falls back to a barcode made
        // of the whole text, and the lookup then decides.
        QTest::newRow("weighed label of quantity 0 is a barcode") << "W700-0" << true << "barcode W700-0";
        QTest::newRow("weighed label ending in a point is a barcode") << "W700-1." << true << "barcode W700-1.";
        QTest::newRow("weighed label without a barcode is a barcode") << "W-1.5" << true << "barcode W-1.5";
        QTest::newRow("bill of entry at a duty-free branch") << "600-BOE77-3" << false
            << "bill of entry 600, boe BOE77/3";
        QTest::newRow("bill-of-entry reference with dashes") << "600-BOE-7-3" << false
            << "bill of entry 600, boe BOE-7/3";
        // The same text as in the duty-free row above. Only the branch decides whether it is
        // split.
        QTest::newRow("bill-of-entry text at a VAT branch is a barcode") << "600-BOE77-3" << true << "barcode 600-BOE77-3";
        QTest::newRow("bill of entry with a blank reference is a barcode") << "600- -3" << false << "barcode 600- -3";
        QTest::newRow("weighed label at a duty-free branch") << "W700-2" << false
            << "weighed label 700, quantity 2, label W700-2";
        QTest::newRow("24 characters are a tag code") << tagA << true << "tag " + tagA;
        QTest::newRow("24 characters at a duty-free branch") << tagA << false << "tag " + tagA;
        // The lengths on either side of 24 fix the limit exactly; one character fewer or more
        // makes an ordinary barcode.
        QTest::newRow("23 characters are a barcode") << tagA.left(23) << true << "barcode " + tagA.left(23);
        QTest::newRow("25 characters are a barcode") << tagA + "0" << true << "barcode " + tagA + "0";
        // clang-format on
    }

    void classifiesTheScannedText()
    {
        QFETCH(QString, text);
        QFETCH(bool, vatBranch);
        QFETCH(QString, code);
        QCOMPARE(describe(ScanResolution::classify(text, vatBranch)), code);
    }

    void decidesTheScan_data()
    {
        QTest::addColumn<QString>("text"); // trimmed, as the repository passes it
        QTest::addColumn<ScanBranch>("branch");
        // Holds canned answers that are not tied to the text, so each row must pick products that
        // make sense for its code.
        QTest::addColumn<Catalogue>("catalogue");
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QString>("decision");
        // clang-format off

        // ---- barcodes ----
        QTest::newRow("one product") << "600" << vat << barcodeFinds({product(1)})
            << QStringList{"barcode 600"} << "sell 1";
        QTest::newRow("unknown code") << "601" << vat << barcodeFinds({})
            << QStringList{"barcode 601"} << notFound;
        // Two matches are refused like none, without choosing one, and before any brand or tag
        // read.
        QTest::newRow("code of two products") << "800" << vatRfid << barcodeFinds({product(3), product(4)})
            << QStringList{"barcode 800"} << notFound;

        // ---- saleability ----
        QTest::newRow("obsolete product") << "600" << vatRfid << barcodeFinds({product(1, 5, obsolete)}, false)
            << QStringList{"barcode 600"} << isObsolete;
        QTest::newRow("brand allocated to the branch") << "600" << vat << barcodeFinds({product(1, 5)}, true)
            << QStringList{"barcode 600", "brand 5"} << "sell 1";
        // The branch uses RFID, yet no free tags are read: the brand refusal comes first.
        QTest::newRow("brand not sold at the branch") << "600" << vatRfid << barcodeFinds({product(1, 5)}, false)
            << QStringList{"barcode 600", "brand 5"} << notAllocated;
        QTest::newRow("brand not sold at the duty-free branch") << "600-BOE77-3" << dutyFree
            << barcodeFinds({product(1, 5)}, false) << QStringList{"barcode 600", "brand 5"} << notAllocated;
        // The catalogue would deny the brand, so the sale shows that it was never asked about.
        // Only ids above 0 count as brands.
        QTest::newRow("brand 0 is no brand") << "600" << vat << barcodeFinds({product(1, 0)}, false)
            << QStringList{"barcode 600"} << "sell 1";
        QTest::newRow("negative brand is no brand") << "600" << vat << barcodeFinds({product(1, -1)}, false)
            << QStringList{"barcode 600"} << "sell 1";

        // ---- weighed labels ----
        QTest::newRow("weighed label") << "w700-0.75" << vat << barcodeFinds({product(2, 0, weighted)})
            << QStringList{"barcode 700"} << "sell 2, quantity 0.75, label w700-0.75";
        QTest::newRow("weighed label of a product not sold by weight") << "W600-1.5" << vat << barcodeFinds({product(1)})
            << QStringList{"barcode 600"} << notWeighed;
        // Product 1 fails both checks, since its brand is not allocated and it is not sold by
        // weight. The refusal expected here fixes their order.
        QTest::newRow("weighed label: the brand is checked before the weight") << "W600-1.5" << vat
            << barcodeFinds({product(1, 5)}, false) << QStringList{"barcode 600", "brand 5"} << notAllocated;
        QTest::newRow("weighed label: obsolete before the weight") << "W600-1.5" << vat
            << barcodeFinds({product(1, 0, obsolete)}) << QStringList{"barcode 600"} << isObsolete;
        QTest::newRow("malformed weighed label is an unknown barcode") << "W700-0" << vat << barcodeFinds({})
            << QStringList{"barcode W700-0"} << notFound;
        QTest::newRow("weighed label at a duty-free branch carries no bill of entry") << "W700-2" << dutyFree
            << barcodeFinds({product(2, 0, weighted)}) << QStringList{"barcode 700"} << "sell 2, quantity 2, label W700-2";

        // ---- bills of entry ----
        QTest::newRow("bill of entry at a duty-free branch") << "600-BOE77-3" << dutyFree << barcodeFinds({product(1)})
            << QStringList{"barcode 600"} << "sell 1, boe BOE77/3";
        // The unsplit text is the lookup, so a product whose barcode really contains dashes can be
        // found at a VAT branch.
        QTest::newRow("bill-of-entry text at a VAT branch") << "600-BOE77-3" << vat << barcodeFinds({product(3)})
            << QStringList{"barcode 600-BOE77-3"} << "sell 3";
        QTest::newRow("bill of entry of an unknown barcode") << "601-BOE77-3" << dutyFree << barcodeFinds({})
            << QStringList{"barcode 601"} << notFound;
        // The weight check works one way only: a label needs a weighted product, but a weighted
        // product can be sold without a quantity.
        QTest::newRow("bill of entry with a weighed product needs no label") << "700-BOE77-3" << dutyFree
            << barcodeFinds({product(2, 0, weighted)}) << QStringList{"barcode 700"} << "sell 2, boe BOE77/3";

        // ---- free tags on offer ----
        QTest::newRow("RFID branch offers the product's free tags") << "600" << vatRfid
            << barcodeFinds({product(1)}, true, {tag(1, 1, "BOE9", "2"), tag(2, 1)})
            << QStringList{"barcode 600", "free tags of 1"}
            << "sell 1, offers 1 of 1 (" + tagA + ") boe -/-, offers 2 of 1 (" + tagA + ") boe -/-";
        // The sale keeps the scanned BOE1/1 while each offered tag shows its own. Tag 1 has
        // BOE9/2, tag 2 has a line but no reference and so shows neither, and tag 3 keeps
        // reference R but loses the line "x", which is not a number.
        QTest::newRow("offered tags keep their bill of entry at a duty-free branch") << "600-BOE1-1" << dutyFreeRfid
            << barcodeFinds({product(1)}, true, {tag(1, 1, "BOE9", "2"), tag(2, 1, "", "5"), tag(3, 1, "R", "x")})
            << QStringList{"barcode 600", "free tags of 1"}
            << "sell 1, boe BOE1/1, offers 1 of 1 (" + tagA + ") boe BOE9/2, offers 2 of 1 (" + tagA + ") boe -/-"
               ", offers 3 of 1 (" + tagA + ") boe R/-";
        // Finding no free tags is no obstacle: the read is made, nothing is offered and the
        // product is still sold.
        QTest::newRow("RFID branch, product without free tags") << "600" << vatRfid << barcodeFinds({product(1)})
            << QStringList{"barcode 600", "free tags of 1"} << "sell 1";
        QTest::newRow("weighed label at an RFID branch offers tags too") << "W700-0.5" << vatRfid
            << barcodeFinds({product(2, 0, weighted)}, true, {tag(7, 2)})
            << QStringList{"barcode 700", "free tags of 2"}
            << "sell 2, quantity 0.5, label W700-0.5, offers 7 of 2 (" + tagA + ") boe -/-";
        // Fixes the order of the two optional reads: brand first, tags only once the product is
        // known to be saleable.
        QTest::newRow("allocated brand at an RFID branch") << "600" << vatRfid << barcodeFinds({product(1, 5)}, true)
            << QStringList{"barcode 600", "brand 5", "free tags of 1"} << "sell 1";
        // A free tag is waiting in the catalogue, but the weight refusal ends the scan before it
        // is asked for.
        QTest::newRow("refused product reads no tags") << "W600-1" << vatRfid << barcodeFinds({product(1)}, true, {tag(1, 1)})
            << QStringList{"barcode 600"} << notWeighed;

        // ---- scanned tags ----
        QTest::newRow("tag at a VAT branch drops its bill of entry") << tagA << vatRfid
            << tagFinds({row(tag(9, 1, "BOE12", "4"), product(1))})
            << QStringList{"tag " + tagA} << "sell 1, tag 9 of 1 (" + tagA + ") boe -/-";
        // The bill of entry appears twice, once on the sale itself and once on the tag it came
        // from.
        QTest::newRow("tag at a duty-free branch brings its bill of entry") << tagA << dutyFree
            << tagFinds({row(tag(9, 1, "BOE12", "4"), product(1))})
            << QStringList{"tag " + tagA} << "sell 1, boe BOE12/4, tag 9 of 1 (" + tagA + ") boe BOE12/4";
        // The line must be a number as a whole; "12a" is dropped, not shortened to 12, and the
        // reference survives alone.
        QTest::newRow("tag line that does not parse") << tagA << dutyFree
            << tagFinds({row(tag(9, 1, "R1", "12a"), product(1))})
            << QStringList{"tag " + tagA} << "sell 1, boe R1/-, tag 9 of 1 (" + tagA + ") boe R1/-";
        QTest::newRow("tag line without a reference") << tagA << dutyFree
            << tagFinds({row(tag(9, 1, "", "12"), product(1))})
            << QStringList{"tag " + tagA} << "sell 1, tag 9 of 1 (" + tagA + ") boe -/-";
        QTest::newRow("tag of a weighted product needs no label") << tagA << vat
            << tagFinds({row(tag(9, 2), product(2, 0, weighted))})
            << QStringList{"tag " + tagA} << "sell 2, tag 9 of 2 (" + tagA + ") boe -/-";
        // An unknown tag gets the tag refusal, not the message for an unknown barcode.
        QTest::newRow("unknown tag") << tagA << vatRfid << tagFinds({}) << QStringList{"tag " + tagA} << tagRefused;
        QTest::newRow("tag already sold") << tagA << vat
            << tagFinds({row(changed(tag(9, 1), [](StoredRfidTag& t) { t.sold = true; }), product(1))})
            << QStringList{"tag " + tagA} << tagRefused;
        QTest::newRow("disabled tag") << tagA << vat
            << tagFinds({row(changed(tag(9, 1), [](StoredRfidTag& t) { t.disabled = true; }), product(1))})
            << QStringList{"tag " + tagA} << tagRefused;
        // Enabled and disabled are separate fields, and either one is enough to refuse the tag.
        QTest::newRow("tag not enabled") << tagA << vat
            << tagFinds({row(changed(tag(9, 1), [](StoredRfidTag& t) { t.enabled = false; }), product(1))})
            << QStringList{"tag " + tagA} << tagRefused;
        QTest::newRow("deleted tag") << tagA << vat
            << tagFinds({row(changed(tag(9, 1), [](StoredRfidTag& t) { t.deleted = true; }), product(1))})
            << QStringList{"tag " + tagA} << tagRefused;
        QTest::newRow("tag of a deleted product") << tagA << vat << tagFinds({row(tag(9, 1), std::nullopt)})
            << QStringList{"tag " + tagA} << tagRefused;
        // Several rows can share one code. Row 12 is already sold and is passed over, rows 9 and 4
        // are both free, and 9 is taken with its own product.
        QTest::newRow("the newest free row of a code is sold") << tagA << vat
            << tagFinds({row(changed(tag(12, 2), [](StoredRfidTag& t) { t.sold = true; }), product(2)),
                         row(tag(9, 1), product(1)), row(tag(4, 3), product(3))})
            << QStringList{"tag " + tagA} << "sell 1, tag 9 of 1 (" + tagA + ") boe -/-";
        // Obsolete is checked before the brand here as well, so brand 5 is never looked up.
        QTest::newRow("tag of an obsolete product") << tagA << vat << tagFinds({row(tag(9, 1), product(1, 5, obsolete))})
            << QStringList{"tag " + tagA} << isObsolete;
        QTest::newRow("tag of a brand not sold here") << tagA << dutyFree
            << tagFinds({row(tag(9, 1), product(1, 5))}, false) << QStringList{"tag " + tagA, "brand 5"} << notAllocated;
        // Even at an RFID branch a scanned tag brings no read of free tags, since the tag to sell
        // is already known.
        QTest::newRow("tag of an allocated brand") << tagA << vatRfid << tagFinds({row(tag(9, 1), product(1, 5))}, true)
            << QStringList{"tag " + tagA, "brand 5"} << "sell 1, tag 9 of 1 (" + tagA + ") boe -/-";
        // clang-format on
    }

    void decidesTheScan()
    {
        QFETCH(QString, text);
        QFETCH(ScanBranch, branch);
        QFETCH(Catalogue, catalogue);
        const Outcome outcome = scan(text, branch, catalogue);
        // Compared before the decision, so a wrong lookup is reported first and the decision is
        // then not compared.
        QTEST(outcome.reads, "reads");
        QTEST(outcome.decision, "decision");
    }

    // The product itself reaches the sale whole, not only its id.
    void theSaleGetsTheStoredProduct()
    {
        // Fields that describe() does not print are set to values of their own, so losing one of
        // them on the way makes the comparison fail.
        StoredSaleProduct stored = product(1);
        stored.product.description = QStringLiteral("Apples 1kg");
        stored.product.price = *Decimal::parse("12.5");
        stored.product.inventory = true;
        const ScannedCode code = ScanResolution::classify(QStringLiteral("600"), true);
        ScanReads reads;
        reads.products = {stored};
        // No brand is set and the branch has no RFID, so the first step must already be to sell,
        // with no further read.
        QVERIFY(ScanResolution::next(code, reads, vat) == ScanStep::sell());
        QVERIFY(ScanResolution::result(code, reads, vat).product == stored.product);

        const ScannedCode tagCode = ScanResolution::classify(tagA, true);
        ScanReads tagReads;
        tagReads.tagRows = {row(tag(9, 1), stored)};
        // The tag path takes its product from the chosen tag row instead of the product list, so
        // it is checked separately.
        QVERIFY(ScanResolution::result(tagCode, tagReads, vat).product == stored.product);
    }

    // The decision table sees only message texts; this fixes the types that callers can catch. The
    // macro also accepts a subclass of the named type.
    void eachRefusalIsItsException()
    {
        QVERIFY_THROWS_EXCEPTION(ProductNotFoundException, throwScanRefusal(ScanRefusal::productNotFound));
        QVERIFY_THROWS_EXCEPTION(ProductObsoleteException, throwScanRefusal(ScanRefusal::productObsolete));
        QVERIFY_THROWS_EXCEPTION(ProductNotAllocatedException, throwScanRefusal(ScanRefusal::productNotAllocated));
        QVERIFY_THROWS_EXCEPTION(InvalidMeasurementException, throwScanRefusal(ScanRefusal::invalidMeasurement));
        QVERIFY_THROWS_EXCEPTION(RfidTagNotSaleableException, throwScanRefusal(ScanRefusal::tagNotSaleable));
    }
};

// Runs without a GUI application, so no display is needed. The moc include that follows is
// required because a Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestScanResolution)
#include "tst_scan_resolution.moc"
