// The transfer screen driven offscreen through its widgets, over the online transfer repository
// against erp-sim on loopback TLS: loading and refresh, the history filters, failure texts in both
// languages, the creation tab's draft and what each send outcome does to it, and confirmations.

#include "ibt_wire.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/sync/sync_state.h"
#include "features/ibt/domain/local_ibt_exceptions.h"
#include "features/ibt/view/ibt_failure_text.h"
#include "features/ibt/view/ibt_view_parts.h"
#include "features/ibt/view/local_ibt_page.h"
#include "features/ibt/view/modal_ibt_dialogs.h"
#include "l10n/app_translations.h"
#include "support/await.h"
#include "till/signed_in_session.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/status_notice.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <stdexcept>

// Waits on the ERP stand-in over TLS keep a generous bound: they run under sanitizers on a loaded machine.
#define QTRY_LONG(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 30000)

using namespace valtora;
using namespace valtora::test;
using namespace std::chrono_literals;
using Method = erpsim::Method;
using erpsim::ErpSimFault;
using AuthorisationDialog = SupervisorCodeDialog;

// QTest::addColumn and QFETCH carry their values through the meta-type system, so
// std::exception_ptr must be declared to it before wordsEveryFailure_data can have a column of
// that type. The macro specialises a Qt template and therefore stands outside every namespace.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// sendOutcomes uses this one constant both to plant an answer or fault and to count requests, so
// the count always speaks of the same path as the fault.
const QString sendPath = QStringLiteral("/api/ibt/send");
const QString confirmPath = QStringLiteral("/api/ibt/confirm");
// The barcode given to product 31 in PageWire. Both tags below belong to product 34, so a scan of
// this code and a scan of a tag can never end up in the same draft line.
const QString ean = QStringLiteral("6009014800563");
const QString tagA = QStringLiteral("E28011700000000000000001");
const QString tagB = QStringLiteral("E28011700000000000000002");

// Stands in for the slip printer and can be told to fail. Because of the co_return, printSlip is a
// coroutine: its exception is kept in the task and reaches the workflow when the task is awaited,
// not when printSlip is called.
class RecordingSlipPrinter final : public IbtSlipPrinter {
public:
    QCoro::Task<> printSlip(IbtSlipDocument document, int) override
    {
        // The number is noted before the failure is thrown, so `printed` lists attempts, including
        // those that failed.
        printed.append(document.record.ibtNo);
        if (fail) throw std::runtime_error("IBT slip was not printed");
        co_return;
    }
    // Read at each call, so a test may set it after the workflow and the page are built, as long
    // as it does so before the send.
    bool fail = false;
    QStringList printed;
};

// Builds just the fields that filterHistory is tested on; the rest keep their defaults. With
// `confirmed` left out the record counts as pending.
IbtRecord record(const char* number, const char* to, const char* reference, QDateTime date, bool confirmed = false)
{
    IbtRecord out;
    out.ibtNo = QString::fromLatin1(number);
    out.branchToName = QString::fromLatin1(to);
    out.reference = QString::fromLatin1(reference);
    out.date = std::move(date);
    out.confirmed = confirmed;
    return out;
}

// Keeps the order of the records, so comparing the result also checks that filtering does not
// reorder the history.
QStringList numbers(const QList<IbtRecord>& records)
{
    QStringList out;
    for (const IbtRecord& r : records)
        out.append(r.ibtNo);
    return out;
}

// erp-sim with the airport (11) as the employee's one destination, products 31 and 34 (tags 501
// and 502 at the terminal's branch), one transfer sent and one awaiting receipt here.
struct PageWire : IbtWire {
    // The order of these three members matters. The workflow is built over the printer, and the
    // controller inside the page uses the workflow, so the page has to be declared last: members
    // are destroyed in reverse, and it then goes before the things it works with. The repository
    // comes from the base, which outlives them all.
    RecordingSlipPrinter printer;
    LocalIbtWorkflow workflow{*repository, printer};
    std::unique_ptr<LocalIbtPage> page;

    PageWire()
    {
        // Group 1 joins branches 10, 11 and 12 and is linked to employee 5, which is why tests can
        // choose either 11 or 12 as the destination. The rows of branch_set and employee_branch
        // refer to the ids inserted above them, so a new destination needs both a branch row and a
        // branch_set row.
        db.exec(R"sql(
INSERT INTO branch (id, branch_code, branch_name) VALUES (11, 'ORT01', 'Airport'), (12, 'CPT01', 'Bellville');
INSERT INTO branch_group (id, code) VALUES (1, 'AIR');
INSERT INTO branch_set (id, branch_group_id, branch_id) VALUES (1, 1, 10), (2, 1, 11), (3, 1, 12);
INSERT INTO employee_branch (id, employee_id, branch_group_id) VALUES (1, 5, 1);
)sql");
        putProduct(31, ean);
        putProduct(34, QStringLiteral("6009012424860"));
        putTag(501, tagA, 34, TerminalDatabase::branchId);
        putTag(502, tagB, 34, TerminalDatabase::branchId);
        // Tests that let an authorisation through type exactly this code into the dialog. Change
        // it here and the sends and the confirmation that pass "4826" are refused.
        ibt().setAuthoriser(QStringLiteral("4826"), {12, 2});
        // Only branch 12 gets owner branches. A draft for 11 can therefore be sent without
        // choosing an owner, while one for 12 cannot, and scansBuildTheDraft depends on that
        // difference.
        ibt().setOwnerBranches(12, {{61, QStringLiteral("CPT01A"), QStringLiteral("Bellville North")},
                                    {62, QStringLiteral("CPT01B"), QStringLiteral("Bellville South")}});
    }

    SignedInSession access() const
    {
        return SignedInSession{
            .terminal = TerminalDatabase::registration(), .employee = ibtEmployee(), .shift = ibtShift()};
    }

    // Builds the controller and its dialogs, hands both to the page and shows it. It returns while
    // the first load may still be running, so call loaded() before looking at any data. Faults
    // meant for the first load must be pushed before this call.
    LocalIbtPage& open(QSize size = QSize(1280, 900))
    {
        const SignedInSession session = access();
        auto dialogs = std::make_unique<ModalIbtDialogs>();
        // The controller gets a reference to the dialogs before their unique_ptr is moved into the
        // page. That holds because moving the pointer does not move the object; the page then owns
        // both and keeps them alive together.
        auto controller = std::make_unique<LocalIbtController>(LocalIbtControllerParts{
            *repository, workflow, *dialogs, session.terminal, session.employee, session.shift});
        page = std::make_unique<LocalIbtPage>(std::move(controller), std::move(dialogs));
        page->resize(size);
        page->show();
        return *page;
    }

    // Runs the event loop until the page's state says the history load is over. QTest's QTRY and
    // QVERIFY macros contain a plain return on failure, which is why this and the other waiting
    // helpers return void.
    void loaded()
    {
        QTRY_LONG(!page->state().loading);
    }
    // Waits for the running operation to end. The condition is tested at once, so it passes
    // straight away when nothing is busy, and it cannot pass while a dialog is open that holds the
    // page busy.
    void idle() { QTRY_LONG(!page->state().busy); }

    // Searches all descendants of the page by object name and by type. The result is null when no
    // such widget exists at that moment, which the tests use to check that a button or an
    // empty-list notice is absent or present. The page must be open.
    template <typename T> T* find(const QString& name) { return page->findChild<T*>(name); }

    // Chooses the entry whose data is the branch id. QComboBox emits activated only for a user's
    // choice, not for setCurrentIndex, so the signal is emitted by hand; the combo's own current
    // index is not moved here. findData gives -1 for a branch that is not offered, which fails the
    // test.
    void chooseDestination(qint64 id)
    {
        auto* combo = find<QComboBox>(QStringLiteral("ibt_destination"));
        const int index = combo->findData(id);
        QVERIFY(index >= 0);
        emit combo->activated(index);
        idle();
    }
    // Acts like a scanner that types a code and ends with Return. setText replaces whatever was in
    // the field, so this helper does not show how leftover text is treated;
    // theScanAfterARefusedCodeReplacesIt types key by key for that reason.
    void scan(const QString& code)
    {
        auto* field = find<QLineEdit>(QStringLiteral("ibt_scan_input"));
        field->setText(code);
        QTest::keyClick(field, Qt::Key_Return);
        idle();
    }
    // Answers the open supervisor code dialog with `code`, or cancels it.
    void answerCode(const std::optional<QString>& code)
    {
        // The dialog appears some time after the click that asks for it, so both its existence and
        // its visibility are waited for. The assignment sits inside the condition and is repeated
        // at each try, which leaves the pointer set when the wait succeeds.
        AuthorisationDialog* dialog = nullptr;
        QTRY_LONG((dialog = page->findChild<AuthorisationDialog*>()) && dialog->isVisible());
        if (code) {
            dialog->findChild<QLineEdit*>(QStringLiteral("ibt_authorisation_code"))->setText(*code);
            dialog->findChild<QPushButton*>(QStringLiteral("ibt_authorisation_confirm"))->click();
        } else {
            dialog->findChild<QPushButton*>(QStringLiteral("ibt_authorisation_cancel"))->click();
        }
    }
    void sendWith(const std::optional<QString>& code)
    {
        // The click has to return with the dialog still open, as answerCode could not run
        // otherwise. idle() comes last because the send goes on after the code is given.
        find<QPushButton>(QStringLiteral("ibt_send"))->click();
        answerCode(code);
        idle();
    }
    QString message() { return find<StatusNotice>(QStringLiteral("ibt_message"))->message(); }
    bool messageIsError() { return find<StatusNotice>(QStringLiteral("ibt_message"))->isError(); }
    // A draft of two lines for the airport, with a reference.
    void draft()
    {
        // The destination comes first because the scan field is disabled without one. The order of
        // the scans fixes the lines: index 0 is the barcode line for product 31 and index 1 the
        // tagged line for product 34, an order that aLineIsRemovedByItsButton relies on.
        page->selectTab(1);
        chooseDestination(11);
        scan(ean);
        scan(tagA);
        find<QLineEdit>(QStringLiteral("ibt_reference"))->setText(QStringLiteral("REF-9"));
    }
};

} // namespace

class TestLocalIbtPage : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this after every test function and every data row, failed ones too. Without it
    // the Spanish installed by wordsEveryFailure would stay, and later tests that compare messages
    // with English text would fail.
    void cleanup() { installAppLocalization(QLocale(QLocale::English)); }

    void writesMoney_data()
    {
        // The rows fix the rounding to two places: halves go away from zero, so 12.345 gives 12.35
        // and -0.005 gives -0.01, and a value that rounds to nothing loses its sign, so -0.004
        // gives 0.00 and not -0.00.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        for (const auto& [value, expected] :
             std::initializer_list<std::pair<const char*, const char*>>{{"12", "12.00"}, {"12.5", "12.50"},
                                                                         {"12.345", "12.35"}, {"-3.5", "-3.50"},
                                                                         {"-0.004", "0.00"}, {"0", "0.00"},
                                                                         {"0.005", "0.01"}, {"-0.005", "-0.01"}})
            QTest::newRow(value) << QString::fromLatin1(value) << QString::fromLatin1(expected);
    }

    void writesMoney()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // The amount goes from text straight into dec. A double literal here could not hold 12.345
        // or 0.005 exactly, and the rows on the rounding edge would then test something else.
        QCOMPARE(local_ibt_page::money(dec(value.toLatin1().constData())), expected);
    }

    void filtersTheHistory()
    {
        // The times sit on the edges of days: IBT-1 at 23:59 on 5 March and IBT-2 one minute
        // later, at midnight on the 6th. A date filter that is off by a minute or leaves out its
        // own day gives a different list below.
        const QList<IbtRecord> history{
            record("IBT-1", "Airport", "LAB-7", QDateTime(QDate(2026, 3, 5), QTime(23, 59))),
            record("IBT-2", "Bellville", "", QDateTime(QDate(2026, 3, 6), QTime(0, 0)), true),
            record("IBT-3", "Airport", "", QDateTime(QDate(2026, 3, 4), QTime(23, 59)))};
        using local_ibt_page::filterHistory;
        // The search text is trimmed and its case ignored: " aB " becomes "ab" and is found in the
        // reference LAB-7. No other number, branch name or reference holds those letters.
        QCOMPARE(numbers(filterHistory(history, QStringLiteral(" aB "), std::nullopt, IbtStatusFilter::all,
                                       std::nullopt, std::nullopt)),
                 QStringList{QStringLiteral("IBT-1")});
        // An upper date of 5 March takes in that whole day, so IBT-1 at 23:59 stays and IBT-2 at
        // midnight drops out.
        QCOMPARE(numbers(filterHistory(history, {}, std::nullopt, IbtStatusFilter::all, std::nullopt,
                                       QDate(2026, 3, 5))),
                 (QStringList{QStringLiteral("IBT-1"), QStringLiteral("IBT-3")}));
        // A lower date starts at the beginning of its day: IBT-3, at 23:59 on the 4th, is out by
        // one minute, and IBT-1 on the 5th is in.
        QCOMPARE(numbers(filterHistory(history, {}, std::nullopt, IbtStatusFilter::all, QDate(2026, 3, 5),
                                       std::nullopt)),
                 (QStringList{QStringLiteral("IBT-1"), QStringLiteral("IBT-2")}));
        QCOMPARE(numbers(filterHistory(history, {}, std::nullopt, IbtStatusFilter::pending, std::nullopt,
                                       std::nullopt)),
                 (QStringList{QStringLiteral("IBT-1"), QStringLiteral("IBT-3")}));
    }

    void wordsEveryFailure_data()
    {
        // The failures have different types, so each is wrapped in an exception_ptr to fit one
        // column; ibtFailureOf then has to tell them apart as it would for a caught exception. A
        // new failure kind with its own text needs a row here in both languages.
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");
        QTest::newRow("online required")
            << std::make_exception_ptr(IbtOnlineRequiredException())
            << "Connect to the ERP to create, scan, send or confirm an IBT. Offline IBTs are not queued."
            << "Conéctese al ERP para crear, escanear, enviar o confirmar un IBT. Los IBT sin conexión no se ponen "
               "en cola.";
        QTest::newRow("outcome unknown")
            << std::make_exception_ptr(IbtOutcomeUnknownException())
            << "The ERP response was lost. Check IBT history before sending or confirming again; the operation may "
               "already have completed."
            << "Se perdió la respuesta del ERP. Revise el historial antes de volver a enviar o confirmar; la "
               "operación podría haberse completado.";
        // The flag in the exception picks the wording: true speaks of a confirmation and false, in
        // the next row, of a send. Both name the transfer and warn against repeating the
        // operation, since the ERP has already carried it out.
        QTest::newRow("confirmed, local copy failed")
            << std::make_exception_ptr(IbtLocalSaveException(QStringLiteral("IBT-7"), true))
            << "IBT IBT-7 was confirmed in ERP, but its local copy could not be updated. Do not confirm it again."
            << "El IBT IBT-7 se confirmó en ERP, pero no se pudo actualizar la copia local. No lo confirme de nuevo.";
        QTest::newRow("sent, local copy failed")
            << std::make_exception_ptr(IbtLocalSaveException(QStringLiteral("IBT-7"), false))
            << "IBT IBT-7 was sent in ERP, but its local copy could not be saved. Do not send it again."
            << "El IBT IBT-7 se envió en ERP, pero no se pudo guardar la copia local. No lo envíe de nuevo.";
        // The ERP's message goes into the text unchanged, markup included. Whatever shows this
        // text must therefore treat it as plain text, which sendOutcomes checks on the labels.
        QTest::newRow("rejected with a message")
            << std::make_exception_ptr(IbtRejectedException(QStringLiteral("<b>x</b>")))
            << "ERP rejected the IBT: <b>x</b>" << "El ERP rechazó el IBT: <b>x</b>";
        QTest::newRow("invalid authoriser") << std::make_exception_ptr(IbtInvalidAuthoriserException())
                                            << "The authoriser code does not have the required POS function."
                                            << "El código no tiene la función POS requerida.";
        QTest::newRow("invalid quantity") << std::make_exception_ptr(IbtInvalidQuantityException())
                                          << "Enter a valid quantity. RFID items must remain quantity one."
                                          << "Ingrese una cantidad válida. RFID debe permanecer en uno.";
        QTest::newRow("tag not available")
            << std::make_exception_ptr(IbtRfidTagNotAvailableException())
            << "The RFID tag is unavailable, belongs to another product or branch, or is already in transit."
            << "La etiqueta RFID no está disponible, pertenece a otro producto o ya está en tránsito.";
        QTest::newRow("tag pending synchronisation")
            << std::make_exception_ptr(IbtRfidTagPendingSyncException())
            << "This RFID tag has a change not yet synchronised. Synchronise, then scan it again."
            << "Esta etiqueta RFID tiene un cambio aún no sincronizado. Sincronice y vuelva a escanearla.";
        QTest::newRow("send in progress") << std::make_exception_ptr(IbtSendInProgressException())
                                          << "An IBT is already being sent. Wait for it to finish."
                                          << "Ya se está enviando un IBT. Espere a que termine.";
        // This failure and the next one share a single text, so the screen does not tell an
        // unknown product from one that may not be transferred.
        QTest::newRow("product not allowed")
            << std::make_exception_ptr(IbtProductNotAllowedException())
            << "The product must be an active inventory item whose brand is allocated to both branches."
            << "El producto debe estar activo y su marca asignada a ambas sucursales.";
        QTest::newRow("product not found")
            << std::make_exception_ptr(IbtProductNotFoundException())
            << "The product must be an active inventory item whose brand is allocated to both branches."
            << "El producto debe estar activo y su marca asignada a ambas sucursales.";
        QTest::newRow("destination not allowed")
            << std::make_exception_ptr(IbtDestinationNotAllowedException())
            << "That destination is not assigned to this employee or matches the source branch."
            << "Ese destino no está asignado al empleado o coincide con el origen.";
        // These fall back to the general text: a rejection whose message is empty, a printing
        // failure worded without its transfer, and any exception that is not an IBT one. For the
        // last, the error's own words, "disk I/O error", do not reach the user.
        for (const auto& [name, failure] :
             {std::pair{"creation", std::make_exception_ptr(IbtCreationException())},
              std::pair{"printing", std::make_exception_ptr(IbtPrintingException(CreatedIbt{}))},
              std::pair{"rejected without a message", std::make_exception_ptr(IbtRejectedException(QString()))},
              std::pair{"any other error", std::make_exception_ptr(std::runtime_error("disk I/O error"))}})
            QTest::newRow(name) << failure << "The IBT operation could not be completed."
                                << "No se pudo completar la operación IBT.";
    }

    void wordsEveryFailure()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, english);
        QFETCH(QString, spanish);
        QCOMPARE(ibtFailureText(ibtFailureOf(failure)), english);
        // The same exception is worded again after the switch, which shows that the language is
        // looked up when the text is asked for and is not fixed when the exception is made.
        installAppLocalization(QLocale(QLocale::Spanish));
        QCOMPARE(ibtFailureText(ibtFailureOf(failure)), spanish);
    }

    void refreshIsOffWhileLoadingOrBusy()
    {
        PageWire wire;
        // The delay keeps the page in its loading state long enough to be observed. It has to be
        // in place before open(), because opening the page already asks for the history.
        wire.erp.faults().push(Method::Get, erpsim::routes::ibtHistory, ErpSimFault::delayBy(300ms));
        LocalIbtPage& page = wire.open();
        auto* refresh = wire.find<QPushButton>(QStringLiteral("ibt_refresh"));
        QTRY_LONG(page.state().loading);
        QVERIFY(!refresh->isEnabled());
        wire.loaded();
        QVERIFY(refresh->isEnabled());

        page.selectTab(1);
        wire.chooseDestination(11);
        wire.scan(ean);
        // The send now waits for a supervisor code, so the page stays busy for as long as the
        // dialog is left unanswered. The checks on the refresh button below need no timing for
        // that reason, and cancelling ends the operation.
        wire.find<QPushButton>(QStringLiteral("ibt_send"))->click();
        QTRY_LONG(page.findChild<AuthorisationDialog*>());
        QVERIFY(page.state().busy);
        QVERIFY(!refresh->isEnabled());
        wire.answerCode(std::nullopt);
        wire.idle();
        QVERIFY(refresh->isEnabled());
    }

    void showsTheHistoryAndItsDetails()
    {
        PageWire wire;
        // The branch name carries markup on purpose: a QLabel left at its default text format
        // would detect it and show bold text in place of the tags.
        wire.ibt().putTransfer(QJsonObject{{QStringLiteral("ibtNo"), QStringLiteral("IBT-OUT-1")},
                                           {QStringLiteral("branchFromId"), 10},
                                           {QStringLiteral("branchToId"), 11},
                                           {QStringLiteral("branchToName"), QStringLiteral("<b>Airport</b>")},
                                           {QStringLiteral("lines"), 1},
                                           {QStringLiteral("totalAt"), QStringLiteral("119.6")}},
                               QJsonArray{QJsonObject{{QStringLiteral("line"), 1},
                                                      {QStringLiteral("productId"), 31},
                                                      {QStringLiteral("quantity"), 2}}});
        wire.open();
        wire.loaded();
        QVERIFY(wire.find<QWidget>(QStringLiteral("ibt_history_table")));
        // Starts as false so that the test also fails when no label holds the name at all, and not
        // only when one shows it as rich text.
        bool literal = false;
        for (QLabel* label : wire.page->findChildren<QLabel*>()) {
            if (label->text() == QLatin1String("<b>Airport</b>")) literal = label->textFormat() == Qt::PlainText;
        }
        QVERIFY(literal);
        QTRY_LONG(wire.find<QPushButton>(QStringLiteral("ibt_view_IBT-OUT-1")));
        wire.find<QPushButton>(QStringLiteral("ibt_view_IBT-OUT-1"))->click();
        QDialog* details = nullptr;
        QTRY_LONG((details = wire.page->findChild<QDialog*>(QStringLiteral("ibt_details_dialog"))));
        // An open details dialog counts as an operation in progress. It must be dismissed before
        // idle(), which would otherwise wait until its timeout.
        QVERIFY(wire.page->state().busy);
        details->reject();
        wire.idle();

        // "zz" occurs in no transfer. With nothing left to list, the page shows a separate widget
        // for the empty history.
        wire.find<QLineEdit>(QStringLiteral("ibt_history_search"))->setText(QStringLiteral("zz"));
        QTRY_LONG(wire.find<QWidget>(QStringLiteral("ibt_history_empty")));
    }

    // After a refused code the scanner's next code lands in the scan field and replaces the
    // refused one; the refusal goes once a code is taken.
    void theScanAfterARefusedCodeReplacesIt()
    {
        PageWire wire;
        LocalIbtPage& page = wire.open();
        wire.loaded();
        page.selectTab(1);
        wire.chooseDestination(11);
        // A widget holds the keyboard focus only in an active window. Without this wait
        // QApplication::focusWidget() could be null when the keys are sent.
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto* scan = wire.find<QLineEdit>(QStringLiteral("ibt_scan_input"));
        scan->setFocus();
        QTRY_LONG(scan->hasFocus());
        // The keys go to whichever widget has the focus, as a real scanner's would, and not to the
        // scan field by name. If the page moved the focus elsewhere, the code would land there and
        // the checks below would show it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("999"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        wire.idle();
        QVERIFY(wire.messageIsError());
        QVERIFY(wire.find<StatusNotice>(QStringLiteral("ibt_message"))->isVisible());
        QCOMPARE(QApplication::focusWidget(), scan);
        // The refused code stays in the field but fully selected. That is what makes the next scan
        // replace it: otherwise the barcode would be added to "999" and be refused in turn.
        QCOMPARE(scan->selectedText(), QStringLiteral("999"));

        QTest::keyClicks(QApplication::focusWidget(), ean);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        wire.idle();
        QCOMPARE(page.state().draftLines.size(), 1);
        // An empty reference shows that no part of the scanned code was typed into the
        // neighbouring field.
        QVERIFY(wire.find<QLineEdit>(QStringLiteral("ibt_reference"))->text().isEmpty());
        QVERIFY(!wire.find<StatusNotice>(QStringLiteral("ibt_message"))->isVisible());
        QCOMPARE(QApplication::focusWidget(), scan);
    }

    void scansBuildTheDraft()
    {
        PageWire wire;
        LocalIbtPage& page = wire.open();
        wire.loaded();
        page.selectTab(1);
        auto* scan = wire.find<QLineEdit>(QStringLiteral("ibt_scan_input"));
        QVERIFY(!scan->isEnabled());
        wire.chooseDestination(11);
        QVERIFY(scan->isEnabled());

        // Repeated scans of a barcode raise the quantity of its line: three scans give one line of
        // 3, not three lines.
        for (int i = 0; i < 3; ++i)
            wire.scan(ean);
        QCOMPARE(page.state().draftLines.size(), 1);
        QCOMPARE(page.state().draftLines.front().quantity, dec("3"));
        QCOMPARE(wire.find<QLabel>(QStringLiteral("ibt_total_quantity"))->text(), QStringLiteral("Total quantity: 3"));
        // Three steps down from 3 reach zero, and a line at zero leaves the draft. The button is
        // looked up afresh each time because the line's widgets may be replaced when its quantity
        // changes, so a pointer kept from the round before could be stale.
        for (int i = 0; i < 3; ++i) {
            QTRY_LONG(wire.find<QToolButton>(QStringLiteral("ibt_line_minus_0")));
            wire.find<QToolButton>(QStringLiteral("ibt_line_minus_0"))->click();
        }
        QVERIFY(page.state().draftLines.isEmpty());

        // Both tags belong to product 34, yet each gets its own line. A tagged line stands for one
        // physical item.
        wire.scan(tagA);
        wire.scan(tagB);
        QCOMPARE(page.state().draftLines.size(), 2);
        QTRY_LONG(wire.find<QToolButton>(QStringLiteral("ibt_line_plus_1")));
        // The quantity of a tagged line is fixed at one, so both of its step buttons are disabled.
        // Its remove button is the way to take it out.
        QVERIFY(!wire.find<QToolButton>(QStringLiteral("ibt_line_plus_1"))->isEnabled());
        QVERIFY(!wire.find<QToolButton>(QStringLiteral("ibt_line_minus_0"))->isEnabled());
        // A tag is recognised whatever the case of its letters. In lower case tagA is still the
        // tag already in the draft, so it is refused and the draft keeps its two lines.
        wire.scan(tagA.toLower());
        QCOMPARE(page.state().draftLines.size(), 2);
        QCOMPARE(wire.message(),
                 QStringLiteral("The RFID tag is unavailable, belongs to another product or branch, or is already in "
                                "transit."));
        QVERIFY(wire.messageIsError());

        // A blank code does nothing and asks nothing.
        const int before = wire.requests();
        // Comparing the request count shows that the blank code was dropped before the ERP was
        // asked, not asked about and refused.
        wire.scan(QStringLiteral("   "));
        QCOMPARE(wire.requests(), before);

        // Another destination empties the lines; one with owner branches needs one chosen.
        wire.chooseDestination(12);
        QVERIFY(page.state().draftLines.isEmpty());
        QCOMPARE(page.state().ownerBranches.size(), 2);
        // Puts a line back into the emptied draft, so that the missing owner branch is what still
        // holds the send button back.
        wire.scan(ean);
        auto* send = wire.find<QPushButton>(QStringLiteral("ibt_send"));
        QVERIFY(!send->isEnabled());
        auto* owner = wire.find<QComboBox>(QStringLiteral("ibt_owner_12"));
        // No owner is chosen in advance: index -1 means the user has to decide, even though the
        // list is already filled.
        QVERIFY(owner && owner->currentIndex() == -1);
        emit owner->activated(1);
        QVERIFY(send->isEnabled());
    }

    // The History tab's selectors and date buttons reach the page, and the list keeps what they choose.
    void historyFiltersNarrowTheList()
    {
        PageWire wire;
        const auto put = [&wire](const char* number, qint64 to, const char* date, bool confirmed) {
            wire.ibt().putTransfer(QJsonObject{{QStringLiteral("ibtNo"), QString::fromLatin1(number)},
                                               {QStringLiteral("branchFromId"), 10},
                                               {QStringLiteral("branchToId"), to},
                                               {QStringLiteral("date"), QString::fromLatin1(date)},
                                               {QStringLiteral("lines"), 1},
                                               {QStringLiteral("confirmed"), confirmed}},
                                   QJsonArray{QJsonObject{{QStringLiteral("line"), 1},
                                                          {QStringLiteral("productId"), 31},
                                                          {QStringLiteral("quantity"), 1}}});
        };
        // The two transfers differ in destination, date and status alike, so each filter on its
        // own is enough to separate them.
        put("IBT-A", 11, "2026-03-04T12:00:00Z", false);
        put("IBT-B", 12, "2026-03-08T12:00:00Z", true);
        LocalIbtPage& page = wire.open();
        wire.loaded();
        // The transfers the history table shows, by number.
        const auto shown = [&wire] {
            // Reads the numbers back from the names of the view buttons, "ibt_view_IBT-A" giving
            // "IBT-A". The list is sorted, so these checks say nothing about the order on screen,
            // and it is empty when the table is not there. A push button of another kind in this
            // table would show up as a false number.
            QStringList out;
            if (auto* table = wire.find<QWidget>(QStringLiteral("ibt_history_table"))) {
                for (QPushButton* button : table->findChildren<QPushButton*>())
                    out.append(button->objectName().mid(QStringLiteral("ibt_view_").size()));
            }
            out.sort();
            return out;
        };
        const auto choose = [](QComboBox* combo, const QVariant& data) {
            // An invalid QVariant stands for the first entry, the one that lifts the filter.
            // setCurrentIndex changes what the combo shows but does not emit activated, so the
            // signal follows by hand.
            const int index = data.isValid() ? combo->findData(data) : 0;
            QVERIFY(index >= 0);
            combo->setCurrentIndex(index);
            emit combo->activated(index);
        };
        const auto pickDate = [&wire](const char* button, QDate date) {
            // The click returns while the picker is open, so it can be found, given a date and
            // accepted from here. Accepting it passes the date on to the page.
            wire.find<QPushButton>(QString::fromLatin1(button))->click();
            QDialog* picker = nullptr;
            QTRY_LONG((picker = wire.find<QDialog>(QStringLiteral("ibt_date_picker"))) && picker->isVisible());
            picker->findChild<QCalendarWidget*>(QStringLiteral("ibt_date_calendar"))->setSelectedDate(date);
            picker->accept();
        };
        QCOMPARE(shown(), (QStringList{QStringLiteral("IBT-A"), QStringLiteral("IBT-B")}));

        auto* status = wire.find<QComboBox>(QStringLiteral("ibt_status_filter"));
        choose(status, int(IbtStatusFilter::confirmed));
        QCOMPARE(page.state().statusFilter, IbtStatusFilter::confirmed);
        QCOMPARE(shown(), QStringList{QStringLiteral("IBT-B")});
        // Lifts the status filter before the next one is tried. The filters add up, and a leftover
        // "confirmed" would hide IBT-A from the destination check.
        choose(status, int(IbtStatusFilter::all));

        auto* destination = wire.find<QComboBox>(QStringLiteral("ibt_destination_filter"));
        choose(destination, qint64(11));
        QCOMPARE(page.state().destinationFilter, std::optional<qint64>(11));
        QCOMPARE(shown(), QStringList{QStringLiteral("IBT-A")});
        choose(destination, QVariant());
        QVERIFY(!page.state().destinationFilter);
        QCOMPARE(shown(), (QStringList{QStringLiteral("IBT-A"), QStringLiteral("IBT-B")}));

        pickDate("ibt_to_date", QDate(2026, 3, 6));
        QCOMPARE(page.state().toDate, std::optional<QDate>(QDate(2026, 3, 6)));
        QVERIFY(wire.find<QPushButton>(QStringLiteral("ibt_to_date"))->text() != QStringLiteral("To -"));
        QCOMPARE(shown(), QStringList{QStringLiteral("IBT-A")});
        // The upper date of 6 March is still set, so both bounds now apply: IBT-A of the 4th is
        // too early, IBT-B of the 8th too late, and the list is empty.
        pickDate("ibt_from_date", QDate(2026, 3, 6));
        QCOMPARE(page.state().fromDate, std::optional<QDate>(QDate(2026, 3, 6)));
        QVERIFY(wire.find<QWidget>(QStringLiteral("ibt_history_empty")));
    }

    // A line's remove button takes that line out of the draft, RFID line or not.
    void aLineIsRemovedByItsButton()
    {
        PageWire wire;
        LocalIbtPage& page = wire.open();
        wire.loaded();
        wire.draft();
        QCOMPARE(page.state().draftLines.size(), 2);
        // Takes out the barcode line. The tagged line moves up to index 0, so the next button to
        // press bears the same name but belongs to the other line.
        wire.find<QToolButton>(QStringLiteral("ibt_line_remove_0"))->click();
        QCOMPARE(page.state().draftLines.size(), 1);
        QVERIFY(page.state().draftLines.front().tag.has_value());
        // Waits for the button of the line that moved up instead of keeping the earlier pointer,
        // whose widget belonged to the removed line.
        QTRY_LONG(wire.find<QToolButton>(QStringLiteral("ibt_line_remove_0")));
        wire.find<QToolButton>(QStringLiteral("ibt_line_remove_0"))->click();
        QVERIFY(page.state().draftLines.isEmpty());
        QTRY_LONG(wire.find<QWidget>(QStringLiteral("ibt_lines_empty")));
    }

    void sendOutcomes_data()
    {
        // The draft is kept only where the ERP did not take the transfer: rejected, offline or
        // cancelled. Where it did, or may have, the draft is emptied so that pressing send again
        // cannot move the same goods twice. That covers failed printing, a failed local save and a
        // lost answer. An empty message means that none is compared.
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("draftKept");
        QTest::addColumn<QString>("message");
        QTest::newRow("sent and printed") << "success" << false << "IBT IBT-10-000101 was sent and printed twice.";
        QTest::newRow("print failure") << "print" << false
                                       << "IBT IBT-10-000101 was sent, but its two slips could not be printed.";
        QTest::newRow("save failure") << "save" << false
                                      << "IBT IBT-5 was sent in ERP, but its local copy could not be saved. Do not send "
                                         "it again.";
        QTest::newRow("unknown outcome")
            << "unknown" << false
            << "The ERP response was lost. Check IBT history before sending or confirming again; the operation may "
               "already have completed.";
        QTest::newRow("rejection") << "rejected" << true << "ERP rejected the IBT: <b>x</b>";
        QTest::newRow("offline") << "offline" << true
                                 << "Connect to the ERP to create, scan, send or confirm an IBT. Offline IBTs are not "
                                    "queued.";
        QTest::newRow("cancelled") << "cancel" << true << "";
    }

    void sendOutcomes()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, draftKept);
        QFETCH(QString, message);
        PageWire wire;
        LocalIbtPage& page = wire.open();
        wire.loaded();
        wire.draft();
        if (outcome == QLatin1String("print")) wire.printer.fail = true;
        if (outcome == QLatin1String("save")) {
            // Two local headers already bear the number IBT-5 when the planted answer gives that
            // same number to the new transfer. The send has succeeded by then and only the local
            // save fails, so the message must say that it was sent.
            wire.db.exec("INSERT INTO ibt_header (id, ibt_no) VALUES (1, 'IBT-5'), (2, 'IBT-5')");
            wire.answerNext(Method::Post, sendPath, R"({"success":true,"ibtNo":"IBT-5"})");
        }
        // The answer is lost after the request went out, so the page cannot know whether the
        // transfer exists. It must not report a plain failure, which would invite a second send.
        if (outcome == QLatin1String("unknown"))
            wire.erp.faults().push(Method::Post, sendPath, ErpSimFault::commitThenDrop());
        if (outcome == QLatin1String("rejected"))
            wire.answerNext(Method::Post, sendPath, R"({"success":false,"message":"<b>x</b>"})", 422);
        // The fault hits the check of the supervisor code, a step before the send itself. Nothing
        // has been sent at that point, so this counts as offline and the draft stays.
        if (outcome == QLatin1String("offline"))
            wire.erp.faults().push(Method::Post, erpsim::routes::validateAuthorizer, ErpSimFault::closeWithoutAnswer());

        wire.sendWith(outcome == QLatin1String("cancel") ? std::nullopt : std::optional(QStringLiteral("4826")));

        // Lines, destination and reference must be kept or cleared together. A draft emptied in
        // part would mix the old transfer with the next.
        QCOMPARE(page.state().draftLines.size(), draftKept ? 2 : 0);
        QCOMPARE(page.state().destination.has_value(), draftKept);
        QCOMPARE(wire.find<QLineEdit>(QStringLiteral("ibt_reference"))->text(),
                 draftKept ? QStringLiteral("REF-9") : QString());
        if (!message.isEmpty()) {
            QCOMPARE(wire.message(), message);
            // The ERP's text is shown as it came, markup and all.
            for (QLabel* label : wire.find<StatusNotice>(QStringLiteral("ibt_message"))->findChildren<QLabel*>())
                QVERIFY(label->text().isEmpty() || label->textFormat() == Qt::PlainText);
            // Failed printing and a failed save are shown as errors although the transfer went
            // through; only the full success is not.
            QCOMPARE(wire.messageIsError(), outcome != QLatin1String("success"));
        }
        // Nothing is sent again after any outcome.
        QVERIFY(wire.count(Method::Post, sendPath) <= 1);
        if (outcome == QLatin1String("success") || outcome == QLatin1String("print")) {
            // The reload after the send shows the new transfer in the history.
            QTRY_LONG(wire.find<QPushButton>(QStringLiteral("ibt_view_IBT-10-000101")));
        }
    }

    void confirmsAPendingTransfer()
    {
        PageWire wire;
        // Runs from branch 11 to branch 10, the reverse of the transfers sent from here, and is
        // unconfirmed. That is what puts it on the awaiting receipt tab.
        wire.ibt().putTransfer(QJsonObject{{QStringLiteral("ibtNo"), QStringLiteral("IBT-IN-1")},
                                           {QStringLiteral("branchFromId"), 11},
                                           {QStringLiteral("branchToId"), 10},
                                           {QStringLiteral("lines"), 1}},
                               QJsonArray{QJsonObject{{QStringLiteral("line"), 1},
                                                      {QStringLiteral("productId"), 31},
                                                      {QStringLiteral("quantity"), 1}}});
        LocalIbtPage& page = wire.open();
        wire.loaded();
        page.selectTab(2);
        // The transfers awaiting receipt have a loading flag of their own, so loaded() does not
        // cover them. The button is waited for as well, since the table may be built after the
        // flag drops.
        QTRY_LONG(!page.state().pendingLoading && wire.find<QPushButton>(QStringLiteral("ibt_confirm_IBT-IN-1")));

        // A blank number opens nothing.
        wire.find<QLineEdit>(QStringLiteral("ibt_manual_confirm"))->setText(QStringLiteral("  "));
        wire.find<QPushButton>(QStringLiteral("ibt_confirm_receipt"))->click();
        QVERIFY(!page.state().busy);

        wire.find<QPushButton>(QStringLiteral("ibt_confirm_IBT-IN-1"))->click();
        // While the confirmation runs, the pending table offers views only.
        QTRY_LONG(page.findChild<AuthorisationDialog*>());
        // Taking the confirm buttons away while the code dialog is open keeps a second
        // confirmation from being started beside the first.
        QTRY_LONG(!wire.find<QPushButton>(QStringLiteral("ibt_confirm_IBT-IN-1")));
        QVERIFY(wire.find<QPushButton>(QStringLiteral("ibt_view_IBT-IN-1")));
        wire.answerCode(QStringLiteral("4826"));
        wire.idle();
        QCOMPARE(wire.message(), QStringLiteral("IBT IBT-IN-1 was confirmed."));
        // Once confirmed, the transfer leaves the list, and as it was the only one, the notice for
        // an empty list takes the table's place.
        QTRY_LONG(wire.find<QWidget>(QStringLiteral("ibt_pending_empty")));
    }

    void tablesFitTheSmallestDashboard_data()
    {
        QTest::addColumn<QLocale>("language");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QString>("lastButton");
        // Each table is tried in both languages, as headings and buttons differ in length and a
        // layout that fits in one may be cut off in the other.
        for (const QLocale& language : {QLocale(QLocale::English), QLocale(QLocale::Spanish)}) {
            const QByteArray code = language.name().left(2).toLatin1();
            QTest::newRow("history " + code)
                << language << 0 << QStringLiteral("ibt_history_table") << QStringLiteral("ibt_view_IBT-JHB01-000102");
            QTest::newRow("awaiting receipt " + code) << language << 2 << QStringLiteral("ibt_pending_table")
                                                      << QStringLiteral("ibt_confirm_IBT-ORT01-000051");
        }
    }

    // In the smallest dashboard (a 1280 x 800 window less its margins and the navigation rail) the
    // history and the transfers awaiting receipt fit their cards in the company theme: every
    // column shows whole and the row's buttons can be pressed without scrolling sideways.
    void tablesFitTheSmallestDashboard()
    {
        QFETCH(QLocale, language);
        QFETCH(int, tab);
        QFETCH(QString, tableName);
        QFETCH(QString, lastButton);
        // Language and theme are set before the page exists, so it is built with its final texts,
        // fonts and margins. Measurements taken under the default style would say nothing about
        // the real screen.
        installAppLocalization(language);
        applyCompanyTheme(*qApp, buildCompanyTheme());
        PageWire wire;
        const QString airport = QStringLiteral("O.R. Tambo Duty Free");
        const QJsonArray lines{QJsonObject{
            {QStringLiteral("line"), 1}, {QStringLiteral("productId"), 31}, {QStringLiteral("quantity"), 2}}};
        wire.ibt().putTransfer(QJsonObject{{QStringLiteral("ibtNo"), QStringLiteral("IBT-JHB01-000102")},
                                           {QStringLiteral("branchFromId"), 10},
                                           {QStringLiteral("branchFromName"), QStringLiteral("Rosebank")},
                                           {QStringLiteral("branchToId"), 11},
                                           {QStringLiteral("branchToName"), airport},
                                           {QStringLiteral("date"), QStringLiteral("2026-12-15T09:30:00Z")},
                                           {QStringLiteral("lines"), 1},
                                           {QStringLiteral("totalAt"), QStringLiteral("11999.95")}},
                               lines);
        wire.ibt().putTransfer(QJsonObject{{QStringLiteral("ibtNo"), QStringLiteral("IBT-ORT01-000051")},
                                           {QStringLiteral("branchFromId"), 11},
                                           {QStringLiteral("branchFromName"), airport},
                                           {QStringLiteral("branchToId"), 10},
                                           {QStringLiteral("branchToName"), QStringLiteral("Rosebank")},
                                           {QStringLiteral("date"), QStringLiteral("2026-12-15T09:30:00Z")},
                                           {QStringLiteral("lines"), 1},
                                           {QStringLiteral("totalAt"), QStringLiteral("11999.95")}},
                               lines);
        LocalIbtPage& page = wire.open(QSize(1148, 640));
        wire.loaded();

        page.selectTab(tab);
        QTRY_LONG(!page.state().pendingLoading);
        // Checked before the wait for the button, so that a failed load is reported with its own
        // text and not as a button that did not appear.
        QVERIFY2(!page.state().pendingFailure,
                 qPrintable(page.state().pendingFailure ? ibtFailureText(*page.state().pendingFailure) : QString()));
        QPushButton* button = nullptr;
        QTRY_LONG((button = wire.find<QPushButton>(lastButton)) && button->isVisible());
        auto* table = wire.find<DataTable>(tableName);
        QVERIFY(table != nullptr);
        QWidget* viewport = table->scroller()->viewport();
        // What keeps the table from fitting its card, once the page has laid itself out; empty when it fits.
        const auto misfit = [&]() -> QString {
            // A visible scroll bar or a table wider than the viewport means that a column lies out
            // of sight. The result is a description with the measured widths, so a failure says by
            // how much it misses.
            if (table->scroller()->horizontalScrollBar()->isVisible() || table->table()->width() > viewport->width())
                return tableName + QStringLiteral(" is ") + QString::number(table->table()->width()) +
                       QStringLiteral(" px wide in a card of ") + QString::number(viewport->width());
            // The button's corner is mapped into the viewport's coordinates so that the two
            // rectangles can be compared. A button that lies wholly inside may still be squeezed,
            // so its width is also held against its minimum size hint.
            const QRect buttonArea(button->mapTo(viewport, QPoint(0, 0)), button->size());
            if (!viewport->rect().contains(buttonArea) || button->width() < button->minimumSizeHint().width())
                return lastButton + QStringLiteral(" is cut off");
            for (QLabel* cell : table->table()->findChildren<QLabel*>()) {
                // Compares the room a label has with the width of its text on one line in its own
                // font. A cell that is too narrow would show its text clipped, even though the
                // table as a whole fits.
                if (cell->width() < cell->fontMetrics().horizontalAdvance(cell->text()))
                    return cell->text() + QStringLiteral(" is cut");
            }
            return {};
        };
        // The layout settles over several passes of the event loop, so the measurement is repeated
        // until nothing is out of place; the text shown on failure is measured anew.
        QTRY_VERIFY2(misfit().isEmpty(), qPrintable(misfit()));
        QDir().mkpath(QStringLiteral(VALTORA_TEST_ARTEFACTS_DIR));
        // Saves a picture of the page for each row. The name joins table and locale, so the
        // pictures of the two languages do not overwrite each other.
        page.grab().save(QDir(QStringLiteral(VALTORA_TEST_ARTEFACTS_DIR))
                             .filePath(tableName + QLatin1Char('_') + language.name() + QStringLiteral(".png")));
    }

    void aFailedPendingLoadShowsItsTextAndLoadsAgain()
    {
        PageWire wire;
        LocalIbtPage& page = wire.open();
        wire.loaded();
        // Pushed after loaded(), so the opening load is not the one it meets. It answers a single
        // request: the first visit to the tab fails and the second gets a normal answer.
        wire.erp.faults().push(Method::Get, erpsim::routes::ibtBranchCapabilities,
                               ErpSimFault::respond(erpsim::ErpSimResponse::error(500, QString(), QStringLiteral("Down"))));
        page.selectTab(2);
        QTRY_LONG(wire.find<QWidget>(QStringLiteral("ibt_pending_error")));
        QVERIFY(wire.find<QWidget>(QStringLiteral("ibt_pending_error"))->findChild<QLabel*>()->text() ==
                QStringLiteral("ERP rejected the IBT: Down"));
        page.selectTab(0);
        page.selectTab(2);
        QTRY_LONG(wire.find<QWidget>(QStringLiteral("ibt_pending_empty")));
    }

    void aLateAnswerAfterClosingChangesNothing()
    {
        PageWire wire;
        // Holds back the first history answer so that the page can be destroyed while its request
        // is still under way.
        wire.erp.faults().push(Method::Get, erpsim::routes::ibtHistory, ErpSimFault::delayBy(300ms));
        wire.open();
        // Opening asks for the history twice at once (sent from here and awaiting receipt here), so
        // the second request may arrive before the count is read: wait for the delayed first one.
        QTRY_LONG(wire.erp.journal().count(Method::Get, erpsim::routes::ibtHistory) >= 1);
        // Destroys the page with its controller and dialogs, while the repository, which belongs
        // to the wire, lives on and still receives the answer.
        wire.page.reset();
        // The delayed answer arrives and finds the page gone.
        QTRY_LONG(wire.erp.journal().entries(Method::Get, erpsim::routes::ibtHistory).front().outcome !=
                                     erpsim::ErpSimJournalEntry::Outcome::pending);
        // A later request on the same client completes after the delayed answer has been handled.
        QCOMPARE(await(wire.repository->loadHistory(TerminalDatabase::registration())).size(), 0);
    }
};

// Creates the application object that the widgets need and runs the private slots as tests. The
// .moc include below is required because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(TestLocalIbtPage)
#include "tst_local_ibt_page.moc"
