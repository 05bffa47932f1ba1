/*
 * Fills a simulated ERP with a repeatable demo shop: two branches with their tills, staff,
 * customers, price and code lists, products, kits and RFID tags. Fixed tables and a hash of seed
 * and id supply the values, and Writer adds the id and GUID to each row before handing it to
 * ErpSimSync. Rows refer to one another by number, mostly the 1-based position in a table here, so
 * the order of those tables is part of the data. seedDemoCatalogue first validates and describes
 * the catalogue, then writes it; the description uses the same helper functions, so its logins,
 * tills and barcodes match the rows. Device provisioning stands apart and draws a fresh random
 * token on each call.
 */
#include "demo_catalogue.h"

#include "server/erp_sim_state.h"
#include "sync/sync_state.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

#include <crypt.h>

#include <array>
#include <cstring>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace valtora::erpsim {

namespace {

// Name-based GUIDs under one namespace of our own: the same table and id give the same GUID on
// every run, whatever else the catalogue holds.
const QUuid guidNamespace(0x6f1c2a57, 0x3d0e, 0x4b8a, 0x9c, 0x41, 0x52, 0x7e, 0x0d, 0xa3, 0x18, 0xb6);

// bcrypt takes this as a power of two, so 10 means 1024 rounds per hash. Raising it by one doubles
// the time seedPeople spends on each password.
constexpr int bcryptCost = 10;
// Shared by the company row, both branch rows and the provisioned device, which must agree on it.
constexpr qint64 companyId = 1;
// Written on the airport's tags and built into the airport barcodes of the description, so both
// change together.
const QString tagBillOfEntry = QStringLiteral("BOE202604");
// Promotions run over a fixed window that holds any date the demo is likely to run on.
const QString promotionStart = QStringLiteral("2026-01-01 00:00:00");
// Product rows carry these two texts as they stand, in the same date and time layout as the tag
// dates further down.
const QString promotionEnd = QStringLiteral("2030-12-31 23:59:59");

// The products the README and the tests name.
namespace special {
constexpr qint64 firstTaggedAtRosebank = 1; // 1..20: three tags each at Rosebank
constexpr qint64 lastTaggedAtRosebank = 20;
constexpr qint64 firstTaggedAtAirport = 21; // 21..30: two tags each at the airport, with a bill of entry
constexpr qint64 lastTaggedAtAirport = 30;
// Also a component of the first gift set, as is plainC, so these ids matter to the kit rows as
// well as to the barcode list.
constexpr qint64 plainA = 31;
constexpr qint64 plainB = 32;
constexpr qint64 plainC = 33;
// From here to longDescription the ids have a case each in productRow, so no two may share a
// number: duplicate case labels do not compile.
constexpr qint64 weighed = 41;
constexpr qint64 manualPrice = 42;
constexpr qint64 obsolete = 43;
constexpr qint64 unallocatedAtAirport = 44;
constexpr qint64 promoted = 45;
constexpr qint64 vatExempt = 46;
constexpr qint64 kitA = 47;
constexpr qint64 kitB = 48;
constexpr qint64 longDescription = 49; // barcode labels scale it to one line
} // namespace special

// SplitMix64: a good spread of bits from any input, so product n's values depend on n and the seed
// only, never on how many products came before.
std::uint64_t mix(std::uint64_t value)
{
    // Without this addition an input of 0 would come out as 0, since shifting, xor and multiplying
    // all leave zero alone. The arithmetic relies on unsigned overflow wrapping at 64 bits.
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    // The last shift folds high bits into the low ones, which matters because callers reduce the
    // result with a small modulus.
    return value ^ (value >> 31);
}

// Hashes an id under a seed, with salt separating uses that share ids. The salt sits in the top 16
// bits, clear of any id below 2^48: employee 1 with salt 7 feeds in 0x0007000000000001 while
// product 1 feeds in 1, so password salts and product values do not follow each other.
std::uint64_t mix(std::uint64_t seed, qint64 id, std::uint64_t salt = 0)
{
    return mix(seed ^ mix(static_cast<std::uint64_t>(id) ^ (salt << 48)));
}

// Gives the name of a table's GUID column. The rule is "guid_" plus the table name, so brand gives
// guid_brand; the two tables tested first break that rule and need their own names.
QString guidColumn(const QString& table)
{
    if (table == QLatin1String("employee_group")) return QStringLiteral("guid_employee_group_id");
    if (table == QLatin1String("rfid_tag")) return QStringLiteral("guid_rfidtag");
    return QStringLiteral("guid_") + table;
}

// Hashes a name such as "product/31" into a version 5 UUID. The slash keeps table and id apart,
// and renaming a table changes the GUIDs of its rows.
QString guidFor(const QString& table, qint64 id)
{
    return QUuid::createUuidV5(guidNamespace, table + u'/' + QString::number(id)).toString(QUuid::WithoutBraces);
}

// Amounts stay whole cents until a row is written and become a decimal number here, 38999 turning
// into 389.99. Doing sums on cents first keeps binary fractions out of the price calculations.
QJsonValue money(qint64 cents)
{
    return static_cast<double>(cents) / 100.0;
}

// Takes a percentage in whole cents, rounding halves up for amounts that are not negative. For 52%
// of 2199 the sum is 114348 + 50 = 114398, and the division leaves 1143.
qint64 percentOf(qint64 cents, int percent)
{
    return (cents * percent + 50) / 100;
}

// Pads with zeros on the left. The width is a minimum, so a larger number comes out longer instead
// of being cut; callers must keep the value within the width or the barcode grows.
QString digits(std::uint64_t value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Needs exactly twelve digits, which its two callers build as 4 + 8 and 2 + 10. For other input
// ean13CheckDigit gives -1, which is no digit to append.
QString withCheckDigit(const QString& twelve)
{
    return twelve + QString::number(ean13CheckDigit(twelve));
}

// Shop barcodes: "6009", eight digits and the check digit. The eight digits walk through every
// value once (7919 is prime to 10^8), so they look scattered but never repeat.
QString productEan(qint64 id)
{
    // For product 31 this is 31 * 7919 + 1234567 = 1480056, padded to 01480056. With the prefix
    // and the check digit 3 the barcode is 6009014800563.
    const auto scattered = (static_cast<std::uint64_t>(id) * 7919U + 1234567U) % 100000000U;
    return withCheckDigit(QStringLiteral("6009") + digits(scattered, 8));
}

// Internal codes in the in-store range ("21"), the product id in ten digits.
QString internalEan(qint64 id)
{
    // Product 31 becomes 210000000031 and, with its check digit, 2100000000319. Unlike the shop
    // barcode, the id can be read straight out of it.
    return withCheckDigit(QStringLiteral("21") + digits(static_cast<std::uint64_t>(id), 10));
}

// A fixed prefix of eight characters and the tag id in sixteen decimal digits give 24 characters,
// all of them valid hexadecimal. Tag 1 is E28011700000000000000001.
QString tagCode(qint64 tagId)
{
    return QStringLiteral("E2801170") + digits(static_cast<std::uint64_t>(tagId), 16);
}

// ---- Fixed reference data --------------------------------------------------------------------

struct CodeRow {
    // A row's id is not stored here: putCodeRows numbers the rows from 1 in array order. Moving an
    // entry therefore changes the id that products and other rows quote. Plain char pointers let
    // the tables be constexpr.
    const char* code;
    const char* description;
};

// The last position has a meaning: rosebankOnlyBrand is taken from the array's size, and
// productRow draws ordinary products from the entries before it. A brand meant for both branches
// must go in ahead of the last one.
constexpr std::array brands{CodeRow{"KES", "Kestrel"},       CodeRow{"MAR", "Marula & Co"},
                            CodeRow{"SAN", "Sandstone"},     CodeRow{"TID", "Tidewater"},
                            CodeRow{"UMH", "Umhlanga Surf"}, CodeRow{"BLU", "Blue Crane"},
                            CodeRow{"ATL", "Atelier Export"}};
// The last brand is sold at Rosebank only: its products are refused at the airport.
constexpr qint64 rosebankOnlyBrand = static_cast<qint64>(brands.size());

// The position is the colour id, and productRow takes its choice modulo the array's size, so
// adding a colour changes the colours of existing products.
constexpr std::array colours{CodeRow{"BLK", "Black"}, CodeRow{"WHT", "White"}, CodeRow{"NVY", "Navy"},
                             CodeRow{"RED", "Red"},   CodeRow{"OLV", "Olive"}, CodeRow{"STN", "Stone"},
                             CodeRow{"GRY", "Grey"},  CodeRow{"TAN", "Tan"}};
// productRow does arithmetic on these positions: 1 to 5 are clothing sizes, 6 to 10 shoe sizes and
// 11 the single size. Inserting a size in the middle would give shoes a clothing size or the
// reverse.
constexpr std::array sizes{CodeRow{"XS", "Extra small"}, CodeRow{"S", "Small"},        CodeRow{"M", "Medium"},
                           CodeRow{"L", "Large"},        CodeRow{"XL", "Extra large"}, CodeRow{"6", "UK 6"},
                           CodeRow{"7", "UK 7"},         CodeRow{"8", "UK 8"},         CodeRow{"9", "UK 9"},
                           CodeRow{"10", "UK 10"},       CodeRow{"OS", "One size"}};
// Must stay the 1-based position of "OS" in sizes. A product with this id also gets no size at the
// end of its description.
constexpr qint64 oneSize = 11;
constexpr std::array seasons{CodeRow{"SS26", "Spring/Summer 2026"}, CodeRow{"AW26", "Autumn/Winter 2026"},
                             CodeRow{"CORE", "Core range"}};
constexpr std::array styles{CodeRow{"CLS", "Classic"}, CodeRow{"SLM", "Slim"}, CodeRow{"RLX", "Relaxed"},
                            CodeRow{"SPT", "Sport"}};
// Items quote suppliers 1 and 2 by position; the biltong and the bread in productRow quote 3.
constexpr std::array suppliers{CodeRow{"CTM", "Cape Textile Mills"}, CodeRow{"HVF", "Highveld Footwear"},
                               CodeRow{"KRP", "Karoo Provisions"}};
// The positions are the parents named in groups, so category 4 is the one the deli group hangs
// from.
constexpr std::array categories{CodeRow{"APP", "Apparel"}, CodeRow{"FTW", "Footwear"}, CodeRow{"ACC", "Accessories"},
                                CodeRow{"DEL", "Deli and pantry"}, CodeRow{"SRV", "Services"}};

// One shape serves two levels. In groups the parent is a category id, in subgroups it is a group
// id; both are 1-based positions in the table one level up.
struct GroupRow {
    const char* code;
    const char* description;
    qint64 parent;
};

// The position is the group id: "BAG" is group 6 and hangs from category 3. subgroupParent and
// groupParent index these tables directly, so a parent outside the table above would read past its
// end.
constexpr std::array groups{GroupRow{"TOP", "Tops", 1},
                            GroupRow{"BTM", "Bottoms", 1},
                            GroupRow{"OUT", "Outerwear", 1},
                            GroupRow{"CAS", "Casual shoes", 2},
                            GroupRow{"FRM", "Formal shoes", 2},
                            GroupRow{"BAG", "Bags", 3},
                            GroupRow{"SML", "Small accessories", 3},
                            GroupRow{"DLI", "Deli", 4},
                            GroupRow{"SVC", "Alterations", 5}};
// Items name their subgroup by position here, so new entries belong at the end; that is why bread
// can stand last although its group, 8, comes earlier.
constexpr std::array subgroups{
    GroupRow{"TEE", "T-shirts", 1},  GroupRow{"SHR", "Shirts", 1},  GroupRow{"KNT", "Knitwear", 1},
    GroupRow{"DNM", "Denim", 2},     GroupRow{"CHN", "Chinos", 2},  GroupRow{"JKT", "Jackets", 3},
    GroupRow{"SNK", "Sneakers", 4},  GroupRow{"BTS", "Boots", 4},   GroupRow{"LEA", "Leather shoes", 5},
    GroupRow{"PCK", "Backpacks", 6}, GroupRow{"BLT", "Belts", 7},   GroupRow{"SCF", "Scarves", 7},
    GroupRow{"SNA", "Snacks", 8},    GroupRow{"HEM", "Hemming", 9}, GroupRow{"BRD", "Bread", 8}};
// These three constants are positions in subgroups and have to move with it. productRow uses them
// for the special products and again to decide which rows go without a colour.
constexpr qint64 snacksSubgroup = 13;
constexpr qint64 hemmingSubgroup = 14;
constexpr qint64 breadSubgroup = 15;

// Chooses the stretch of sizes a product may draw from: apparel takes ids 1 to 5, shoes 6 to 10,
// and none keeps the single size.
enum class Sizing { apparel, shoes, none };

// A template from which productRow makes many products by varying brand, colour, size and price.
// The two limits are whole rands and both can occur; 99 cents are added on top, so 149 to 349
// means 149.99 to 349.99.
struct Item {
    const char* noun;
    qint64 subgroup;
    int lowestRands;
    int highestRands;
    Sizing sizing;
    qint64 supplier;
};

// The hash picks an entry modulo the array's size, 18 at present. Adding or removing one therefore
// gives nearly every generated product a different item, and with it a new description and price.
constexpr std::array items{
    Item{"Crew T-shirt", 1, 149, 349, Sizing::apparel, 1},   Item{"V-neck T-shirt", 1, 149, 329, Sizing::apparel, 1},
    Item{"Oxford shirt", 2, 399, 799, Sizing::apparel, 1},   Item{"Linen shirt", 2, 449, 899, Sizing::apparel, 1},
    Item{"Merino jumper", 3, 699, 1299, Sizing::apparel, 1}, Item{"Cable cardigan", 3, 599, 1099, Sizing::apparel, 1},
    Item{"Slim jeans", 4, 499, 999, Sizing::apparel, 1},     Item{"Straight jeans", 4, 499, 949, Sizing::apparel, 1},
    Item{"Chino", 5, 399, 749, Sizing::apparel, 1},          Item{"Bomber jacket", 6, 899, 1899, Sizing::apparel, 1},
    Item{"Rain jacket", 6, 799, 1599, Sizing::apparel, 1},   Item{"Canvas sneaker", 7, 499, 999, Sizing::shoes, 2},
    Item{"Running shoe", 7, 899, 1999, Sizing::shoes, 2},    Item{"Chelsea boot", 8, 1199, 2499, Sizing::shoes, 2},
    Item{"Derby shoe", 9, 999, 2199, Sizing::shoes, 2},      Item{"Roll-top backpack", 10, 599, 1299, Sizing::none, 1},
    Item{"Leather belt", 11, 249, 599, Sizing::apparel, 2},  Item{"Wool scarf", 12, 199, 449, Sizing::none, 1}};

struct PayTypeRow {
    const char* code;
    const char* description;
    // 1 marks money that goes into the drawer, which here is the "CA" row alone. It is written as
    // the cash_payment column, a number and not a JSON boolean.
    int cash;
};

// The position becomes the pay_type id in seedReferenceData, so new kinds of payment belong at the
// end.
constexpr std::array payTypes{PayTypeRow{"CA", "Cash", 1},
                              PayTypeRow{"CC", "Credit card", 0},
                              PayTypeRow{"CN", "Credit note", 0},
                              PayTypeRow{"EFT", "EFT", 0},
                              PayTypeRow{"CQ", "Cheque", 0},
                              PayTypeRow{"VCR", "Voucher", 0},
                              PayTypeRow{"SD", "Settlement discount", 0}};

// The POS functions the terminal checks, by their ERP numbers.
struct PosFunctionRow {
    // Stored with the row because the numbers have gaps. Numbering by position, as for the code
    // tables, would attach permissions to the wrong functions.
    qint64 id;
    const char* description;
};

// Each entry also yields one user_function row per employee, so a function added here is granted
// to the supervisors and denied to the cashiers without further changes.
constexpr std::array posFunctions{PosFunctionRow{1, "Remove lines, clear the sale, change quantities"},
                                  PosFunctionRow{2, "Confirm inter-branch transfers"},
                                  PosFunctionRow{5, "Returns"},
                                  PosFunctionRow{7, "Reprint payouts"},
                                  PosFunctionRow{8, "Reprint documents"},
                                  PosFunctionRow{10, "Lay-by operations"},
                                  PosFunctionRow{12, "Send inter-branch transfers"},
                                  PosFunctionRow{16, "Petty-cash payouts"},
                                  PosFunctionRow{17, "Reconcile closed shifts"},
                                  PosFunctionRow{31, "Discounts"},
                                  PosFunctionRow{32, "Restore product prices"},
                                  PosFunctionRow{33, "RFID tag control"},
                                  PosFunctionRow{34, "Print barcode labels"},
                                  PosFunctionRow{39, "Debtor payments"},
                                  PosFunctionRow{44, "Quotations"}};

// These two ids are the positions of the employee_group rows that seedPeople writes, cashiers
// first. Changing the order there without changing these would swap the permissions.
constexpr qint64 cashierGroup = 1;
constexpr qint64 supervisorGroup = 2;

// Splits an employee in two: login is the part handed to users of the description through
// logins(), and the other fields feed the ERP rows alone.
struct EmployeeRow {
    DemoLogin login;
    const char* title;
    const char* firstName;
    const char* surname;
    qint64 group;
    // An id in branch_group, not a branch. Which branches it opens follows from the branch_set
    // rows: group 2 holds Rosebank, while groups 1 and 3 hold both branches.
    qint64 branchGroup;
    int discountLimit;
};

// Built on each call because DemoLogin holds QStrings. Both logins() and seedPeople read it, so
// the passwords in the description are the ones that were hashed.
std::vector<EmployeeRow> employees()
{
    // The branch rows in seedOrganisation quote employees 2 and 4 by number, so those ids must
    // stay with their people. Empty braces stand for an employee without an authorisation code,
    // and employee 5 is present but disabled, to try a refused login.
    return {
        {{1, QStringLiteral("thandi"), QStringLiteral("thandi2026"), 1, true, {}, QStringLiteral("Cashier")},
         "Ms",
         "Thandi",
         "Mokoena",
         cashierGroup,
         2,
         0},
        {{2, QStringLiteral("pieter"), QStringLiteral("pieter2026"), 1, true, QStringLiteral("4826"),
          QStringLiteral("Supervisor")},
         "Mr",
         "Pieter",
         "van Wyk",
         supervisorGroup,
         1,
         20},
        {{3, QStringLiteral("lerato"), QStringLiteral("lerato2026"), 2, true, {}, QStringLiteral("Cashier")},
         "Ms",
         "Lerato",
         "Dlamini",
         cashierGroup,
         3,
         0},
        {{4, QStringLiteral("sofia"), QStringLiteral("sofia2026"), 2, true, QStringLiteral("7391"),
          QStringLiteral("Supervisor")},
         "Ms",
         "Sofia",
         "Marais",
         supervisorGroup,
         3,
         15},
        {{5, QStringLiteral("johan"), QStringLiteral("johan2026"), 1, false, QStringLiteral("5150"),
          QStringLiteral("Disabled supervisor (refused)")},
         "Mr",
         "Johan",
         "Botha",
         supervisorGroup,
         2,
         10},
    };
}

// Pairs what the description shows of a till with the settings written to its branch_terminal row.
// The flags are ints because the columns carry 0 or 1.
struct TerminalRow {
    DemoTerminal terminal;
    bool cardDevice;
    int debtor;
    int layBy;
    int refund;
    // Drives four columns at once: it is written as cash_only, and a 1 also turns off card, credit
    // note and EFT payment.
    int cashOnly;
    // Names the price column the till sells from. Apart from case, PRICE and DFPRICE are the price
    // and dfprice columns that productRow fills.
    const char* priceField;
};

// The first number is the terminal's id across the whole company, the second its branch and the
// third its number within that branch, so terminal 4 is till 1 at branch 2. The next_terminal
// values of the branch rows, 4 and 3, follow on from the highest numbers here.
std::vector<TerminalRow> terminals()
{
    return {
        {{1, 1, 1, QStringLiteral("every feature, card terminal at 127.0.0.1")}, true, 1, 1, 1, 0, "PRICE"},
        {{2, 1, 2, QStringLiteral("no debtors, lay-bys or returns; no card terminal (manual card only)")},
         false,
         0,
         0,
         0,
         0,
         "PRICE"},
        {{3, 1, 3, QStringLiteral("cash only")}, false, 0, 0, 1, 1, "PRICE"},
        {{4, 2, 1, QStringLiteral("duty free (price list DFPRICE), card terminal at 127.0.0.1")},
         true,
         0,
         0,
         1,
         0,
         "DFPRICE"},
        {{5, 2, 2, QStringLiteral("duty free, no card terminal")}, false, 0, 0, 1, 0, "DFPRICE"},
    };
}

// The ids, codes and names are repeated in the branch rows of seedOrganisation and must match
// them. seedReferenceData also walks this list to allot the brands.
QList<DemoBranch> branches()
{
    return {{1, QStringLiteral("JHB01"), QStringLiteral("Rosebank"), true, true},
            {2, QStringLiteral("ORT01"), QStringLiteral("O.R. Tambo Duty Free"), false, true}};
}

// ---- Password hashes ---------------------------------------------------------------------------

// bcrypt under a salt drawn from the seed, so the catalogue is the same on every run. These are
// published demo passwords; a real ERP salts from a secure random source.
QString bcryptHash(const QString& password, std::uint64_t saltSeed)
{
    // Sixteen bytes is the salt size bcrypt works with. They are filled by two 64-bit words,
    // hashed from saltSeed and saltSeed + 8.
    std::array<char, 16> saltBytes{};
    for (std::size_t i = 0; i < saltBytes.size(); i += 8) {
        const std::uint64_t word = mix(saltSeed + i);
        std::memcpy(saltBytes.data() + i, &word, 8);
    }
    std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> salt{};
    // The variant that writes to the caller's buffer is used because seedPeople runs this function
    // on several threads at once; the plain crypt_gensalt shares one static buffer.
    if (crypt_gensalt_rn("$2b$", bcryptCost, saltBytes.data(), static_cast<int>(saltBytes.size()), salt.data(),
                         static_cast<int>(salt.size())) == nullptr) {
        throw std::runtime_error("The demo password salt could not be made.");
    }
    // crypt_data takes tens of kilobytes, so it goes on the heap rather than on a worker thread's
    // stack. A separate one per call is what lets the hashes run side by side.
    auto work = std::make_unique<crypt_data>();
    std::memset(work.get(), 0, sizeof(crypt_data));
    const QByteArray utf8 = password.toUtf8();
    const char* hashed = crypt_rn(utf8.constData(), salt.data(), work.get(), static_cast<int>(sizeof(crypt_data)));
    // Failure can show as a null pointer or as a text starting with '*'; a real result starts with
    // "$2b$". Throwing here keeps a failure text from being stored as a password.
    if (hashed == nullptr || hashed[0] == '*') throw std::runtime_error("The demo password hash could not be made.");
    // hashed points into work, so the text has to be copied into a QString before work is freed on
    // return.
    return QString::fromLatin1(hashed);
}

// ---- Writing -----------------------------------------------------------------------------------

class Writer {
public:
    // Keeps a reference, so the sync object has to outlive the writer.
    explicit Writer(ErpSimSync& sync) : sync_(sync) {}

    // Adds the id and GUID columns and stores the row under its GUID. The payload is taken by
    // value, so the caller's object stays as it was, and an id already in it would be replaced.
    // The same table and id give the same GUID again, so ids must not repeat within a table.
    void put(const QString& table, qint64 id, QJsonObject payload)
    {
        const QString guid = guidFor(table, id);
        payload.insert(QStringLiteral("id"), id);
        payload.insert(guidColumn(table), guid);
        sync_.putRow(table, guid, payload);
        // Remembers a table once, at its first row. The list is short, so searching it for each
        // row costs little.
        if (!tables_.contains(table)) tables_.append(table);
    }

    QStringList tables() const { return tables_; }

private:
    ErpSimSync& sync_;
    // In order of first use; seedDemoCatalogue sorts its copy before returning it.
    QStringList tables_;
};

// Numbers the rows from 1 in the order given, which is what turns a table's position into an id.
// It fits tables of a code and a description; those with a parent or further columns are written
// by their own loops.
void putCodeRows(Writer& out, const QString& table, const auto& rows)
{
    qint64 id = 0;
    for (const auto& row : rows) {
        out.put(table, ++id,
                {{QStringLiteral("code"), QLatin1String(row.code)},
                 {QStringLiteral("description"), QLatin1String(row.description)}});
    }
}

// Writes the company, branches, currencies, devices and tills. The rows quote one another by
// literal id, so a number changed here must be followed through the other rows. The port affects
// nothing but the address given for the card terminals.
void seedOrganisation(Writer& out, quint16 cardTerminalPort)
{
    out.put(QStringLiteral("company"), companyId,
            {{QStringLiteral("company_name"), QStringLiteral("Valtora Demo Retail (Pty) Ltd")},
             {QStringLiteral("address"), QStringLiteral("44 Jan Smuts Avenue")},
             {QStringLiteral("city"), QStringLiteral("Johannesburg")},
             {QStringLiteral("state"), QStringLiteral("Gauteng")},
             {QStringLiteral("country"), QStringLiteral("South Africa")},
             {QStringLiteral("zip_code"), QStringLiteral("2193")},
             {QStringLiteral("phone"), QStringLiteral("+27 11 555 0100")},
             {QStringLiteral("email"), QStringLiteral("hello@valtora-demo.example")},
             {QStringLiteral("internet_site"), QStringLiteral("www.valtora-demo.example")},
             {QStringLiteral("vat_no"), QStringLiteral("4010203040")},
             {QStringLiteral("crn"), QStringLiteral("2019/123456/07")},
             {QStringLiteral("inv_message"), QStringLiteral("Thank you for shopping with us.")},
             {QStringLiteral("sale_condition"), QStringLiteral("Exchanges within 30 days with this receipt.")}});

    // Group 1 covers the whole company, 2 the Gauteng shop and 3 duty free. Employees quote these
    // ids in branchGroup, and the branch_set rows below fill the groups.
    const QString branchGroup = QStringLiteral("branch_group");
    out.put(branchGroup, 1,
            {{QStringLiteral("code"), QStringLiteral("ALL")},
             {QStringLiteral("description"), QStringLiteral("All branches")}});
    out.put(branchGroup, 2,
            {{QStringLiteral("code"), QStringLiteral("GP")},
             {QStringLiteral("description"), QStringLiteral("Gauteng retail")}});
    out.put(
        branchGroup, 3,
        {{QStringLiteral("code"), QStringLiteral("DF")}, {QStringLiteral("description"), QStringLiteral("Duty free")}});

    out.put(QStringLiteral("curr_code"), 1,
            {{QStringLiteral("code"), QStringLiteral("ZAR")},
             {QStringLiteral("description"), QStringLiteral("South African rand")},
             {QStringLiteral("symbol"), QStringLiteral("R")},
             {QStringLiteral("rate"), 1}});
    // The rand has rate 1 and the other two currencies are quoted against it.
    out.put(QStringLiteral("curr_code"), 2,
            {{QStringLiteral("code"), QStringLiteral("USD")},
             {QStringLiteral("description"), QStringLiteral("US dollar")},
             {QStringLiteral("symbol"), QStringLiteral("$")},
             {QStringLiteral("rate"), 18.25}});
    out.put(QStringLiteral("curr_code"), 3,
            {{QStringLiteral("code"), QStringLiteral("EUR")},
             {QStringLiteral("description"), QStringLiteral("Euro")},
             {QStringLiteral("symbol"), QStringLiteral("€")},
             {QStringLiteral("rate"), 19.4}});

    // Charges VAT (vat_branch 1), unlike the airport. employee_id 2 is the Rosebank supervisor,
    // and next_terminal is one more than the three tills that terminals() lists for this branch.
    const QJsonObject rosebank{
        {QStringLiteral("branch_code"), QStringLiteral("JHB01")},
        {QStringLiteral("branch_name"), QStringLiteral("Rosebank")},
        {QStringLiteral("address"), QStringLiteral("Shop 12, The Zone, Oxford Road")},
        {QStringLiteral("city"), QStringLiteral("Johannesburg")},
        {QStringLiteral("state"), QStringLiteral("Gauteng")},
        {QStringLiteral("country"), QStringLiteral("South Africa")},
        {QStringLiteral("zip_code"), QStringLiteral("2196")},
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("employee_id"), 2},
        {QStringLiteral("phone"), QStringLiteral("+27 11 555 0112")},
        {QStringLiteral("email"), QStringLiteral("rosebank@valtora-demo.example")},
        {QStringLiteral("internet_site"), QStringLiteral("www.valtora-demo.example")},
        {QStringLiteral("vat_branch"), 1},
        {QStringLiteral("use_salesperson"), 0},
        {QStringLiteral("use_rfid"), 1},
        {QStringLiteral("next_terminal"), 4},
        {QStringLiteral("branch_message"), QStringLiteral("Rosebank, open daily 09:00 to 18:00.")},
        {QStringLiteral("branch_condition"), QStringLiteral("Lay-bys expire after 90 days.")},
        {QStringLiteral("is_warehouse"), 0}};
    out.put(QStringLiteral("branch"), 1, rosebank);
    // vat_branch is 0 here, in step with the airport tills selling from the DFPRICE list.
    // employee_id 4 is the airport's supervisor, and next_terminal 3 follows its two tills.
    const QJsonObject airport{
        {QStringLiteral("branch_code"), QStringLiteral("ORT01")},
        {QStringLiteral("branch_name"), QStringLiteral("O.R. Tambo Duty Free")},
        {QStringLiteral("address"), QStringLiteral("International Departures, Pier B")},
        {QStringLiteral("city"), QStringLiteral("Kempton Park")},
        {QStringLiteral("state"), QStringLiteral("Gauteng")},
        {QStringLiteral("country"), QStringLiteral("South Africa")},
        {QStringLiteral("zip_code"), QStringLiteral("1627")},
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("employee_id"), 4},
        {QStringLiteral("phone"), QStringLiteral("+27 11 555 0177")},
        {QStringLiteral("email"), QStringLiteral("airport@valtora-demo.example")},
        {QStringLiteral("vat_branch"), 0},
        {QStringLiteral("use_salesperson"), 0},
        {QStringLiteral("use_rfid"), 1},
        {QStringLiteral("next_terminal"), 3},
        {QStringLiteral("branch_message"), QStringLiteral("Duty free: keep your boarding pass ready.")},
        {QStringLiteral("branch_condition"), QStringLiteral("Goods are sold for export only.")},
        {QStringLiteral("is_warehouse"), 0}};
    out.put(QStringLiteral("branch"), 2, airport);

    const QString branchSet = QStringLiteral("branch_set");
    // The duty-free group holds Rosebank too, so that the airport's supervisor has a branch to send to.
    const std::array<std::pair<qint64, qint64>, 5> sets{{{1, 1}, {1, 2}, {2, 1}, {3, 2}, {3, 1}}};
    // The pairs read group first, then branch: {3, 1} puts Rosebank into the duty-free group.
    // setId merely numbers the rows.
    qint64 setId = 0;
    for (const auto& [group, branch] : sets) {
        out.put(branchSet, ++setId,
                {{QStringLiteral("branch_group_id"), group}, {QStringLiteral("branch_id"), branch}});
    }

    putCodeRows(out, QStringLiteral("device_type"),
                std::array{CodeRow{"PAYTERM", "Card payment terminal"}, CodeRow{"SCALE", "Counter scale"}});
    // Both card terminals answer on this machine: tools/card-terminal-sim listens on 127.0.0.1:45001,
    // or on the port a test's stand-in was given.
    const QString device = QStringLiteral("device");
    const QString cardTerminal = cardTerminalPort == 0 ? QStringLiteral("127.0.0.1")
                                                       : QStringLiteral("127.0.0.1:%1").arg(cardTerminalPort);
    // Device ids 1 to 3 are quoted by the terminal_device rows below, and device_type_id by
    // position in the list above: 1 for card terminals, 2 for scales.
    out.put(device, 1,
            {{QStringLiteral("code"), QStringLiteral("PAYTERM-JHB01-1")},
             {QStringLiteral("description"), QStringLiteral("Rosebank till 1 card terminal")},
             {QStringLiteral("device_type_id"), 1},
             {QStringLiteral("ip_address"), cardTerminal}});
    out.put(device, 2,
            {{QStringLiteral("code"), QStringLiteral("PAYTERM-ORT01-1")},
             {QStringLiteral("description"), QStringLiteral("Airport till 1 card terminal")},
             {QStringLiteral("device_type_id"), 1},
             {QStringLiteral("ip_address"), cardTerminal}});
    out.put(device, 3,
            {{QStringLiteral("code"), QStringLiteral("SCALE-JHB01-1")},
             {QStringLiteral("description"), QStringLiteral("Rosebank deli scale")},
             {QStringLiteral("device_type_id"), 2}});

    // The same list feeds the description, so the tills shown to a user are the ones written.
    for (const TerminalRow& row : terminals()) {
        const DemoTerminal& terminal = row.terminal;
        // The next_ counters and the shift start at 1, as for a till that has not traded yet. The
        // printer column is sent for every till, but holds null except at terminal 1, since a
        // default QJsonValue is null.
        out.put(QStringLiteral("branch_terminal"), terminal.id,
                {{QStringLiteral("branch_id"), terminal.branchId},
                 {QStringLiteral("terminal_no"), terminal.terminalNo},
                 {QStringLiteral("activated"), 1},
                 {QStringLiteral("next_invoice"), 1},
                 {QStringLiteral("next_quotation"), 1},
                 {QStringLiteral("next_credit_note"), 1},
                 {QStringLiteral("next_pay_out"), 1},
                 {QStringLiteral("next_payment"), 1},
                 {QStringLiteral("next_ibt"), 1},
                 {QStringLiteral("next_customer"), 1},
                 {QStringLiteral("current_shift"), 1},
                 {QStringLiteral("use_cash_pay"), 1},
                 {QStringLiteral("use_ccard_pay"), row.cashOnly == 1 ? 0 : 1},
                 {QStringLiteral("use_cheque_pay"), 0},
                 {QStringLiteral("use_cnote_pay"), row.cashOnly == 1 ? 0 : 1},
                 {QStringLiteral("use_eftpay"), row.cashOnly == 1 ? 0 : 1},
                 {QStringLiteral("use_vcr_pay"), 0},
                 {QStringLiteral("cash_only"), row.cashOnly},
                 {QStringLiteral("cash_float"), 500},
                 {QStringLiteral("use_debtor"), row.debtor},
                 {QStringLiteral("use_lay_buy"), row.layBy},
                 {QStringLiteral("use_refund"), row.refund},
                 {QStringLiteral("print_invoice"), 1},
                 {QStringLiteral("invoice_copies"), 1},
                 {QStringLiteral("price_field"), QLatin1String(row.priceField)},
                 // Labels print on the CUPS PDF queue of scripts/start-cups-pdf at Rosebank's till 1.
                 {QStringLiteral("bar_code_printer"), terminal.id == 1 ? QJsonValue(QStringLiteral("ValtoraPDF")) : QJsonValue()},
                 {QStringLiteral("curr_code_id"), 1}});
    }
    // Ties devices to tills: terminals 1 and 4, the two described as having a card terminal, get
    // devices 1 and 2.
    const QString terminalDevice = QStringLiteral("terminal_device");
    out.put(terminalDevice, 1,
            {{QStringLiteral("branch_terminal_id"), 1},
             {QStringLiteral("device_id"), 1},
             {QStringLiteral("ip_address"), cardTerminal}});
    out.put(terminalDevice, 2,
            {{QStringLiteral("branch_terminal_id"), 4},
             {QStringLiteral("device_id"), 2},
             {QStringLiteral("ip_address"), cardTerminal}});
    // Till 1 has a second device, the deli scale. Its row carries no address, like the device row
    // it points to.
    out.put(terminalDevice, 3, {{QStringLiteral("branch_terminal_id"), 1}, {QStringLiteral("device_id"), 3}});
}

// Writes staff with their permissions, then customers. The seed reaches nothing here but the
// password salts; names, rights and balances are fixed.
void seedPeople(Writer& out, std::uint64_t seed)
{
    const std::vector<EmployeeRow> rows = employees();

    // bcrypt is slow on purpose; the handful of hashes are made side by side.
    std::vector<std::future<QString>> hashes;
    hashes.reserve(rows.size());
    for (const EmployeeRow& row : rows) {
        // launch::async rules out deferred tasks, which would hash one after another at get(). The
        // arguments are copied into the task, and salt value 7 sets these hashes apart from the
        // product hashes of the same ids.
        hashes.push_back(
            std::async(std::launch::async, bcryptHash, row.login.password, mix(seed, row.login.employeeId, 7)));
    }

    // Order fixes the ids: cashiers become group 1 and supervisors group 2, as cashierGroup and
    // supervisorGroup expect.
    putCodeRows(out, QStringLiteral("employee_group"),
                std::array{CodeRow{"CASHIER", "Cashiers"}, CodeRow{"SUPERVISOR", "Supervisors"}});
    for (const PosFunctionRow& function : posFunctions) {
        out.put(QStringLiteral("pos_function"), function.id,
                {{QStringLiteral("description"), QLatin1String(function.description)}});
    }

    // Running row ids for the two link tables, which have no natural number of their own. They
    // keep counting across employees so that no id repeats.
    qint64 membership = 0;
    qint64 grant = 0;
    // An index is used because rows and hashes are walked in step. get() waits for the hash,
    // passes on an exception thrown while making it, and may be called once per future.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const EmployeeRow& row = rows[i];
        const DemoLogin& login = row.login;
        QJsonObject employee{
            {QStringLiteral("title"), QLatin1String(row.title)},
            {QStringLiteral("first_name"), QLatin1String(row.firstName)},
            {QStringLiteral("surname"), QLatin1String(row.surname)},
            {QStringLiteral("login_name"), login.loginName},
            {QStringLiteral("password"), hashes[i].get()},
            {QStringLiteral("email"), login.loginName + QStringLiteral("@valtora-demo.example")},
            {QStringLiteral("cell"), QStringLiteral("+27 82 555 01%1").arg(login.employeeId, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("discount"), row.discountLimit},
            {QStringLiteral("level"), row.group == supervisorGroup ? 2 : 1},
            {QStringLiteral("branch_id"), login.branchId},
            {QStringLiteral("enabled"), login.enabled ? 1 : 0},
            {QStringLiteral("administrator"), 0}};
        // An employee without an authorisation code gets no auth_code column at all, rather than
        // an empty one.
        if (!login.authCode.isEmpty()) employee.insert(QStringLiteral("auth_code"), login.authCode);
        // With one employee_branch row per employee, the employee's own id can serve as the row id
        // there too.
        out.put(QStringLiteral("employee"), login.employeeId, employee);
        out.put(
            QStringLiteral("employee_branch"), login.employeeId,
            {{QStringLiteral("employee_id"), login.employeeId}, {QStringLiteral("branch_group_id"), row.branchGroup}});
        out.put(QStringLiteral("emp_grp_set"), ++membership,
                {{QStringLiteral("employee_group_id"), row.group}, {QStringLiteral("employee_id"), login.employeeId}});
        // The ERP grants functions to groups and hands the terminal one row per employee and
        // function, with the permission the employee's group gives.
        for (const PosFunctionRow& function : posFunctions) {
            // Cashiers get rows as well, with permission 0, so a denial is stated and not left to
            // a missing row. Five employees and fifteen functions make 75 rows.
            out.put(QStringLiteral("user_function"), ++grant,
                    {{QStringLiteral("employee_id"), login.employeeId},
                     {QStringLiteral("pos_function_id"), function.id},
                     {QStringLiteral("permission"), row.group == supervisorGroup ? 1 : 0}});
        }
    }

    // Amounts are in cents and pass through money() when written; withoutVat and cashOnly are 0 or
    // 1.
    struct CustomerRow {
        const char* number;
        const char* firstName;
        const char* surname;
        const char* company;
        const char* type;
        int discount;
        int withoutVat;
        int cashOnly;
        qint64 balanceCents;
        qint64 creditLimitCents;
        const char* vatNo;
    };
    // The entries differ so that each tries another case: a plain cash customer, a debtor with 5%
    // discount and 3180.45 owing, a debtor limited to cash, and a buyer exempt from VAT.
    const std::array customers{
        CustomerRow{"C000001", "Naledi", "Khumalo", "", "CASH", 0, 0, 0, 0, 0, ""},
        CustomerRow{"D000001", "Andile", "Nkosi", "Karoo Outfitters (Pty) Ltd", "DEBTOR", 5, 0, 0, 318045, 2500000,
                    "4123456789"},
        CustomerRow{"D000002", "Grace", "Pillay", "Bayside Guest House", "DEBTOR", 0, 0, 1, 0, 500000, ""},
        CustomerRow{"C000002", "Miguel", "Ferreira", "Consulate of Portugal", "CASH", 0, 1, 0, 0, 0, ""},
        CustomerRow{"C000003", "Emma", "van der Merwe", "", "CASH", 0, 0, 0, 0, 0, ""}};
    qint64 customerId = 0;
    for (const CustomerRow& row : customers) {
        ++customerId;
        const QString first = QLatin1String(row.firstName);
        const QString surname = QLatin1String(row.surname);
        // The email is made from the lower-cased name with spaces taken out, since a surname of
        // several words would otherwise break the address. The phone numbers end in the id padded
        // to two digits, which has room for 99 customers.
        out.put(QStringLiteral("customer"), customerId,
                {{QStringLiteral("customer_no"), QLatin1String(row.number)},
                 {QStringLiteral("first_name"), first},
                 {QStringLiteral("surname"), surname},
                 {QStringLiteral("company"), QLatin1String(row.company)},
                 {QStringLiteral("email"),
                  (first + u'.' + surname).toLower().remove(u' ') + QStringLiteral("@example.com")},
                 {QStringLiteral("cell"), QStringLiteral("+27 83 555 02%1").arg(customerId, 2, 10, QLatin1Char('0'))},
                 {QStringLiteral("phone"), QStringLiteral("+27 11 555 03%1").arg(customerId, 2, 10, QLatin1Char('0'))},
                 {QStringLiteral("address"), QStringLiteral("%1 Main Road").arg(10 + customerId * 7)},
                 {QStringLiteral("city"), QStringLiteral("Johannesburg")},
                 {QStringLiteral("state"), QStringLiteral("Gauteng")},
                 {QStringLiteral("country"), QStringLiteral("South Africa")},
                 {QStringLiteral("zip_code"), QStringLiteral("2001")},
                 {QStringLiteral("vat_no"), QLatin1String(row.vatNo)},
                 {QStringLiteral("type"), QLatin1String(row.type)},
                 {QStringLiteral("discount"), row.discount},
                 {QStringLiteral("without_vat"), row.withoutVat},
                 {QStringLiteral("cash_only"), row.cashOnly},
                 {QStringLiteral("balance"), money(row.balanceCents)},
                 {QStringLiteral("credit_limit"), money(row.creditLimitCents)}});
    }
}

// Writes the lists that product rows point to. Ids come from the order of the tables, so
// productRow and this function must read the same arrays.
void seedReferenceData(Writer& out)
{
    // productRow quotes ids 1 and 3 and repeats their percentages in vat_perc, so a changed rate
    // has to be changed there too. The duty-free price also has the 15% worked into its formula.
    out.put(QStringLiteral("vat"), 1,
            {{QStringLiteral("code"), QStringLiteral("STD")},
             {QStringLiteral("description"), QStringLiteral("Standard rate")},
             {QStringLiteral("percentage"), 15}});
    out.put(QStringLiteral("vat"), 2,
            {{QStringLiteral("code"), QStringLiteral("ZERO")},
             {QStringLiteral("description"), QStringLiteral("Zero rated")},
             {QStringLiteral("percentage"), 0}});
    out.put(QStringLiteral("vat"), 3,
            {{QStringLiteral("code"), QStringLiteral("EXEMPT")},
             {QStringLiteral("description"), QStringLiteral("Exempt")},
             {QStringLiteral("percentage"), 0}});

    // pay_type has columns that putCodeRows does not write, so it is numbered by hand in the same
    // way, starting at 1.
    qint64 payTypeId = 0;
    for (const PayTypeRow& row : payTypes) {
        out.put(QStringLiteral("pay_type"), ++payTypeId,
                {{QStringLiteral("code"), QLatin1String(row.code)},
                 {QStringLiteral("description"), QLatin1String(row.description)},
                 {QStringLiteral("cash_payment"), row.cash},
                 {QStringLiteral("is_pos"), 1}});
    }

    qint64 supplierId = 0;
    for (const CodeRow& row : suppliers) {
        out.put(QStringLiteral("supplier"), ++supplierId,
                {{QStringLiteral("code"), QLatin1String(row.code)},
                 {QStringLiteral("name"), QLatin1String(row.description)},
                 {QStringLiteral("city"), QStringLiteral("Cape Town")},
                 {QStringLiteral("country"), QStringLiteral("South Africa")}});
    }

    putCodeRows(out, QStringLiteral("brand"), brands);
    // Counts on across both branches: seven rows for Rosebank and six for the airport, with no gap
    // where a brand is skipped.
    qint64 allocation = 0;
    for (const DemoBranch& branch : branches()) {
        for (qint64 brand = 1; brand <= static_cast<qint64>(brands.size()); ++brand) {
            // Leaving the row out is what marks the brand as not sold at the airport. Product 44
            // carries this brand for that purpose.
            if (branch.id == 2 && brand == rosebankOnlyBrand) continue;
            out.put(QStringLiteral("branch_brands"), ++allocation,
                    {{QStringLiteral("branch_id"), branch.id}, {QStringLiteral("brand_id"), brand}});
        }
    }

    putCodeRows(out, QStringLiteral("icategory"), categories);
    // Groups and subgroups need a parent column as well, so they are numbered here by position,
    // the same way as putCodeRows does it.
    qint64 groupId = 0;
    for (const GroupRow& row : groups) {
        out.put(QStringLiteral("igroup"), ++groupId,
                {{QStringLiteral("code"), QLatin1String(row.code)},
                 {QStringLiteral("description"), QLatin1String(row.description)},
                 {QStringLiteral("icategory_id"), row.parent}});
    }
    qint64 subgroupId = 0;
    for (const GroupRow& row : subgroups) {
        out.put(QStringLiteral("isgroup"), ++subgroupId,
                {{QStringLiteral("code"), QLatin1String(row.code)},
                 {QStringLiteral("description"), QLatin1String(row.description)},
                 {QStringLiteral("igroup_id"), row.parent}});
    }
    putCodeRows(out, QStringLiteral("season"), seasons);
    putCodeRows(out, QStringLiteral("colour"), colours);
    putCodeRows(out, QStringLiteral("size"), sizes);
    putCodeRows(out, QStringLiteral("style"), styles);

    out.put(QStringLiteral("sys_defaults"), 1, {{QStringLiteral("use_salesperson"), 0}});
    // CodeRow is reused with another meaning: its description field holds the attribute's value.
    // The readable names stand in attributeNames, which must keep the same length and order
    // because the loop indexes both arrays together.
    const std::array attributes{CodeRow{"COUNTRY", "ZA"}, CodeRow{"BASE_CURRENCY", "ZAR"},
                                CodeRow{"VAT_PERCENTAGE", "15"}};
    const std::array attributeNames{"Country of the company", "Currency of the books", "Standard VAT rate"};
    qint64 attributeId = 0;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        out.put(QStringLiteral("system_attributes"), ++attributeId,
                {{QStringLiteral("code"), QLatin1String(attributes[i].code)},
                 {QStringLiteral("description"), QLatin1String(attributeNames[i])},
                 {QStringLiteral("value"), QLatin1String(attributes[i].description)}});
    }
}

// Ids start at 1 and array indexes at 0, hence the subtraction. There is no range check, so the id
// must be one of 1 to 15.
qint64 subgroupParent(qint64 subgroup)
{
    return subgroups[static_cast<std::size_t>(subgroup - 1)].parent;
}

// Takes the next step up, for ids 1 to 9. Subgroup 13 leads to group 8, and group 8 to category 4.
qint64 groupParent(qint64 group)
{
    return groups[static_cast<std::size_t>(group - 1)].parent;
}

// One product's columns. Products are built from their id and the seed alone.
QJsonObject productRow(qint64 id, std::uint64_t seed)
{
    // One 64-bit hash supplies all the choices. They are taken from different shifts of it so
    // that, for instance, brand and colour do not move in step. Changing a shift or a modulus
    // alters the existing products.
    const std::uint64_t h = mix(seed, id);
    const Item& item = items[h % items.size()];
    // One less than the number of brands, which leaves ids 1 to 6 and keeps the Rosebank-only
    // brand out of ordinary products.
    qint64 brand = 1 + static_cast<qint64>((h >> 8) % (brands.size() - 1));
    const qint64 colour = 1 + static_cast<qint64>((h >> 16) % colours.size());
    qint64 size = oneSize;
    // The offset selects the stretch in sizes: a remainder of 3 gives apparel id 4, "L", while for
    // shoes in the next line it gives id 9, "9".
    if (item.sizing == Sizing::apparel) size = 1 + static_cast<qint64>((h >> 20) % 5);
    if (item.sizing == Sizing::shoes) size = 6 + static_cast<qint64>((h >> 20) % 5);
    const qint64 season = 1 + static_cast<qint64>((h >> 24) % seasons.size());
    const qint64 style = 1 + static_cast<qint64>((h >> 28) % styles.size());
    // Both limits count, so 149 to 349 makes 201 possible prices. Without the + 1 the highest
    // could not be drawn.
    const auto span = static_cast<std::uint64_t>(item.highestRands - item.lowestRands + 1);
    qint64 priceCents = (item.lowestRands + static_cast<qint64>((h >> 32) % span)) * 100 + 99;
    qint64 subgroup = item.subgroup;
    qint64 supplier = item.supplier;
    qint64 vat = 1;
    int vatPercentage = 15;
    int weighted = 0;
    int manualPricing = 0;
    int inventory = 1;
    int obsolete = 0;
    // Every twenty-fifth product is on promotion; product 45 is added by its case below.
    bool promotion = id % 25 == 0;
    // Built ahead of the switch because the discontinued product puts a prefix in front of the
    // generated text.
    QString description = QLatin1String(brands[static_cast<std::size_t>(brand - 1)].description) + u' ' +
                          QLatin1String(item.noun) + u' ' +
                          QLatin1String(colours[static_cast<std::size_t>(colour - 1)].description);
    if (size != oneSize) description += u' ' + QLatin1String(sizes[static_cast<std::size_t>(size - 1)].code);

    // Replaces the generated values for the named products. What a case does not set keeps its
    // value from the hash, and a brand of 0 means that the product has none.
    switch (id) {
    // The price is for one kilogram. weighted is also written as decqty, which lets the quantity
    // have decimals, as in the 0.350 of the sample barcode.
    case special::weighed:
        description = QStringLiteral("Beef biltong, sliced (per kg)");
        subgroup = snacksSubgroup;
        supplier = 3;
        brand = 0;
        priceCents = 38999;
        weighted = 1;
        size = oneSize;
        break;
    // A service, so inventory is 0 and no stock is kept for it. manualPricing marks that the
    // cashier types the price, which the sample barcode list relies on.
    case special::manualPrice:
        description = QStringLiteral("Trouser hemming (price on request)");
        subgroup = hemmingSubgroup;
        supplier = 1;
        brand = 0;
        priceCents = 8000;
        manualPricing = 1;
        inventory = 0;
        size = oneSize;
        break;
    case special::obsolete:
        description = QStringLiteral("Discontinued: ") + description;
        obsolete = 1;
        break;
    // The brand is the point of this product: the airport has no branch_brands row for it, which
    // makes the sale there a refusal.
    case special::unallocatedAtAirport:
        brand = rosebankOnlyBrand;
        description = QStringLiteral("Atelier Export Tailored blazer Navy L");
        priceCents = 249999;
        break;
    case special::promoted:
        promotion = true;
        break;
    // VAT id and percentage are set together; 3 is the exempt rate written by seedReferenceData,
    // and leaving 15 beside it would contradict that row.
    case special::vatExempt:
        description = QStringLiteral("Brown bread loaf 700 g");
        subgroup = breadSubgroup;
        supplier = 3;
        brand = 0;
        priceCents = 2199;
        vat = 3;
        vatPercentage = 0;
        size = oneSize;
        break;
    // Both kit prices equal the sum of their component lines in seedProducts: 39999 + 2 * 30000 =
    // 99999 here, and 59999 + 59999 + 30001 = 149999 for the next one. Change them together.
    case special::kitA:
        description = QStringLiteral("Weekend gift set (3 items)");
        priceCents = 99999;
        break;
    case special::kitB:
        description = QStringLiteral("Office starter kit (3 items)");
        priceCents = 149999;
        break;
    case special::longDescription:
        description = QStringLiteral("Relaxed-fit linen-blend short-sleeve camp-collar shirt with coconut buttons, washed sand");
        break;
    default:
        break;
    }
    // Looked up after the switch, since a special product may have moved to another subgroup.
    // Deriving group and category from it keeps the three levels in agreement.
    const qint64 group = subgroupParent(subgroup);

    // dfprice divides by 1.15 in whole cents; adding 57, half of 115 rounded down, rounds to the
    // nearest cent. For 38999 that is (3899900 + 57) / 115 = 33912, or 339.12. The cost is set at
    // 52% of the price.
    QJsonObject row{{QStringLiteral("ean"), productEan(id)},
                    {QStringLiteral("int_ean"), internalEan(id)},
                    {QStringLiteral("supp_ref"), QStringLiteral("SR-%1").arg(id, 6, 10, QLatin1Char('0'))},
                    {QStringLiteral("description"), description},
                    {QStringLiteral("supplier_id"), supplier},
                    {QStringLiteral("icategory_id"), groupParent(group)},
                    {QStringLiteral("igroup_id"), group},
                    {QStringLiteral("isgroup_id"), subgroup},
                    {QStringLiteral("season_id"), season},
                    {QStringLiteral("style_id"), style},
                    {QStringLiteral("size_id"), size},
                    {QStringLiteral("vat_id"), vat},
                    {QStringLiteral("vat_perc"), vatPercentage},
                    {QStringLiteral("price"), money(priceCents)},
                    {QStringLiteral("last_cost"), money(percentOf(priceCents, 52))},
                    // Price list 1 is the staff price; duty free sells without the 15% VAT.
                    {QStringLiteral("price_l1"), money(percentOf(priceCents, 90))},
                    {QStringLiteral("dfprice"), money((priceCents * 100 + 57) / 115)},
                    {QStringLiteral("weighted"), weighted},
                    {QStringLiteral("decqty"), weighted},
                    {QStringLiteral("manual_pricing"), manualPricing},
                    {QStringLiteral("inventory"), inventory},
                    {QStringLiteral("obsolete"), obsolete}};
    // A product without a brand lacks the column; a 0 would point to a brand row that does not
    // exist.
    if (brand > 0) row.insert(QStringLiteral("brand_id"), brand);
    // Food and alterations have no colour. The test goes by subgroup, so another product placed in
    // one of these three would lose its colour too.
    if (subgroup != snacksSubgroup && subgroup != hemmingSubgroup && subgroup != breadSubgroup) {
        row.insert(QStringLiteral("colour_id"), colour);
    }
    // The three promotion columns are written together or not at all. The promotional price is 80%
    // of the normal one, which is the 20% off named in the barcode list.
    if (promotion) {
        row.insert(QStringLiteral("promo_price"), money(percentOf(priceCents, 80)));
        row.insert(QStringLiteral("promo_st_date"), promotionStart);
        row.insert(QStringLiteral("promo_en_date"), promotionEnd);
    }
    return row;
}

// Writes products, then kits and tags that refer to them by id. Kit and tag ids are counted here,
// and barcodes() depends on the tag count.
void seedProducts(Writer& out, const DemoCatalogueOptions& options)
{
    const QString product = QStringLiteral("product");
    // Ids run from 1 without gaps. A larger catalogue adds products after the existing ones and
    // leaves those as they were, since a row depends on its id and the seed alone.
    for (qint64 id = 1; id <= options.products; ++id)
        out.put(product, id, productRow(id, options.seed));

    // A kit row names the kit's own product and one component with its quantity and share of the price.
    struct KitLine {
        qint64 kit;
        qint64 component;
        int quantity;
        // The price of a single unit of the component, so a line is worth quantity times this.
        qint64 priceCents;
    };
    // The last three components, 34 to 36, are ordinary products without a named constant.
    std::vector<KitLine> kits{{special::kitA, special::plainA, 1, 39999},
                              {special::kitA, special::plainC, 2, 30000},
                              {special::kitB, 34, 1, 59999},
                              {special::kitB, 35, 1, 59999},
                              {special::kitB, 36, 1, 30001}};
    // Larger catalogues carry a kit per hundred products, made of the two products before it.
    for (qint64 id = 100; id <= options.products; id += 100) {
        // Product 100 becomes a kit of 99 and 98, product 200 one of 199 and 198. Their component
        // prices are written as 0, unlike those of the two gift sets.
        kits.push_back({id, id - 1, 1, 0});
        kits.push_back({id, id - 2, 1, 0});
    }
    qint64 kitId = 0;
    for (const KitLine& line : kits) {
        out.put(QStringLiteral("kit"), ++kitId,
                {{QStringLiteral("kit_product_id"), line.kit},
                 {QStringLiteral("product_id"), line.component},
                 {QStringLiteral("quantity"), line.quantity},
                 {QStringLiteral("price"), money(line.priceCents)}});
    }

    // Free tags, and at Rosebank one sold and one disabled tag that the terminal must refuse.
    const QString tags = QStringLiteral("rfid_tag");
    // Runs on through both loops below. Twenty products with three tags use 1 to 60 and ten with
    // two tags use 61 to 80; barcodes() quotes tags 1, 3 and 61, so the counts must not shift.
    qint64 tagId = 0;
    for (qint64 id = special::firstTaggedAtRosebank; id <= special::lastTaggedAtRosebank; ++id) {
        for (int copy = 0; copy < 3; ++copy) {
            ++tagId;
            QJsonObject tag{{QStringLiteral("tag_id"), tagCode(tagId)},
                            {QStringLiteral("ean"), productEan(id)},
                            {QStringLiteral("product_id"), id},
                            {QStringLiteral("branch_id"), 1},
                            {QStringLiteral("enabled"), 1},
                            {QStringLiteral("disabled"), 0},
                            {QStringLiteral("date_enabled"), QStringLiteral("2026-11-02 09:00:00")}};
            // This is tag 3, the third of product 1. It stays enabled, so the sold date alone
            // shows that it is gone; barcodes() lists it as refused.
            if (id == 1 && copy == 2) tag.insert(QStringLiteral("sold_date"), QStringLiteral("2026-11-20 14:31:07"));
            // Tag 6, the third of product 2. The insert replaces the 0 set above, and the reason
            // and date are columns that no other tag carries.
            if (id == 2 && copy == 2) {
                tag.insert(QStringLiteral("disabled"), 1);
                tag.insert(QStringLiteral("disabled_reason"), QStringLiteral("Damaged"));
                tag.insert(QStringLiteral("date_disabled"), QStringLiteral("2026-11-21 10:02:44"));
            }
            out.put(tags, tagId, tag);
        }
    }
    int billOfEntryLine = 0;
    for (qint64 id = special::firstTaggedAtAirport; id <= special::lastTaggedAtAirport; ++id) {
        for (int copy = 0; copy < 2; ++copy) {
            ++tagId;
            out.put(tags, tagId,
                    {{QStringLiteral("tag_id"), tagCode(tagId)},
                     {QStringLiteral("ean"), productEan(id)},
                     {QStringLiteral("product_id"), id},
                     {QStringLiteral("branch_id"), 2},
                     {QStringLiteral("enabled"), 1},
                     {QStringLiteral("disabled"), 0},
                     {QStringLiteral("boe_ref"), tagBillOfEntry},
                     {QStringLiteral("boe_line"), QString::number(++billOfEntryLine)},
                     {QStringLiteral("date_enabled"), QStringLiteral("2026-11-03 08:15:00")}});
        }
    }
}

// Passes on the login part of the employees. The disabled one is included, so that a refused login
// can be tried.
QList<DemoLogin> logins()
{
    QList<DemoLogin> result;
    for (const EmployeeRow& row : employees())
        result.append(row.login);
    return result;
}

// Lists codes to scan with the branch and the result to expect. They are made by the same
// functions that seed the rows, so codes and data agree; the expected outcomes are stated by hand
// and must be revised when a special product changes.
QList<DemoBarcode> barcodes()
{
    using Outcome = DemoBarcode::Outcome;
    constexpr qint64 rosebank = 1;
    constexpr qint64 airport = 2;
    const QString billOfEntry = u'-' + tagBillOfEntry + u'-';
    return {
        {productEan(special::plainA), rosebank, Outcome::sells, QStringLiteral("a plain product")},
        {internalEan(special::plainA), rosebank, Outcome::sells,
         QStringLiteral("the same product by its internal code")},
        {productEan(special::plainB), rosebank, Outcome::sells, QStringLiteral("another plain product")},
        {productEan(special::promoted), rosebank, Outcome::sells, QStringLiteral("a product on promotion (20% off)")},
        {QStringLiteral("W") + productEan(special::weighed) + QStringLiteral("-0.350"), rosebank, Outcome::sells,
         QStringLiteral("350 g of a product sold by weight")},
        {productEan(special::manualPrice), rosebank, Outcome::sells,
         QStringLiteral("a service whose price the cashier types")},
        {productEan(special::vatExempt), rosebank, Outcome::sells, QStringLiteral("a VAT-exempt product")},
        {productEan(special::kitA), rosebank, Outcome::sells, QStringLiteral("a gift set (kit)")},
        {productEan(special::firstTaggedAtRosebank), rosebank, Outcome::asksForTag,
         QStringLiteral("a product with RFID tags: the cashier picks the tag sold")},
        {tagCode(1), rosebank, Outcome::sells, QStringLiteral("an RFID tag of that product, scanned directly")},
        {tagCode(3), rosebank, Outcome::refused, QStringLiteral("an RFID tag already sold")},
        {productEan(special::obsolete), rosebank, Outcome::refused, QStringLiteral("a discontinued product")},
        {tagCode(61), airport, Outcome::sells,
         QStringLiteral("an RFID tag carrying its bill of entry (BOE202604, line 1)")},
        {productEan(special::plainA) + billOfEntry + QStringLiteral("7"), airport, Outcome::sells,
         QStringLiteral("a product with its bill of entry (BOE202604, line 7)")},
        {productEan(special::unallocatedAtAirport) + billOfEntry + QStringLiteral("8"), airport, Outcome::refused,
         QStringLiteral("a brand not sold at the airport")},
    };
}

// Throws for a catalogue that is too small. Kits, tags and sample barcodes quote fixed product
// ids, so a shorter run of products would leave them pointing at nothing.
void checkOptions(const DemoCatalogueOptions& options)
{
    if (options.products < DemoCatalogueOptions::minimumProducts) {
        throw std::invalid_argument("The demo catalogue needs at least " +
                                    std::to_string(DemoCatalogueOptions::minimumProducts) + " products.");
    }
}

} // namespace

// Returns the check digit, 0 to 9, or -1 when the text is not exactly twelve characters from 0 to
// 9. Callers have to tell -1 from a digit.
int ean13CheckDigit(const QString& firstTwelveDigits)
{
    if (firstTwelveDigits.size() != 12) return -1;
    int sum = 0;
    for (qsizetype i = 0; i < 12; ++i) {
        const char16_t c = firstTwelveDigits[i].unicode();
        // Compares against the plain digits because QChar::isDigit would also accept digits of
        // other scripts, for which subtracting '0' gives no usable value.
        if (c < u'0' || c > u'9') return -1;
        // From the left, the digits in odd places weigh 1 and those in even places weigh 3.
        sum += (c - u'0') * (i % 2 == 0 ? 1 : 3);
    }
    // The outer remainder handles a sum that ends in 0: 90 would give 10, which becomes 0. For
    // 600901480056 the sum is 15 + 3 * 24 = 87, so the digit is 3.
    return (10 - sum % 10) % 10;
}

// Accepts a code of thirteen characters whose last one is the check digit of the first twelve.
// Only the form is tested; whether a product has the code is not looked at.
bool isValidEan13(const QString& code)
{
    if (code.size() != 13) return false;
    const int check = ean13CheckDigit(code.left(12));
    // The test for check >= 0 comes first because -1 would make the expected character '/', the
    // one before '0', and malformed text ending in it would pass.
    return check >= 0 && code[12].unicode() == u'0' + check;
}

// Builds the description without writing a row, so it also serves when no ERP state is at hand. Of
// the options, the number of products is the one that shows in the result; the table list is
// filled in by seedDemoCatalogue.
DemoCatalogue describeDemoCatalogue(const DemoCatalogueOptions& options)
{
    checkOptions(options);
    DemoCatalogue catalogue;
    catalogue.branches = branches();
    for (const TerminalRow& row : terminals())
        catalogue.terminals.append(row.terminal);
    catalogue.logins = logins();
    catalogue.barcodes = barcodes();
    catalogue.products = options.products;
    return catalogue;
}

// The description is made first because it checks the options, so an unsuitable size throws before
// any row is written. A password that cannot be hashed throws later, from seedPeople, when the
// organisation rows have already been put.
DemoCatalogue seedDemoCatalogue(ErpSimSync& sync, const DemoCatalogueOptions& options)
{
    DemoCatalogue catalogue = describeDemoCatalogue(options);
    Writer out(sync);
    seedOrganisation(out, options.cardTerminalPort);
    seedPeople(out, options.seed);
    seedReferenceData(out);
    seedProducts(out, options);
    // Read after the seeding calls, since the writer learns the tables as rows pass through.
    // Sorting makes the list independent of the order of those calls.
    catalogue.tables = out.tables();
    catalogue.tables.sort();
    return catalogue;
}

// Makes the credentials of one demo device and registers them with the state. The device id and
// tenant are fixed, but the token differs on each call, unlike the catalogue with its fixed seed.
DemoDeviceProvisioning provisionDemoDevice(ErpSimState& state)
{
    std::array<quint32, 8> words{};
    // Eight 32-bit words from the system's random source give 256 bits. The seeded mix() would not
    // do here, because its output can be worked out from the seed.
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    DemoDeviceProvisioning device;
    device.companyId = companyId;
    device.deviceId = QStringLiteral("valtora-demo-device-01");
    // The URL alphabet without '=' padding lets the token travel in addresses and headers without
    // escaping. The 32 bytes become 43 characters.
    device.refreshToken =
        QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    device.tenant = ErpSimTenant{QStringLiteral("valtora_demo"), QStringLiteral("erp-db.demo.internal"), 5432};
    // Registers the same token and tenant that are returned, so the caller can present the token
    // to this state straight away.
    state.addDevice(device.refreshToken, device.tenant);
    return device;
}

} // namespace valtora::erpsim
