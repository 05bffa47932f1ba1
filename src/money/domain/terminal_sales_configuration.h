#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// The registered terminal's selling settings. Read afresh by every operation that needs them:
// the ERP may change them through synchronisation at any time, so nothing caches them.
struct TerminalSalesConfiguration {
    qint64 branchId = 0;
    QString branchCode;     // never empty
    QString branchName;     // never empty
    bool vatBranch = false; // false: a duty-free branch
    qint64 terminalNo = 0;
    // 1 to 5: price_l1 to price_l5, 6: dfprice, 0: the product's own price.
    int priceList = 0;
    bool useRfid = false;
    std::optional<QString> slipPrinter;
    std::optional<QString> paymentTerminalHost; // the card payment device's address
    qint64 currencyId = 0;                      // always positive
    bool useLayby = false;
    bool useDebtor = false;
    bool useRefund = false;
    bool useSalesperson = false;
    QString branchAddress;
    QString branchCity;
    QString branchState;
    QString branchCountry;
    QString branchPostalCode;
    QString branchPhone;
    QString branchEmail;
    QString branchInternetSite;
    QString companyVatNo;
    QString companyCrn;
    QString branchMessage;
    QString branchCondition;
    std::optional<QByteArray> branchLogo;
    qint64 invoiceCopies = 0;

    friend bool operator==(const TerminalSalesConfiguration&, const TerminalSalesConfiguration&) = default;
};

} // namespace valtora
