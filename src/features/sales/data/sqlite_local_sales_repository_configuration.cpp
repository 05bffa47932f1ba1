// The terminal's selling settings and the pay types it may take.

#include "features/sales/data/sales_row_values.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/local_sales_exception.h"

#include <QSet>
#include <QtGlobal>

#include <array>
#include <string_view>

namespace valtora {

namespace {

using namespace sales_row;

// One row: the terminal, the `config` row that must name it, its branch and company, the card
// payment device's address and the salesperson switch with its company-wide default.
const std::string configurationSql = R"sql(
SELECT bt.branch_id, bt.terminal_no, bt.price_field, bt.slip_printer, bt.curr_code_id, bt.use_lay_buy,
       bt.use_debtor, bt.use_refund, bt.invoice_copies,
       b.branch_code, b.branch_name, b.vat_branch, b.use_rfid, b.address, b.city, b.state, b.country,
       b.zip_code, b.phone, b.email, b.internet_site, b.branch_message, b.branch_condition, b.logo,
       c.vat_no AS company_vat_no, c.crn AS company_crn,
       (SELECT td.ip_address
          FROM terminal_device td
          JOIN device d ON d.id = td.device_id AND d.deleted_at IS NULL
          JOIN device_type dt ON dt.id = d.device_type_id AND dt.deleted_at IS NULL
         WHERE td.branch_terminal_id = bt.id AND td.deleted_at IS NULL
           AND UPPER(TRIM(dt.code)) = 'PAYTERM'
           AND TRIM(COALESCE(td.ip_address, ''), ' ' || char(9, 10, 13)) <> ''
         ORDER BY td.id
         LIMIT 1) AS payment_terminal_host,
       COALESCE(b.use_salesperson,
                (SELECT use_salesperson FROM sys_defaults WHERE deleted_at IS NULL ORDER BY id LIMIT 1),
                0) AS use_salesperson,
       (SELECT id FROM curr_code WHERE deleted_at IS NULL ORDER BY id LIMIT 1) AS first_currency_id
  FROM branch_terminal bt
  JOIN config cfg ON cfg.id = 1 AND cfg.branch_id = bt.branch_id AND cfg.terminal_no = bt.terminal_no
  JOIN branch b ON b.id = bt.branch_id AND b.deleted_at IS NULL
  LEFT JOIN company c ON c.id = b.company_id AND c.deleted_at IS NULL
 WHERE bt.id = ? AND bt.branch_id = ? AND bt.terminal_no = ? AND bt.activated = 1 AND bt.deleted_at IS NULL
 LIMIT 1
)sql";

// The positions of configurationSql's select list, in its order.
enum ConfigurationColumn : int {
    // readConfiguration() indexes the stepped row with these values, so a column added to or moved
    // in the select list must move here and in configurationColumnNames too. A slip would quietly
    // put one column's value into another's field.
    branchId,
    terminalNo,
    priceField,
    slipPrinter,
    currCodeId,
    useLayBuy,
    useDebtor,
    useRefund,
    invoiceCopies,
    branchCode,
    branchName,
    vatBranch,
    useRfid,
    address,
    city,
    state,
    country,
    zipCode,
    phone,
    email,
    internetSite,
    branchMessage,
    branchCondition,
    logo,
    companyVatNo,
    companyCrn,
    // Null when the terminal has no live PAYTERM device with a non-blank address; with several,
    // the one with the lowest terminal_device id wins.
    paymentTerminalHost,
    // The statement has already settled the fallback: the branch's own switch if it is not null,
    // then the first live sys_defaults row, then 0. A branch that stores 0 therefore stays off
    // even when the company default is 1.
    useSalesperson,
    firstCurrencyId,
    // Must stay last: it is 29, one more than the position of first_currency_id (28), and it sizes
    // the name array and bounds the debug check.
    configurationColumnCount
};

// The names SQLite reports for those positions; a debug build checks the statement against them.
[[maybe_unused]] constexpr std::array<std::string_view, configurationColumnCount> configurationColumnNames = {
    "branch_id",
    "terminal_no",
    "price_field",
    "slip_printer",
    "curr_code_id",
    "use_lay_buy",
    "use_debtor",
    "use_refund",
    "invoice_copies",
    "branch_code",
    "branch_name",
    "vat_branch",
    "use_rfid",
    "address",
    "city",
    "state",
    "country",
    "zip_code",
    "phone",
    "email",
    "internet_site",
    "branch_message",
    "branch_condition",
    "logo",
    "company_vat_no",
    "company_crn",
    "payment_terminal_host",
    "use_salesperson",
    "first_currency_id",
};

// Finds the terminal by the registration's three keys alone; the `config` row is not consulted
// here, unlike in configurationSql.
const std::string terminalPayFlagsSql = R"sql(
SELECT cash_only, use_cash_pay, use_ccard_pay, use_cheque_pay, use_cnote_pay, use_eftpay, use_vcr_pay
  FROM branch_terminal
 WHERE id = ? AND branch_id = ? AND terminal_no = ? AND activated = 1 AND deleted_at IS NULL
 LIMIT 1
)sql";

// The order by code is the order in which the payment types are offered, as the filters in
// readPaymentTypes() keep it.
const std::string posPayTypesSql = R"sql(
SELECT id, code, description, cash_payment FROM pay_type WHERE is_pos = 1 AND deleted_at IS NULL ORDER BY code
)sql";

// The three codes still need is_pos = 1, so an account pay type that is not open to the POS stays
// out of debtor payments as well.
const std::string debtorPayTypesSql = R"sql(
SELECT id, code, description, cash_payment
  FROM pay_type
 WHERE code IN ('SD', 'WAR', 'PCH') AND is_pos = 1 AND deleted_at IS NULL
 ORDER BY code
)sql";

// Turns the name of a price column into a price list number from 1 to 6. The comparison ignores
// case: "PRICE_L3" becomes "price_l3", matches the third entry and gives 3, while "dfprice" gives
// 6. The order of the array is the numbering, so entries must not be rearranged.
int priceListOf(const sqlite::Value& priceField)
{
    static const QLatin1String lists[] = {QLatin1String("price_l1"), QLatin1String("price_l2"),
                                          QLatin1String("price_l3"), QLatin1String("price_l4"),
                                          QLatin1String("price_l5"), QLatin1String("dfprice")};
    const QString field = text(priceField).toLower();
    for (int list = 1; list <= 6; ++list) {
        if (field == lists[list - 1]) return list;
    }
    // An unknown name is no error here: readConfiguration() passes the 0 on as the price list.
    return 0;
}

// The order id, branch, terminal number matches the placeholders of both configurationSql and
// terminalPayFlagsSql; a change in either statement must keep it.
sqlite::Params terminalKey(const TerminalRegistration& registration)
{
    return {static_cast<long long>(registration.id), static_cast<long long>(registration.branchId),
            static_cast<long long>(registration.terminalNo)};
}

// Upper case is asked for when the code is to be compared with the fixed upper-case codes of
// readPaymentTypes(); otherwise the code stays as it is stored.
LocalPayType payTypeFrom(const sqlite::Row& row, bool upperCaseCode)
{
    const QString code = text(row["code"]);
    return LocalPayType{.id = integer(row["id"]),
                        .code = upperCaseCode ? code.toUpper() : code,
                        .description = text(row["description"]),
                        .isCash = boolean(row["cash_payment"])};
}

} // namespace

TerminalSalesConfiguration SqliteLocalSalesRepository::readConfiguration(const TerminalRegistration& registration)
{
    // Read on every scan, so taken by position off the statement (see SteppedRead).
    SteppedRead row(sql_.statement(configurationSql), terminalKey(registration));
#ifndef QT_NO_DEBUG
    // Compares what the prepared statement really returns with the expected names, so a select
    // list that has drifted from the enum stops a debug build at the first read.
    for (int i = 0; i < configurationColumnCount; ++i)
        Q_ASSERT(row.statement().columnName(i) == configurationColumnNames[static_cast<std::size_t>(i)]);
#endif
    // There is no row when the terminal is not activated or is deleted, when its branch is
    // deleted, or when `config` row 1 names another branch or terminal. A missing company does not
    // matter, as it is joined with a LEFT JOIN and only its own columns stay null.
    if (!row.step()) throw SalesConfigurationException();

    TerminalSalesConfiguration configuration;
    configuration.branchCode = text(row[branchCode]);
    configuration.branchName = text(row[branchName]);
    // Posting builds document numbers from the branch code, so a terminal without one must not get
    // as far as selling.
    if (configuration.branchCode.isEmpty() || configuration.branchName.isEmpty()) {
        throw SalesConfigurationException();
    }

    // The terminal's own currency comes first, then the first live currency in the table. With
    // curr_code_id 0 and a first currency of 3 the result is 3; with neither, the terminal cannot
    // sell.
    qint64 currencyId = integer(row[currCodeId]);
    if (currencyId < 1) currencyId = integer(row[firstCurrencyId]);
    if (currencyId < 1) throw SalesConfigurationException();

    // The names in the brackets are the column positions of the enum above, not values; only the
    // members of `configuration` hold data.
    configuration.branchId = integer(row[branchId]);
    configuration.vatBranch = boolean(row[vatBranch]);
    configuration.terminalNo = integer(row[terminalNo]);
    configuration.priceList = priceListOf(row[priceField]);
    configuration.useRfid = boolean(row[useRfid]);
    configuration.slipPrinter = optionalText(row[slipPrinter]);
    configuration.paymentTerminalHost = optionalText(row[paymentTerminalHost]);
    configuration.currencyId = currencyId;
    configuration.useLayby = boolean(row[useLayBuy]);
    configuration.useDebtor = boolean(row[useDebtor]);
    configuration.useRefund = boolean(row[useRefund]);
    configuration.useSalesperson = boolean(row[useSalesperson]);
    configuration.branchAddress = text(row[address]);
    configuration.branchCity = text(row[city]);
    configuration.branchState = text(row[state]);
    configuration.branchCountry = text(row[country]);
    configuration.branchPostalCode = text(row[zipCode]);
    configuration.branchPhone = text(row[phone]);
    configuration.branchEmail = text(row[email]);
    configuration.branchInternetSite = text(row[internetSite]);
    configuration.companyVatNo = text(row[companyVatNo]);
    configuration.companyCrn = text(row[companyCrn]);
    configuration.branchMessage = text(row[branchMessage]);
    configuration.branchCondition = text(row[branchCondition]);
    configuration.branchLogo = bytes(row[logo]);
    configuration.invoiceCopies = integer(row[invoiceCopies]);
    return configuration;
}

// Reads the terminal's pay switches first and then filters the POS pay types by them. A type has
// to pass both the cash-only test and the list of allowed codes.
QList<LocalPayType> SqliteLocalSalesRepository::readPaymentTypes(const TerminalRegistration& registration)
{
    const auto flagRows = sql_.statement(terminalPayFlagsSql).query(terminalKey(registration));
    if (flagRows.empty()) throw SalesConfigurationException();
    const sqlite::Row& flags = flagRows.front();

    // These codes must be in upper case, because the pay types are compared with them after their
    // own codes have been upper-cased.
    QSet<QString> allowed;
    if (boolean(flags["use_cash_pay"])) allowed.insert(QStringLiteral("CA"));
    if (boolean(flags["use_ccard_pay"])) allowed.insert(QStringLiteral("CC"));
    if (boolean(flags["use_cheque_pay"])) allowed.insert(QStringLiteral("CQ"));
    if (boolean(flags["use_cnote_pay"])) allowed.insert(QStringLiteral("CN"));
    if (boolean(flags["use_eftpay"])) allowed.insert(QStringLiteral("EFT"));
    if (boolean(flags["use_vcr_pay"])) allowed.insert(QStringLiteral("VCR"));
    // Kept apart from the allowed codes because it looks at the pay type's cash flag, not at its
    // code.
    const bool cashOnly = boolean(flags["cash_only"]);

    // No pay switch set at all means the terminal was never restricted: every POS pay type is offered.
    QList<LocalPayType> payTypes;
    for (const sqlite::Row& row : sql_.statement(posPayTypesSql).query()) {
        LocalPayType payType = payTypeFrom(row, true);
        if (cashOnly && !payType.isCash) continue;
        // Once one switch is on, a code without a switch of its own is dropped too: with only
        // use_cash_pay set, a POS type coded "SD" is not offered.
        if (!allowed.isEmpty() && !allowed.contains(payType.code)) continue;
        payTypes.append(std::move(payType));
    }
    return payTypes;
}

// The registration is taken by value so that it lives in the coroutine's frame; the read itself
// runs without suspending.
QCoro::Task<TerminalSalesConfiguration> SqliteLocalSalesRepository::loadConfiguration(TerminalRegistration registration)
{
    co_return readConfiguration(registration);
}

QCoro::Task<QList<LocalPayType>> SqliteLocalSalesRepository::loadPaymentTypes(TerminalRegistration registration)
{
    co_return readPaymentTypes(registration);
}

// Starts from the ordinary list, so a terminal that readPaymentTypes() refuses is refused here
// too, and appends the account pay types behind it.
QCoro::Task<QList<LocalPayType>> SqliteLocalSalesRepository::loadDebtorPaymentTypes(TerminalRegistration registration)
{
    QList<LocalPayType> payTypes = readPaymentTypes(registration);
    // An account type may already be in the ordinary list, for example "SD" on a terminal with no
    // switch set; matching by id keeps it from appearing twice.
    QSet<qint64> listed;
    for (const LocalPayType& payType : payTypes)
        listed.insert(payType.id);
    // The account pay types are always open to debtor payments, whatever the terminal's switches.
    for (const sqlite::Row& row : sql_.statement(debtorPayTypesSql).query()) {
        // No upper-casing is needed, as the statement has already picked the rows by code.
        LocalPayType payType = payTypeFrom(row, false);
        if (listed.contains(payType.id)) continue;
        listed.insert(payType.id);
        payTypes.append(std::move(payType));
    }
    co_return payTypes;
}

} // namespace valtora
