/*
 * Stands in for the sales repository and the dialogs so that the sales workspace can be driven
 * from a test with a real controller behind it. Repository calls answer from fields the test fills
 * in, and two gates can hold a search or a posting open midway. Each dialog call logs its name and
 * arguments in asked, then takes the next scripted answer from the front of a queue. The fixture
 * joins these to the parts of a session object: startController() builds and initialises the
 * controller, start() also shows a window around it, and only then can keys be sent.
 */
#include "features/sales/view/screen_fixture.h"

#include "features/sales/domain/local_sales_exception.h"
#include "support/await.h"
#include "support/keyboard.h"

#include <QAbstractButton>
#include <QCoro/QCoroSignal>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace valtora::test {

namespace {

// Returns at once when the gate is not closed. Otherwise it suspends until the opened signal, so a
// test can inspect the screen while a call is still pending.
QCoro::Task<> waitFor(Gate* gate)
{
    if (gate->closed) co_await qCoro(gate, &Gate::opened);
}

// An exhausted queue and a scripted std::nullopt give the same result, so a dialog with no answer
// prepared behaves as if it had been cancelled.
template <typename T>
std::optional<T> next(std::deque<std::optional<T>>& answers)
{
    if (answers.empty()) return std::nullopt;
    std::optional<T> answer = answers.front();
    answers.pop_front();
    return answer;
}

QString text(const Decimal& value)
{
    return QString::fromStdString(value.toString());
}

} // namespace

// ---- Repository -----------------------------------------------------------------------------------

QCoro::Task<TerminalSalesConfiguration> ScreenRepository::loadConfiguration(TerminalRegistration)
{
    // An empty configuration is how a test makes loading fail.
    if (!configuration) throw SalesConfigurationException();
    co_return TerminalSalesConfiguration(*configuration);
}
QCoro::Task<QList<LocalPayType>> ScreenRepository::loadPaymentTypes(TerminalRegistration)
{
    co_return QList<LocalPayType>(payTypes);
}
QCoro::Task<QList<LocalPayType>> ScreenRepository::loadDebtorPaymentTypes(TerminalRegistration)
{
    co_return QList<LocalPayType>(payTypes);
}
QCoro::Task<LocalScanResult> ScreenRepository::resolveScan(QString code, TerminalRegistration)
{
    // The scanned code is trimmed but its case is kept, so keys in scans must be stored without
    // surrounding spaces and in the exact case.
    const auto found = scans.constFind(code.trimmed());
    if (found == scans.constEnd()) throw ProductNotFoundException();
    co_return LocalScanResult(*found);
}
QCoro::Task<QList<LocalSaleProduct>> ScreenRepository::searchBarcodes(QString query, TerminalRegistration)
{
    // Logged before the gate, so a test sees the query while the answer is held back. searchAnswer
    // is read after the gate and may still be changed during the wait.
    searches << query;
    co_await waitFor(&searchGate);
    co_return QList<LocalSaleProduct>(searchAnswer);
}
QCoro::Task<QString> ScreenRepository::authorise(int, QString code)
{
    if (code.trimmed() != supervisorCode) throw InvalidSalesAuthoriserException();
    co_return QStringLiteral("pieter");
}
QCoro::Task<LocalSalesAuthoriser> ScreenRepository::authoriseDiscount(Decimal percentage, QString code)
{
    if (code.trimmed() != supervisorCode) throw InvalidSalesAuthoriserException();
    // The code is checked first, so a wrong code is reported even when the percentage is also too
    // high. A percentage equal to the limit passes: with a limit of 10, 10 is accepted and 10.5
    // throws. Without a limit, any percentage passes.
    if (discountLimit && percentage > *discountLimit) throw SalespersonDiscountExceededException(*discountLimit);
    co_return LocalSalesAuthoriser{QStringLiteral("Pieter Botha")};
}
QCoro::Task<LocalSalesperson> ScreenRepository::findSalesperson(QString loginName, TerminalRegistration)
{
    // Spaces and case are ignored, so " Anna " is found; any other login throws.
    if (loginName.trimmed().toLower() != QLatin1String("anna")) throw InvalidSalespersonException();
    co_return LocalSalesperson{5, QStringLiteral("anna"), QStringLiteral("Anna Seller"), Decimal::fromInt(10)};
}
QCoro::Task<QList<LocalCustomer>> ScreenRepository::searchCustomers(QString)
{
    co_return QList<LocalCustomer>();
}
QCoro::Task<LocalCustomer> ScreenRepository::prepareCustomerForSale(LocalCustomer customer, TerminalRegistration)
{
    co_return LocalCustomer(customer);
}
QCoro::Task<LocalCustomer> ScreenRepository::createCustomer(LocalCustomerDraft, TerminalRegistration)
{
    throw OnlineCustomerCreationException(OnlineCustomerCreationFailure::unavailable);
    // Never reached, but the co_return makes this function a coroutine. Without it the exception
    // would leave at the call itself instead of being delivered when the task is awaited.
    co_return LocalCustomer{};
}
QCoro::Task<LocalPostedTransaction> ScreenRepository::post(LocalCheckoutCommand command)
{
    // While the gate is closed nothing has been appended to posted yet, so a test can tell a
    // pending sale from a completed one.
    co_await waitFor(&postGate);
    // As the repository refuses it: a debtor sale at a terminal without debtor sales.
    if (command.kind == LocalTransactionKind::debtor && !configuration->useDebtor) throw DebtorSaleNotAllowedException();
    // Appended before the answer is made. If postAnswer throws, the command is therefore in posted
    // but not in recorded.
    posted.append(command);
    LocalPostedTransaction result;
    if (postAnswer) {
        result = postAnswer(command);
    } else {
        // The number comes from the size of posted after the append, padded to six digits: the
        // first sale ends in 000001, the second in 000002.
        result.number = QStringLiteral("INVJHB012Z%1").arg(posted.size(), 6, 10, QLatin1Char('0'));
        result.kind = command.kind;
    }
    // Keyed by the command's UUID, which lets findRecorded() return the same result later. Posting
    // again with the same UUID replaces the entry.
    recorded.insert(command.transactionUuid, result);
    co_return result;
}

QCoro::Task<std::optional<LocalPostedTransaction>> ScreenRepository::findRecorded(QString transactionUuid)
{
    const auto found = recorded.constFind(transactionUuid);
    if (found == recorded.constEnd()) co_return std::nullopt;
    co_return *found;
}

// ---- Dialogs --------------------------------------------------------------------------------------

QStringList ScriptedDialogs::names() const
{
    QStringList result;
    for (const AskedDialog& dialog : asked)
        result << dialog.dialog;
    return result;
}

QCoro::Task<std::optional<LocalRfidTag>> ScriptedDialogs::chooseRfidTag(QWidget*, QList<LocalRfidTag> tags)
{
    QStringList ids;
    for (const LocalRfidTag& tag : tags)
        ids << tag.tagId;
    asked.append({QStringLiteral("rfid"), ids});
    co_return next(rfidAnswers);
}
QCoro::Task<std::optional<SaleMeasurementAnswer>> ScriptedDialogs::measure(QWidget*, bool manualPricing, Decimal price)
{
    // Prices are logged as text, so expectations must match the form Decimal::toString() produces.
    asked.append({QStringLiteral("measure"), {manualPricing ? QStringLiteral("manual") : QStringLiteral("fixed"), text(price)}});
    co_return next(measureAnswers);
}
QCoro::Task<std::optional<Decimal>> ScriptedDialogs::enterNumber(QWidget*, QString title, QString label,
                                                                 QString initialText)
{
    asked.append({QStringLiteral("number"), {title, label, initialText}});
    co_return next(numberAnswers);
}
QCoro::Task<std::optional<QString>> ScriptedDialogs::authorise(QWidget*, QString prompt)
{
    asked.append({QStringLiteral("authorise"), {prompt}});
    co_return next(authoriseAnswers);
}
QCoro::Task<std::optional<SaleDiscountAnswer>> ScriptedDialogs::discount(QWidget*, QString title, Decimal oldPrice,
                                                                         Decimal currentPercentage,
                                                                         SaleDiscountCheck check)
{
    asked.append({QStringLiteral("discount"), {title, text(oldPrice), text(currentPercentage)}});
    // Keeps the dialog open across refusals: each refused answer has its message stored in
    // discountRefusals and the next scripted one is tried. With answers 50 and 5 and a check that
    // refuses 50, one refusal is logged and 5 is returned. The loop ends at the latest when the
    // queue runs out, which counts as cancelling.
    for (;;) {
        const std::optional<SaleDiscountAnswer> answer = next(discountAnswers);
        if (!answer) co_return std::nullopt;
        const std::optional<QString> refusal = co_await check(*answer);
        if (!refusal) co_return answer;
        discountRefusals.append(*refusal);
    }
}
QCoro::Task<std::optional<SaleCustomerAnswer>> ScriptedDialogs::pickCustomer(QWidget*, LocalSalesController&)
{
    asked.append({QStringLiteral("customer"), {}});
    co_return next(customerAnswers);
}
QCoro::Task<std::optional<ReceiptDutyFreeDetails>>
ScriptedDialogs::dutyFreeDetails(QWidget*, std::optional<ReceiptDutyFreeDetails> current, bool fromCheckout)
{
    // Missing current details are logged as an empty passport number.
    asked.append({QStringLiteral("dutyFree"),
                  {fromCheckout ? QStringLiteral("checkout") : QStringLiteral("bar"),
                   current ? current->passportNumber : QString()}});
    co_return next(dutyFreeAnswers);
}
QCoro::Task<bool> ScriptedDialogs::salesperson(QWidget*,
                                               std::function<QCoro::Task<std::optional<LocalSalesperson>>(QString)> lookup)
{
    asked.append({QStringLiteral("salesperson"), {}});
    if (salespersonLogins.empty()) co_return false;
    const QString login = salespersonLogins.front();
    salespersonLogins.pop_front();
    // Gets a single attempt, unlike discount(): a login that the lookup does not find makes the
    // dialog return false.
    const std::optional<LocalSalesperson> found = co_await lookup(login);
    co_return found.has_value();
}
QCoro::Task<bool> ScriptedDialogs::collectPayments(QWidget*, SalePaymentSession& session)
{
    asked.append({QStringLiteral("payments"), {session.isLayby() ? QStringLiteral("layby") : QStringLiteral("sale"),
                                              text(session.state().due())}});
    if (paymentScripts.empty()) co_return false;
    // Moved into a local before the queue entry is removed, because the script must stay alive
    // while its coroutine is suspended. If it were a lambda with captures, destroying it early
    // would leave those captures dangling.
    PaymentScript script = std::move(paymentScripts.front());
    paymentScripts.pop_front();
    co_return co_await script(session);
}

// ---- Fixture --------------------------------------------------------------------------------------

LocalSaleProduct weighedProduct(qint64 id, const char* basePrice)
{
    LocalSaleProduct p = product(id, basePrice);
    p.weighted = true;
    p.decimalQuantity = true;
    return p;
}

// Fills the fields by position, so the values must stay in the order in which
// ReceiptDutyFreeDetails declares them.
ReceiptDutyFreeDetails completeDutyFree()
{
    return ReceiptDutyFreeDetails{QStringLiteral("Lerato"),     QStringLiteral("Dlamini"), QStringLiteral("A12345678"),
                                  QStringLiteral("Y"),          QStringLiteral("F"),       QStringLiteral("14C"),
                                  QStringLiteral("LHR"),        QStringLiteral("SA234"),   QStringLiteral("SAA")};
}

// Sets defaults that a test may alter before starting. The payment types are taken from the
// session's own repository, so both offer the same ones.
ScreenFixture::ScreenFixture()
{
    repository.configuration = vatConfiguration();
    repository.configuration->paymentTerminalHost = QStringLiteral("127.0.0.1");
    repository.payTypes = session.repository.payTypes;
}

// The window goes first because the workspace inside it was given a reference to the controller.
// The controller is then closed and awaited while the repository still exists. It is null if the
// test never started it.
ScreenFixture::~ScreenFixture()
{
    window.reset();
    if (controller) await(controller->close());
}

void ScreenFixture::start(QSize size)
{
    startController();
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the workspace to the layout makes it a child of the window, which then deletes it;
    // the workspace pointer is not an owner.
    workspace = new SalesWorkspace(*controller, dialogs);
    layout->addWidget(workspace);
    window->resize(size);
    window->show();
    window->activateWindow();
    // Keyboard focus depends on an active window. Failing to get one only warns, so tests that
    // need no keys can carry on.
    if (!QTest::qWaitForWindowActive(window.get())) qWarning("the window did not become active");
}

// Usable alone for tests that need no window. It takes the session's parts but swaps in this
// fixture's repository. The parts are positional, so their order must follow the struct, including
// the one left empty by {}.
void ScreenFixture::startController()
{
    LocalSalesControllerParts parts = session.parts();
    controller = std::make_unique<LocalSalesController>(LocalSalesControllerParts{
        repository, parts.syncStatus, parts.cardTerminal, parts.receiptPrinter, parts.creditNotes,
        parts.creditNotePrinter, {}, parts.registration, parts.employee, parts.shift, parts.newUuid,
        parts.draftStore, parts.clock, parts.journal});
    await(controller->initialize());
}

void ScreenFixture::click(const QString& name)
{
    auto* button = find<QAbstractButton>(name);
    // A missing control aborts the whole run, so a misspelt name cannot pass unnoticed. A disabled
    // button, however, ignores click() silently.
    if (!button) qFatal("no control %s", qPrintable(name));
    button->click();
}

// Types the code and ends it with Return, as a keyboard-style scanner would. The window is
// dereferenced, so start() must have run.
void ScreenFixture::scanByKeys(const QString& code)
{
    type(*window, code);
    press(*window, Qt::Key_Return);
}

} // namespace valtora::test
