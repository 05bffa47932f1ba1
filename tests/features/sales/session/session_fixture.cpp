#include "session_fixture.h"

#include "support/await.h"

#include "features/sales/domain/local_sales_exception.h"

#include <stdexcept>

namespace valtora::test {

namespace {

const QString recoveryKey = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

// Reads closed once and then waits for a single opened signal. Opening does not clear closed, so a
// test clears the flag before calling open; otherwise the next caller would wait for a signal of
// its own.
QCoro::Task<> waitFor(Gate* gate)
{
    if (gate->closed) co_await qCoro(gate, &Gate::opened);
}

} // namespace

// A VAT branch with the card terminal on the loopback address, where the simulator listens. Tests
// that need a duty-free branch or no terminal change the repository's copy before they start a
// controller.
TerminalSalesConfiguration vatConfiguration()
{
    TerminalSalesConfiguration c;
    c.branchId = 10;
    c.branchCode = QStringLiteral("JHB01");
    c.branchName = QStringLiteral("Rosebank");
    c.vatBranch = true;
    c.terminalNo = 2;
    c.paymentTerminalHost = QStringLiteral("127.0.0.1");
    c.currencyId = 1;
    c.useLayby = true;
    c.useDebtor = true;
    return c;
}

// The price must be a text Decimal can parse, as the result is used unchecked. Id 7 gives the ean
// 6009014800007, so different ids give different eans.
LocalSaleProduct product(qint64 id, const char* price)
{
    LocalSaleProduct p;
    p.id = id;
    p.ean = QStringLiteral("60090148%1").arg(id, 5, 10, QLatin1Char('0'));
    p.description = QStringLiteral("Product %1").arg(id);
    p.price = *Decimal::parse(price);
    p.basePrice = p.price;
    p.vatPercentage = Decimal::fromInt(15);
    return p;
}

// Sets the product alone. A test that needs an RFID tag adds it to the result.
LocalScanResult scanOf(const LocalSaleProduct& product)
{
    LocalScanResult scan;
    scan.product = product;
    return scan;
}

// The configuration is copied at each call, so a change to the member reaches the next controller
// to be initialised and the member stays filled for it.
QCoro::Task<TerminalSalesConfiguration> FakeSalesRepository::loadConfiguration(TerminalRegistration)
{
    if (!configuration) throw SalesConfigurationException();
    co_return TerminalSalesConfiguration(*configuration); // QCoro moves what co_return names
}

QCoro::Task<QList<LocalPayType>> FakeSalesRepository::loadPaymentTypes(TerminalRegistration)
{
    co_return QList<LocalPayType>(payTypes);
}
QCoro::Task<QList<LocalPayType>> FakeSalesRepository::loadDebtorPaymentTypes(TerminalRegistration)
{
    co_return QList<LocalPayType>(payTypes);
}
QCoro::Task<LocalScanResult> FakeSalesRepository::resolveScan(QString, TerminalRegistration)
{
    // The co_return below is not reached, but it makes this function a coroutine, so the exception
    // arrives where the task is awaited and not at the call.
    throw ProductNotFoundException();
    co_return LocalScanResult{};
}
QCoro::Task<QList<LocalSaleProduct>> FakeSalesRepository::searchBarcodes(QString, TerminalRegistration)
{
    co_return QList<LocalSaleProduct>();
}
QCoro::Task<QString> FakeSalesRepository::authorise(int, QString code)
{
    // Blanks around the code are ignored, and the number passed as first argument plays no part in
    // the answer.
    if (code.trimmed() != supervisorCode) throw InvalidSalesAuthoriserException();
    co_return QStringLiteral("pieter");
}
QCoro::Task<LocalSalesAuthoriser> FakeSalesRepository::authoriseDiscount(Decimal percentage, QString code)
{
    if (code.trimmed() != supervisorCode) throw InvalidSalesAuthoriserException();
    // Exactly 100 percent still passes. The code is checked first, so a wrong code with a
    // percentage that is too high reports the authoriser.
    if (percentage > Decimal::fromInt(100)) throw SalespersonDiscountExceededException();
    co_return LocalSalesAuthoriser{QStringLiteral("Pieter Botha")};
}
QCoro::Task<LocalSalesperson> FakeSalesRepository::findSalesperson(QString loginName, TerminalRegistration)
{
    if (loginName.trimmed().toLower() != QLatin1String("anna")) throw InvalidSalespersonException();
    co_return LocalSalesperson{5, QStringLiteral("anna"), QStringLiteral("Anna Seller"), Decimal::fromInt(10)};
}
QCoro::Task<QList<LocalCustomer>> FakeSalesRepository::searchCustomers(QString query)
{
    // Returns before the counter, so searchCalls counts only searches with a text.
    if (query.trimmed().isEmpty()) co_return QList<LocalCustomer>();
    ++searchCalls;
    co_await waitFor(&searchGate);
    // Read after the gate, so a test can still set or clear the answer while a search is waiting.
    if (!searchAnswer) throw CustomerLookupException::searchUnavailable();
    co_return searchAnswer(query);
}
QCoro::Task<LocalCustomer> FakeSalesRepository::prepareCustomerForSale(LocalCustomer customer, TerminalRegistration)
{
    ++prepareCalls;
    if (prepareAnswer) co_return prepareAnswer(customer);
    co_return customer;
}
QCoro::Task<LocalCustomer> FakeSalesRepository::createCustomer(LocalCustomerDraft draft, TerminalRegistration)
{
    // Counted before the answer runs, so a creation that throws counts as well. createAnswer has
    // to be set: calling an empty std::function throws.
    ++createCalls;
    co_return createAnswer(draft);
}
QCoro::Task<LocalPostedTransaction> FakeSalesRepository::post(LocalCheckoutCommand command)
{
    // While the gate holds the call, the command is not yet in posted.
    co_await waitFor(&postGate);
    // Appended before the number is made, so the first sale is INV1. When postAnswer throws, the
    // command stays in posted but is missing from recorded.
    posted.append(command);
    LocalPostedTransaction result;
    if (postAnswer) {
        result = postAnswer(command);
    } else {
        result.number = QStringLiteral("INV%1").arg(posted.size());
        result.kind = command.kind;
    }
    recorded.insert(command.transactionUuid, result);
    co_return result;
}

QCoro::Task<std::optional<LocalPostedTransaction>> FakeSalesRepository::findRecorded(QString transactionUuid)
{
    const auto found = recorded.constFind(transactionUuid);
    if (found == recorded.constEnd()) co_return std::nullopt;
    co_return *found;
}

QCoro::Task<ValidatedCreditNote> FakeCreditNotes::lookup(QString number)
{
    ++lookups;
    // Notes are found whatever the case and outer blanks of the typed number: " cn-1 " finds the
    // key CN-1. A miss is counted in lookups too.
    const auto it = notes.constFind(number.trimmed().toUpper());
    if (it == notes.constEnd()) throw InvalidCreditNoteException();
    co_return ValidatedCreditNote(*it);
}

QCoro::Task<void> RecordingReceiptPrinter::printReceipt(ReceiptDocument document, ConfirmNextReceipt)
{
    // A failed print leaves no entry in printed.
    if (fails) throw ReceiptPrintingException();
    printed.append(document);
    co_return;
}

QCoro::Task<void> RecordingCreditNotePrinter::printCreditNote(CreditNotePrintDocument document)
{
    printed.append(document);
    co_return;
}

QCoro::Task<> SwitchableDraftStore::save(LocalSalesDraft draft, QString shiftNo, qint64 terminalId, QDateTime now)
{
    // Counts attempts, including those that wait at the gate or fail.
    ++saves;
    co_await waitFor(&saveGate);
    // Checked after the gate and before the real store is touched, so a failed save leaves the
    // earlier draft as it was.
    if (fails) throw std::runtime_error("database is locked");
    co_await store.save(std::move(draft), std::move(shiftNo), terminalId, now);
}
QCoro::Task<std::optional<LocalSalesDraft>> SwitchableDraftStore::load(QString shiftNo, qint64 terminalId)
{
    co_return co_await store.load(std::move(shiftNo), terminalId);
}
QCoro::Task<> SwitchableDraftStore::remove(QString shiftNo, qint64 terminalId)
{
    // Removing has no gate, but it obeys the same failure switch as saving. Loading and setting
    // aside do not.
    ++removes;
    if (fails) throw std::runtime_error("database is locked");
    co_await store.remove(std::move(shiftNo), terminalId);
}
QCoro::Task<std::optional<QString>> SwitchableDraftStore::setAside(QString shiftNo, qint64 terminalId, QDateTime now)
{
    co_return co_await store.setAside(std::move(shiftNo), terminalId, now);
}

SessionFixture::SessionFixture()
{
    if (!folder.isValid()) throw std::runtime_error("no temporary folder");
    recovery = AppDatabase::openEncrypted(folder.filePath(QStringLiteral("recovery.sqlite")), recoveryKey);
    drafts = std::make_unique<SwitchableDraftStore>(*recovery);
    journal = std::make_unique<SqliteMoneyJournal>(*recovery);
    // The simulator must listen before the client is made, because the client is given its port.
    if (!terminalSim.listen()) throw std::runtime_error("card-terminal-sim did not listen");
    terminal = std::make_unique<KavoCardPaymentTerminal>(terminalSim.port(), std::chrono::milliseconds(5000),
                                                         std::chrono::milliseconds(5000));
    repository.configuration = vatConfiguration();
    repository.payTypes = {LocalPayType{1, QStringLiteral("CASH"), QStringLiteral("Cash"), true},
                           LocalPayType{2, QStringLiteral("CC"), QStringLiteral("Credit card"), false},
                           LocalPayType{3, QStringLiteral("CN"), QStringLiteral("Credit note"), false}};
}

SessionFixture::~SessionFixture()
{
    // The journal and the store go before the database they use. The close is awaited here because
    // the temporary folder, declared first, is deleted last.
    journal.reset();
    drafts.reset();
    await(recovery->close());
}

void SessionFixture::reopenRecovery()
{
    journal.reset();
    drafts.reset();
    await(recovery->close());
    // Same file and key as before, so what was saved earlier is found again.
    recovery = AppDatabase::openEncrypted(folder.filePath(QStringLiteral("recovery.sqlite")), recoveryKey);
    drafts = std::make_unique<SwitchableDraftStore>(*recovery);
    journal = std::make_unique<SqliteMoneyJournal>(*recovery);
}

LocalSalesControllerParts SessionFixture::parts()
{
    TerminalRegistration registration;
    registration.id = 20;
    registration.branchId = 10;
    registration.terminalNo = 2;
    LocalShift shift;
    shift.id = 3;
    shift.shiftNo = shiftNo;
    // Shift number is read at each call, so changing the member moves the next controller to
    // another shift. The id generator counts in the fixture across controllers: the first id ends
    // in 000000000001, the second in 000000000002.
    return LocalSalesControllerParts{
        repository,
        syncStatus,
        *terminal,
        receiptPrinter,
        creditNotes,
        creditNotePrinter,
        {},
        registration,
        LocalEmployee{7, QStringLiteral("thandi"), QStringLiteral("Thandi Mokoena")},
        shift,
        [this] { return QStringLiteral("0f8fad5b-d9cb-469f-a165-%1").arg(++uuids, 12, 10, QLatin1Char('0')); },
        *drafts,
        clock,
        *journal};
}

// Returns once initialisation is done, so a stored draft is already restored in the state.
std::unique_ptr<LocalSalesController> SessionFixture::start()
{
    auto controller = std::make_unique<LocalSalesController>(parts());
    await(controller->initialize());
    return controller;
}

} // namespace valtora::test
