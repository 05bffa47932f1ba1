// The reprints screen offscreen over the routed source: a scripted local source and the online
// source against erp-sim, with a recording printer. Loading, the kinds' controls, the checks before
// the supervisor dialog, the dialog, the printer name, row buttons and every failure text.

#include "reprints_fixture.h"
#include "reprints_wire.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/reprints/erp_sim_reprints.h"
#include "erp-sim/shift/shift_state.h"
#include "features/reprints/domain/routed_reprints_gateway.h"
#include "features/reprints/view/reprints_page.h"
#include "l10n/app_translations.h"
#include "support/held_answer_gate.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/tasks/guarded_action.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/status_notice.h"

#include <QCoro/QCoroSignal>
#include <QComboBox>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// Declared outside the namespaces, as the macro requires, so that the test tables can hold these
// types as columns.
Q_DECLARE_METATYPE(valtora::ReprintKind)
Q_DECLARE_METATYPE(valtora::ReprintFailure)
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace valtora;
using namespace valtora::test;
using Method = erpsim::Method;
namespace routes = erpsim::routes;

namespace {

// The instant handed to the simulated server's fixture in init. It falls on the day of INV2, and
// INV1 lies six calendar days earlier.
const QDateTime now(QDate(2027, 3, 3), QTime(12, 0), Qt::LocalTime);

// Holds a scripted answer back until the test opens it. (Its own signal: QTimer::timeout carries a
// private argument that an awaited signal must not hand on.)
using AnswerGate = test::HeldAnswerGate;

// The local source: a week of invoices, and every reprint answered with one job or a failure.
class ScriptedLocal final : public ReprintsGateway {
public:
    // The markup in INV2 is there for openingLoadsTheWeeksInvoices, which checks that it is not
    // rendered. INV1 leaves its last two fields without a value, so the table must also cope with
    // a row that lacks them.
    QList<ReprintEntry> invoices{
        ReprintEntry{QStringLiteral("INV2"), QDateTime(QDate(2027, 3, 3), QTime(9, 5)), QStringLiteral("<b>Ana</b>"), 95.0},
        ReprintEntry{QStringLiteral("INV1"), QDateTime(QDate(2027, 2, 25), QTime(8, 0)), QString(), std::nullopt}};
    std::optional<ReprintFailure> failure;
    // When set, a reprint waits for the gate to open before it answers.
    AnswerGate* gate = nullptr;
    // Set once a held reprint has passed the gate, before a scripted failure is raised. It lets a
    // test know that the source has really resumed.
    bool answered = false;
    // Holds one kind after init, because the page loads the invoices on opening. Tests compare the
    // size with 1 to show that no further local list was asked for.
    QList<ReprintKind> listed;
    QList<std::pair<ReprintRequest, QString>> prepared;

    // Kinds other than invoice get an empty list, which is a successful answer and not a failure.
    QCoro::Task<QList<ReprintEntry>> list(ReprintKind kind, QString) override
    {
        listed.append(kind);
        co_return kind == ReprintKind::invoice ? invoices : QList<ReprintEntry>{};
    }

    // The request is noted before the gate is awaited, so a test can wait for the note and know
    // that the answer is still held back. Both arguments are taken by value and therefore stay
    // alive in the coroutine while it is suspended.
    QCoro::Task<QList<ReprintJob>> prepare(ReprintRequest request, QString code) override
    {
        prepared.append({request, code});
        if (gate != nullptr) co_await qCoro(gate, &AnswerGate::opened);
        answered = true;
        if (failure) failReprint(*failure);
        co_return QList<ReprintJob>{ReprintJob{request.kind, ReprintPayload::object(), request.copies,
                                               ReprintFormat::slip, true}};
    }
};

// It derives from nothing, so a handler for std::exception does not catch it; only a catch-all or
// a handler for this very type does.
struct PrinterFault {};

// The printer double: records every call, and fails when told to.
class RecordingPrinter final : public ReprintSlipPrinter {
public:
    struct Call {
        QList<ReprintJob> jobs;
        // The text under the key "copy" stands for the whole label set: COPY or COPIA tells in
        // which language the labels were made.
        QString copyLabel;
        // Empty when the page names no printer, which is what the A4 receipt expects.
        std::optional<QString> printerName;
    };
    QList<Call> calls;
    bool fail = false;
    // A fault no step of the page expects: not even a std::exception.
    bool fault = false;

    // The call is noted before either failure is raised, so failed attempts count in calls too. If
    // both flags are set, fail wins because it is tested first.
    QCoro::Task<void> printJobs(QList<ReprintJob> jobs, ReprintLabels labels, std::optional<QString> printerName) override
    {
        calls.append(Call{jobs, labels.text(QStringLiteral("copy")), printerName});
        if (fail) failReprint(ReprintFailure::printing);
        if (fault) throw PrinterFault{};
        co_return;
    }
};

} // namespace

// Each test starts with the page that init has built and loaded, drives it through its named
// widgets and then reads the notices, the local source and the printer. The page is the last
// member, so it is destroyed before the printer, gateway and server fixture that it was given.
class ReprintsPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ReprintsWire> wire;
    // Shared with the routed gateway, so the tests can script it and read its records while the
    // page is using it.
    std::shared_ptr<ScriptedLocal> local;
    std::unique_ptr<RoutedReprintsGateway> routed;
    RecordingPrinter printer;
    std::unique_ptr<ReprintsPage> page;

    // Finds a widget by object name at any depth and returns null when there is none. Callers that
    // use the result at once rely on the widget being there; those that expect it to be gone
    // compare with null.
    template <typename T> T* child(const char* name) const
    {
        return page->findChild<T*>(QString::fromLatin1(name));
    }

    // A dialog that has been closed may still exist as a child of the page, so a hidden one counts
    // as none.
    SupervisorCodeDialog* dialog() const
    {
        auto* found = page->findChild<SupervisorCodeDialog*>();
        return found != nullptr && found->isVisible() ? found : nullptr;
    }

    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the signal is sent by hand. The index comes from allReprintKinds, so the box must list the
    // kinds in that same order.
    void chooseKind(ReprintKind kind)
    {
        auto* choice = child<QComboBox>("reprint_kind");
        const int index = allReprintKinds().indexOf(kind);
        choice->setCurrentIndex(index);
        emit choice->activated(index);
    }

    // Call this after a click that asks for a reprint. The dialog may appear only after events
    // have run, hence the retrying check. If it never appears, the macro marks the test as failed
    // but returns only from this helper, and the calling test carries on.
    void authorise(const QString& code)
    {
        QTRY_VERIFY(dialog() != nullptr);
        auto* d = dialog();
        d->findChild<QLineEdit*>(QStringLiteral("reprint_authorisation_code"))->setText(code);
        d->findChild<QPushButton*>(QStringLiteral("reprint_authorisation_submit"))->click();
    }

    // A hidden notice gives an empty string, whatever message it may still hold, so comparing with
    // QString() checks that no error is on screen.
    QString errorShown() const
    {
        auto* notice = child<StatusNotice>("reprint_error");
        return notice->isVisible() ? notice->message() : QString();
    }

    QString successShown() const
    {
        auto* notice = child<StatusNotice>("reprint_success");
        return notice->isVisible() ? notice->message() : QString();
    }

private slots:
    // Builds from the bottom up: server fixture, local source, routed gateway, then the page over
    // them. The printer is a plain member that outlives the single test, so its records and flags
    // are cleared here.
    void init()
    {
        wire = std::make_unique<ReprintsWire>(now);
        local = std::make_shared<ScriptedLocal>();
        // The fixture owns this gateway, so the shared pointer gets a deleter that does nothing.
        // With the usual deleter the gateway would be destroyed twice.
        std::shared_ptr<ReprintsGateway> online(wire->gateway.get(), [](ReprintsGateway*) {});
        routed = std::make_unique<RoutedReprintsGateway>(local, online);
        printer.calls.clear();
        printer.fail = false;
        printer.fault = false;
        // The printer name is looked up by a coroutine that answers SLIP-1. The lambda captures
        // nothing, so no captured state can disappear while such a call is under way.
        page = std::make_unique<ReprintsPage>(std::make_unique<ReprintsController>(ReprintsControllerParts{
            *routed, printer,
            [](TerminalRegistration) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("SLIP-1"); },
            TerminalRegistration{20, 10, QStringLiteral("Main"), 2}}));
        page->resize(1200, 900);
        page->show();
        // Waits for the load that the page starts on opening. Without it a test could act while
        // the page is still busy, and the checks that listed still has one entry would have no
        // fixed starting point.
        QTRY_VERIFY(!page->busy() && local->listed.size() == 1);
    }

    // Runs after failed tests too. The page goes first, so it is gone when the language changes,
    // and English is put back because the language is set for the whole application and the next
    // test compares English texts.
    void cleanup()
    {
        page.reset();
        installAppLocalization(QLocale(QLocale::English));
    }

    void openingLoadsTheWeeksInvoices()
    {
        QCOMPARE(local->listed, QList<ReprintKind>{ReprintKind::invoice});
        auto* table = child<DataTable>("reprint_list");
        QVERIFY(table != nullptr);
        QCOMPARE(table->rowCount(), 2);
        // Texts from elsewhere are shown as plain text.
        bool literal = false;
        // A QLabel left on its default format would detect the tags and show a bold name. The flag
        // becomes true only if a label holds the raw text and is set to plain text; a missing row
        // leaves it false and fails the test as well.
        for (QLabel* label : table->findChildren<QLabel*>()) {
            if (label->text() == QLatin1String("<b>Ana</b>")) literal = label->textFormat() == Qt::PlainText;
        }
        QVERIFY(literal);
        QVERIFY(child<QPushButton>("reprint_load_recent")->isVisible());
    }

    void shiftCloseWithTheErpDown()
    {
        // Every attempt of the client (a lost connection may be tried again) finds no answer.
        for (int attempt = 0; attempt < 5; ++attempt)
            wire->erp.faults().push(Method::Get, QString(routes::reprintRecentShifts),
                                    erpsim::ErpSimFault::closeWithoutAnswer());
        // The fault hits the online source because the list of shift closes comes from there. The
        // invoice table from the opening must go, and the empty notice must not appear either: a
        // failed load is not to look like a list without entries.
        chooseKind(ReprintKind::shiftClose);
        QTRY_VERIFY(!page->busy());
        QCOMPARE(errorShown(), ReprintsPage::failureText(ReprintFailure::unavailable, ReprintKind::shiftClose));
        QVERIFY(child<DataTable>("reprint_list") == nullptr);
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("reprint_empty")) == nullptr);
    }

    // One kept shift close must give one row. The opening list had two invoices, so a table left
    // over from it would not pass.
    void shiftCloseListFromTheErp()
    {
        wire->erp.shifts().keepClose(QStringLiteral("41"), QJsonObject{}, QDateTime(QDate(2027, 3, 2), QTime(18, 0), Qt::UTC));
        chooseKind(ReprintKind::shiftClose);
        QTRY_VERIFY(!page->busy() && child<DataTable>("reprint_list") != nullptr);
        QCOMPARE(child<DataTable>("reprint_list")->rowCount(), 1);
    }

    void kindsWithoutAList_data()
    {
        QTest::addColumn<ReprintKind>("kind");
        QTest::newRow("ibt") << ReprintKind::ibt;
        QTest::newRow("debtorPayment") << ReprintKind::debtorPayment;
        QTest::newRow("laybyPayment") << ReprintKind::laybyPayment;
    }

    // No wait is needed after the choice, since these kinds start no load. The old table has to be
    // gone at once, the load button hidden, and no empty notice shown in its place. The customer
    // number field belongs to debtorPayment alone among the three.
    void kindsWithoutAList()
    {
        QFETCH(ReprintKind, kind);
        chooseKind(kind);
        QVERIFY(!child<QPushButton>("reprint_load_recent")->isVisible());
        QVERIFY(child<DataTable>("reprint_list") == nullptr);
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("reprint_empty")) == nullptr);
        QCOMPARE(child<QLineEdit>("reprint_customer_number")->isVisible(), kind == ReprintKind::debtorPayment);
        QCOMPARE(local->listed.size(), 1);
    }

    // This kind can be listed, but not before a shift number is given: choosing it shows the empty
    // notice and starts no load. Pressing the button without a number gives an error on the page,
    // and the source is not asked.
    void payoutNeedsAShiftNumber()
    {
        chooseKind(ReprintKind::payout);
        QVERIFY(child<QLineEdit>("reprint_shift_number")->isVisible());
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("reprint_empty")) != nullptr);
        child<QPushButton>("reprint_load_recent")->click();
        QCOMPARE(errorShown(), QStringLiteral("Enter a shift number to load its payout slips."));
        QCOMPARE(local->listed.size(), 1);
    }

    // Missing input is reported at once and no supervisor is troubled. An invoice needs its
    // document number; a debtor receipt with its number filled in still needs the customer number.
    // After such a refusal the page is not left busy.
    void checksBeforeTheDialog()
    {
        child<QPushButton>("reprint_submit")->click();
        QCOMPARE(errorShown(), QStringLiteral("Enter a document number or choose a slip below."));
        QVERIFY(dialog() == nullptr);
        chooseKind(ReprintKind::debtorPayment);
        child<QLineEdit>("reprint_document_number")->setText(QStringLiteral("R1"));
        child<QPushButton>("reprint_submit")->click();
        QCOMPARE(errorShown(), QStringLiteral("Enter the customer account number."));
        QVERIFY(dialog() == nullptr);
        QVERIFY(!page->busy());
    }

    void cancelledDialogIsSilent()
    {
        child<QLineEdit>("reprint_document_number")->setText(QStringLiteral("INV1"));
        child<QPushButton>("reprint_submit")->click();
        QTRY_VERIFY(dialog() != nullptr);
        // While the dialog is open the page counts as busy, so a second reprint cannot be started
        // from the button.
        QVERIFY(!child<QPushButton>("reprint_submit")->isEnabled());
        // A blank code is refused by the dialog itself.
        dialog()->findChild<QPushButton*>(QStringLiteral("reprint_authorisation_submit"))->click();
        QVERIFY(dialog() != nullptr);
        QCOMPARE(dialog()->findChild<QLabel*>(QStringLiteral("reprint_authorisation_error"))->text(),
                 QStringLiteral("Enter a valid supervisor authorisation code."));
        dialog()->findChild<QPushButton*>(QStringLiteral("reprint_authorisation_cancel"))->click();
        // Cancelling ends the action with neither an error nor a success, and the button works
        // again. Nothing has reached the source or the printer, because the request is made only
        // after a code is given.
        QTRY_VERIFY(!page->busy());
        QVERIFY(child<QPushButton>("reprint_submit")->isEnabled());
        QCOMPARE(errorShown(), QString());
        QCOMPARE(successShown(), QString());
        QVERIFY(local->prepared.isEmpty());
        QVERIFY(printer.calls.isEmpty());
    }

    void rowButtonReprintsTheRowsNumber()
    {
        // A different number is typed in the field on purpose: the row button must use the number
        // of its own row.
        child<QLineEdit>("reprint_document_number")->setText(QStringLiteral("OTHER"));
        // The choices start at one copy, so index 2 means three copies. As with the kind, the
        // activated signal has to be sent by hand.
        child<QComboBox>("reprint_copies")->setCurrentIndex(2);
        emit child<QComboBox>("reprint_copies")->activated(2);
        child<QToolButton>("reprint_row_INV1")->click();
        authorise(QStringLiteral(" 5150 "));
        QTRY_VERIFY(!page->busy());
        QCOMPARE(local->prepared.size(), 1);
        QCOMPARE(local->prepared[0].first.number, QStringLiteral("INV1"));
        QCOMPARE(local->prepared[0].first.copies, 3);
        // The code typed with blanks around it reaches the source trimmed.
        QCOMPARE(local->prepared[0].second, QStringLiteral("5150"));
        QCOMPARE(printer.calls.size(), 1);
        QCOMPARE(printer.calls[0].printerName, std::optional<QString>(QStringLiteral("SLIP-1")));
        QCOMPARE(printer.calls[0].copyLabel, QStringLiteral("COPY"));
        QCOMPARE(successShown(), QStringLiteral("The slip was sent to the printer."));
    }

    // The format is the index in the format box, 0 for slip and 1 for A4. Only the slip goes to
    // the printer name that was looked up; A4 is passed on with no name.
    void debtorReceiptPrinterName_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<std::optional<QString>>("printerName");
        QTest::newRow("A4 goes without a printer") << 1 << std::optional<QString>();
        QTest::newRow("slip goes to the slip printer") << 0 << std::optional<QString>(QStringLiteral("SLIP-1"));
    }

    void debtorReceiptPrinterName()
    {
        QFETCH(int, format);
        QFETCH(std::optional<QString>, printerName);
        // This kind is answered by the simulated server and not by the local source, so the
        // customer and the receipt are stored there first. The receipt is dated fourteen months
        // before the server's fixed time, and the reprint is still expected to succeed.
        wire->erp.reprints().putCustomer(2, QStringLiteral("C2"), QStringLiteral("Andile"));
        wire->erp.reprints().putReceipt(2, QJsonObject{{QStringLiteral("paymentNumber"), QStringLiteral("R1")},
                                                       {QStringLiteral("customerId"), 2},
                                                       {QStringLiteral("customerNo"), QStringLiteral("C2")},
                                                       {QStringLiteral("postedAt"), QStringLiteral("2026-01-01")}});
        chooseKind(ReprintKind::debtorPayment);
        child<QComboBox>("reprint_format")->setCurrentIndex(format);
        emit child<QComboBox>("reprint_format")->activated(format);
        child<QLineEdit>("reprint_customer_number")->setText(QStringLiteral("C2"));
        child<QLineEdit>("reprint_document_number")->setText(QStringLiteral("R1"));
        child<QPushButton>("reprint_submit")->click();
        authorise(QStringLiteral("4826"));
        QTRY_VERIFY(!page->busy());
        QCOMPARE(errorShown(), QString());
        QCOMPARE(printer.calls.size(), 1);
        QCOMPARE(printer.calls[0].printerName, printerName);
        // The job carries the chosen format as well as the matching printer name, so both have to
        // change together.
        QCOMPARE(printer.calls[0].jobs[0].format, format == 1 ? ReprintFormat::a4 : ReprintFormat::slip);
        QCOMPARE(successShown(), QStringLiteral("The receipt was sent to the printer."));
    }

    // A code serves one attempt. After the printer fails, the second click opens the dialog again
    // and the slip is fetched again, which gives two prepared requests. The document number stays
    // in its field, so it is not typed a second time.
    void afterAPrintFailureTheCodeIsAskedAgain()
    {
        printer.fail = true;
        child<QLineEdit>("reprint_document_number")->setText(QStringLiteral("INV2"));
        child<QPushButton>("reprint_submit")->click();
        authorise(QStringLiteral("5150"));
        QTRY_VERIFY(!page->busy());
        QCOMPARE(errorShown(), QStringLiteral("Printing was cancelled or failed. Check the printer. A new attempt "
                                              "requires authorisation again."));
        // The table disappears with the failure, as it does after a failed load.
        QVERIFY(child<DataTable>("reprint_list") == nullptr);
        printer.fail = false;
        child<QPushButton>("reprint_submit")->click();
        authorise(QStringLiteral("5150"));
        QTRY_VERIFY(!page->busy());
        QCOMPARE(local->prepared.size(), 2);
        QCOMPARE(successShown(), QStringLiteral("The slip was sent to the printer."));
    }

    // The page is destroyed while the source still holds back its answer. The late answer must
    // neither touch the destroyed page nor lead to a print.
    void closedPageDoesNotPrint()
    {
        AnswerGate gate;
        local->gate = &gate;
        child<QLineEdit>("reprint_document_number")->setText(QStringLiteral("INV2"));
        child<QPushButton>("reprint_submit")->click();
        authorise(QStringLiteral("5150"));
        // Reaching the source is the sign that the code was accepted and that the request now
        // waits at the gate. Closing the page earlier would test a different moment.
        QTRY_COMPARE(local->prepared.size(), 1);
        page.reset();
        gate.open();
        // Without this wait the empty printer record would prove nothing, since the source might
        // not have resumed yet.
        QTRY_VERIFY(local->answered);
        QVERIFY(printer.calls.isEmpty());
    }

    // The source refuses only after the supervisor has given a code. The page shows the text for
    // that failure, and the printer is not called.
    void failureShownAfterTheDialog()
    {
        local->failure = ReprintFailure::outsideWindow;
        child<QLineEdit>("reprint_document_number")->setText(QStringLiteral("INV2"));
        child<QPushButton>("reprint_submit")->click();
        authorise(QStringLiteral("5150"));
        QTRY_VERIFY(!page->busy());
        QCOMPARE(errorShown(), QStringLiteral("This slip is outside the permitted reprint date range."));
        QVERIFY(printer.calls.isEmpty());
    }

    // A fault the page's steps do not know is logged, shown, and leaves the page usable: the next
    // reprint goes out.
    void anUnexpectedFaultIsShownAndThePageStaysUsable()
    {
        printer.fault = true;
        // Announces the critical log line that is expected. If the line never comes, the test
        // fails, so this checks the logging as well as keeping the output quiet.
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("An action of reprints failed\\. unknown")));
        child<QLineEdit>("reprint_document_number")->setText(QStringLiteral("INV2"));
        child<QPushButton>("reprint_submit")->click();
        authorise(QStringLiteral("5150"));
        QTRY_VERIFY(!page->busy());
        QCOMPARE(errorShown(), unexpectedActionFailureText());
        QVERIFY(successShown().isEmpty());

        printer.fault = false;
        child<QPushButton>("reprint_submit")->click();
        authorise(QStringLiteral("5150"));
        QTRY_VERIFY(!page->busy());
        // Two calls: the one that broke was noted before it threw, and the second went through.
        QCOMPARE(printer.calls.size(), 2);
        QCOMPARE(successShown(), QStringLiteral("The slip was sent to the printer."));
    }

    // Seven cases in two languages make fourteen rows. unavailable appears for two kinds because
    // its text depends on the kind of slip; the other failures are tried with one kind each.
    void failureTexts_data()
    {
        QTest::addColumn<bool>("spanish");
        QTest::addColumn<ReprintFailure>("failure");
        QTest::addColumn<ReprintKind>("kind");
        QTest::addColumn<QString>("text");
        // Takes both texts and keeps the one for the row's language, so each pair stands together
        // in the table. The row name joins language, failure and kind, as in "es notFound ibt".
        const auto rows = [](bool es, ReprintFailure f, ReprintKind k, const char* en, const char* sp) {
            QTest::addRow("%s %s %s", es ? "es" : "en", qPrintable(toText(f)), qPrintable(toText(k)))
                << es << f << k << QString::fromUtf8(es ? sp : en);
        };
        for (bool es : {false, true}) {
            rows(es, ReprintFailure::unavailable, ReprintKind::debtorPayment,
                 "Debtor receipt reprints require a connection to the server. Connect and try again.",
                 "La reimpresión de recibos de deudores requiere conexión al servidor. Conéctese e inténtelo de nuevo.");
            rows(es, ReprintFailure::unavailable, ReprintKind::shiftClose,
                 "Shift-close reprints require a connection to the server. Connect and try again.",
                 "Las reimpresiones de cierre de turno requieren conexión al servidor. Conéctese e inténtelo de nuevo.");
            rows(es, ReprintFailure::unauthorised, ReprintKind::invoice,
                 "The authoriser code does not have permission to reprint this slip.",
                 "El código de autorización no tiene permiso para reimprimir este comprobante.");
            rows(es, ReprintFailure::outsideWindow, ReprintKind::payout,
                 "This slip is outside the permitted reprint date range.",
                 "Este comprobante está fuera del plazo permitido para reimpresión.");
            rows(es, ReprintFailure::notFound, ReprintKind::ibt, "The requested slip was not found.",
                 "No se encontró el comprobante solicitado.");
            rows(es, ReprintFailure::printing, ReprintKind::invoice,
                 "Printing was cancelled or failed. Check the printer. A new attempt requires authorisation again.",
                 "La impresión se canceló o falló. Revise la impresora. Un nuevo intento requiere otra autorización.");
            rows(es, ReprintFailure::invalidPayload, ReprintKind::invoice,
                 "The slip could not be loaded for reprinting. Please try again.",
                 "No se pudo cargar el comprobante para reimprimirlo. Inténtelo de nuevo.");
        }
    }

    // The text is looked up in the language installed at the moment of the call, so the language
    // must be set first. cleanup puts English back afterwards.
    void failureTexts()
    {
        QFETCH(bool, spanish);
        QFETCH(ReprintFailure, failure);
        QFETCH(ReprintKind, kind);
        QFETCH(QString, text);
        installAppLocalization(QLocale(spanish ? QLocale::Spanish : QLocale::English));
        QCOMPARE(ReprintsPage::failureText(failure, kind), text);
    }

    // The language changes while the page is already open. The button text may follow only after
    // events have run, hence the retrying check. The copy label must be COPIA too, although the
    // page was built in English, so the labels cannot be fixed when the page is created.
    void spanishPageAndCopyLabel()
    {
        installAppLocalization(QLocale(QLocale::Spanish));
        QTRY_COMPARE(child<QPushButton>("reprint_submit")->text(), QStringLiteral("Reimprimir"));
        child<QLineEdit>("reprint_document_number")->setText(QStringLiteral("INV2"));
        child<QPushButton>("reprint_submit")->click();
        authorise(QStringLiteral("5150"));
        QTRY_VERIFY(!page->busy());
        QCOMPARE(printer.calls.size(), 1);
        QCOMPARE(printer.calls[0].copyLabel, QStringLiteral("COPIA"));
        QCOMPARE(successShown(), QStringLiteral("El comprobante se envió a la impresora."));
    }
};

// Unlike the guiless main, this one starts a full widget application, which the page and its
// dialog need.
QTEST_MAIN(ReprintsPageTest)
#include "tst_reprints_page.moc"
