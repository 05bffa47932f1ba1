/*
 * Supplies the returns screen with scripted workflow and dialog answers around a real journal and
 * card terminal client. A test queues answers or sets failures, opens the page with showPage, and
 * then reads the requests and posts that were recorded. Queued answers are used up in order, while
 * a failure that was set stays until the test clears it. The fixture owns what parts() hands to
 * the controller, so it has to outlive each page it shows.
 */
#include "returns_page_fixture.h"

#include "features/sales/domain/local_sales_exception.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>

#include <stdexcept>

namespace valtora::test {

namespace {

QCoro::Task<> waitFor(Gate* gate)
{
    // Checks the state first because awaiting the signal of a gate that is already open would wait
    // for the next opening. The gate has to outlive the waiting task.
    if (gate->closed) co_await qCoro(gate, &Gate::opened);
}

ReturnInvoiceLine line(qint64 id, const char* description, const char* quantity, const char* total)
{
    ReturnInvoiceLine l;
    l.lineId = id;
    l.originalInvoiceDetNo = QString::number(id);
    l.productId = 100 + id;
    l.ean = id == 2 ? QString() : QStringLiteral("600901480%1").arg(id, 4, 10, QLatin1Char('0'));
    l.description = QString::fromUtf8(description);
    l.quantity = *Decimal::parse(quantity);
    l.lineTotalAt = *Decimal::parse(total);
    // Rounding means price times quantity can miss the total: 2 x 22.63 is 45.26 against 45.25.
    l.unitPrice = (l.lineTotalAt / l.quantity).roundedHalfAwayFromZero(2);
    l.lineTotalBt = (l.lineTotalAt / *Decimal::parse("1.15")).roundedHalfAwayFromZero(2);
    // Subtracted and not computed from the rate, so net and VAT add up to the total exactly.
    l.vatAmount = l.lineTotalAt - l.lineTotalBt;
    l.cost = *Decimal::parse("1");
    l.vatId = 1;
    return l;
}

} // namespace

// A scripted failure comes before the number is looked at. Otherwise the typed number matches
// regardless of case and surrounding spaces, and a different number or an unset invoice finds
// nothing.
QCoro::Task<std::optional<ReturnInvoice>> ScriptedReturnWorkflow::findReturnInvoice(QString invoiceNo)
{
    if (lookupFailure) std::rethrow_exception(lookupFailure);
    if (!invoice || invoiceNo.trimmed().compare(invoice->originalInvoiceNo, Qt::CaseInsensitive) != 0)
        co_return std::nullopt;
    co_return std::optional<ReturnInvoice>(*invoice);
}

QCoro::Task<void> ScriptedReturnWorkflow::authoriseReturn(ReturnInvoice, QString code)
{
    if (authorisationFailure) std::rethrow_exception(authorisationFailure);
    // The code is trimmed but, unlike the invoice number, compared with case.
    if (code.trimmed() != supervisorCode) throw InvalidSalesAuthoriserException();
    co_return;
}

// The journal is read before the gate, so storeAtPost shows what was held when the post began. The
// command joins posted only after the gate opens, so a post still waiting is not in that list.
QCoro::Task<ReturnResult> ScriptedReturnWorkflow::processReturn(ReturnCommand command, ReturnInvoice)
{
    if (observedStore) storeAtPost.append(observedStore->held(command.terminal.id));
    co_await waitFor(&postGate);
    posted.append(command);
    if (!answers.empty()) {
        // Copied and removed before it is called, so an answer that throws is used up as well and
        // a retry gets the next one.
        const auto answer = answers.front();
        answers.pop_front();
        co_return answer(command);
    }
    // The number counts failed posts too: after one failure and one success, the third post
    // returns INVJHB012Z-000003. The total is 12 whatever the command refunds.
    co_return recordedReturn(QStringLiteral("INVJHB012Z-%1").arg(posted.size(), 6, 10, QLatin1Char('0')), "12");
}

void ReturnsFixture::leaveRefund(const PendingCardEvidence& refund, MoneyCommandState state)
{
    evidence.leave(refund, state);
}

QCoro::Task<std::optional<RefundCaptureAnswer>> ScriptedReturnDialogs::captureRefund(QWidget*,
                                                                                    RefundCaptureRequest request)
{
    // Recorded before the fault is thrown, so a test can see that the dialog was asked for even
    // when it breaks.
    captureRequests.append(request);
    if (captureFault) throw std::runtime_error("the tender dialog broke");
    // Stays empty when no answer is queued, which the caller cannot tell from a queued empty
    // answer.
    std::optional<RefundCaptureAnswer> answer;
    if (!captureAnswers.empty()) {
        answer = captureAnswers.front();
        captureAnswers.pop_front();
    }
    co_return answer;
}

QCoro::Task<std::optional<QString>> ScriptedReturnDialogs::releaseHeldRefund(QWidget*, PendingCardEvidence held)
{
    releaseAsked.append(held);
    std::optional<QString> code;
    if (!releaseCodes.empty()) {
        code = releaseCodes.front();
        releaseCodes.pop_front();
    }
    co_return code;
}

ReturnInvoice sampleReturnInvoice()
{
    ReturnInvoice invoice;
    invoice.invoiceId = 9001;
    invoice.originalInvoiceNo = QStringLiteral("INVJHB012-000123");
    invoice.invoiceType = QStringLiteral("INV");
    invoice.invoiceStatus = QStringLiteral("POSTED");
    invoice.invoiceDate = QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC);
    invoice.customerId = 55;
    invoice.customerName = QStringLiteral("Lerato Dube");
    invoice.customerFirstName = QStringLiteral("Lerato");
    invoice.customerSurname = QStringLiteral("Dube");
    invoice.customerPhone = QStringLiteral("0821234567");
    invoice.employeeId = 7;
    invoice.branchId = 10;
    invoice.lines = {line(1, "Canvas tote bag", "1", "12"), line(2, "Gift wrap", "1", "0.5"),
                     line(3, "Linen shirt", "2", "45.25")};
    return invoice;
}

ReturnResult recordedReturn(const QString& number, const char* total)
{
    ReturnResult result;
    // The same id for each result, so tests have to tell returns apart by number.
    result.invoiceId = 77;
    result.invoiceNo = number;
    result.totalAt = *Decimal::parse(total);
    return result;
}

ReturnsFixture::ReturnsFixture()
{
    // Has to come before the client is built, which takes the simulator's port.
    if (!terminalSim.listen()) throw std::runtime_error("card-terminal-sim did not listen");
    terminal = std::make_unique<KavoCardPaymentTerminal>(terminalSim.port(), std::chrono::milliseconds(5000),
                                                         std::chrono::milliseconds(5000));
    TerminalSalesConfiguration configuration = vatConfiguration();
    configuration.useRefund = true;
    repository.configuration = configuration;
    // Ids 1 and 2 are the ones cashRefund and terminalCardRefund answer with, so they have to stay
    // cash and card.
    repository.payTypes = {LocalPayType{1, QStringLiteral("CA"), QStringLiteral("Cash"), true},
                           LocalPayType{2, QStringLiteral("CC"), QStringLiteral("Credit card"), false},
                           LocalPayType{3, QStringLiteral("CN"), QStringLiteral("Credit note"), false},
                           LocalPayType{4, QStringLiteral("EFT"), QStringLiteral("Bank transfer"), false}};
    workflow.invoice = sampleReturnInvoice();
    // held() asks the journal for this id, so a refund left for another terminal does not show up
    // there.
    registration.id = 31;
    registration.branchId = 7;
    registration.terminalNo = 3;
    registration.useRefund = true;
    // Shares the uuids counter with the generator in parts(), so the two never give out the same
    // id. The counter is written in hexadecimal: the tenth id starts with 0000000a.
    cardOperations = std::make_unique<CardOperationRunner>(watched, *terminal, [this] {
        return QStringLiteral("%1-7425-40de-944b-7c9e66794f2a").arg(++uuids, 8, 16, QLatin1Char('0'));
    });
}

ReturnsFixture::~ReturnsFixture() = default;

ReturnsControllerParts ReturnsFixture::parts()
{
    LocalShift shift;
    shift.id = 5;
    // Carries the branch and terminal numbers of the registration set up in the constructor, 7 and
    // 3.
    shift.shiftNo = QStringLiteral("SHF-7-3-000042");
    return ReturnsControllerParts{
        {
            workflow,
            watched,
            repository,
            repository,
            receiptPrinter,
            registration,
            LocalEmployee{11, QStringLiteral("thandi"), QStringLiteral("Thandi Nkosi")},
            shift,
            // Unlike from their first letters on, as the card terminal keeps only the first 30 of an id.
            [this] { return QStringLiteral("%1-7425-40de-944b-7c9e66794f2a").arg(++uuids, 8, 16, QLatin1Char('0')); },
            clock,
        },
        creditNotePrinter,
        *cardOperations,
        slipPrinter};
}

std::unique_ptr<ReturnsPage> ReturnsFixture::showPage(QSize size, std::function<void(bool)> report)
{
    auto page = std::make_unique<ReturnsPage>(parts(), dialogs, std::move(report));
    page->resize(size);
    page->show();
    // Lets the work queued by opening the page run before the test looks at it.
    settle();
    return page;
}

RefundCaptureAnswer cashRefund(const char* amount)
{
    return RefundCaptureAnswer{1, *Decimal::parse(amount), QString(), std::nullopt};
}

RefundCaptureAnswer terminalCardRefund(const char* amount)
{
    return RefundCaptureAnswer{2, *Decimal::parse(amount), QString(), CardCaptureMode::terminal};
}

void settle()
{
    // Several rounds, because handling one event can queue another. Each round takes new events
    // for at most about 20 ms and ends early when none are pending, so slower work, such as a
    // terminal's reply, may need a wait of its own.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace valtora::test
