/*
 * Builds the sale dialogs with sample figures, drives them into the wanted state through their
 * named child widgets and saves pictures of them. saveSaleDialogScenes lists the scenes; scene
 * builds a new dialog for each size, puts it on a Stage that owns it, runs the scene's steps and
 * hands the stage to the session. Event loops run between these steps, since asynchronous answers
 * and layout changes need them before the picture is taken. The customer scenes share one sale
 * controller, which is closed at the end.
 */
#include "captures/sale_dialogs/sale_dialog_scenes.h"

#include "captures/capture_session.h"

#include "features/sales/session/session_fixture.h"
#include "features/sales/view/dialogs/customer_picker_dialog.h"
#include "features/sales/view/dialogs/discount_dialog.h"
#include "features/sales/view/dialogs/duty_free_details_dialog.h"
#include "features/sales/view/dialogs/measurement_dialog.h"
#include "features/sales/view/dialogs/number_entry_dialog.h"
#include "features/sales/view/dialogs/rfid_selection_dialog.h"
#include "features/sales/view/dialogs/sale_authorisation.h"
#include "features/sales/view/dialogs/salesperson_dialog.h"
#include "features/sales/view/modal_sale_dialogs.h"
#include "money/view/dialogs/payment_capture_dialog.h"
#include "money/view/dialogs/payment_collection_dialog.h"
#include "support/await.h"
#include "ui/theme/company_theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

namespace valtora::capture {

namespace {

Decimal money(const char* text)
{
    // The parse result is dereferenced unchecked, so the text must be a valid decimal such as
    // "1249.90".
    return *Decimal::parse(text);
}

// What the dialog opens over: the page background dimmed as a modal scrim, the dialog centred.
class Stage final : public QWidget {
public:
    explicit Stage(QDialog* dialog) : dialog_(dialog)
    {
        // The parent owns the dialog from here on: destroying the stage deletes it, so callers
        // must not delete it themselves. Changing the parent also hides a widget, which is why
        // place() shows it.
        dialog_->setParent(this);
        // With plain widget flags the dialog is drawn inside the stage and not as a window of its
        // own.
        dialog_->setWindowFlags(Qt::Widget);
        // A child widget does not fill its background by default; without this the dimmed page
        // would show through the dialog.
        dialog_->setAutoFillBackground(true);
    }

    // Centres the dialog at the size it asks for now, within the stage.
    void place()
    {
        // Leaves at least 24 px free on each side.
        const QSize room = size() - QSize(48, 48);
        // Counting the current size lets a repeated call enlarge the dialog, but shrink it only
        // where the stage has less room.
        const QSize wanted = dialog_->sizeHint().expandedTo(dialog_->minimumSizeHint()).expandedTo(dialog_->size());
        // The height is at least 200 unless the stage is lower. On a 700 x 900 stage the room is
        // 652 x 852, so a wish for 800 x 150 becomes 652 x 200, placed at x 24, y 350.
        const QSize shown(qMin(room.width(), wanted.width()), qMin(room.height(), qMax(wanted.height(), 200)));
        dialog_->setGeometry(QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown));
        dialog_->show();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), currentCompanyTheme().scaffoldBackground);
        // Black at alpha 90 of 255, about 35 percent, has to be painted after the opaque
        // background to dim it.
        painter.fillRect(rect(), QColor(0, 0, 0, 90));
    }
    void resizeEvent(QResizeEvent* /*event*/) override { place(); }

private:
    QDialog* dialog_;
};

// Runs a nested event loop for 150 ms, so timers, layouts and coroutine answers proceed; a plain
// sleep would hold them up. It waits a fixed time and does not check that anything has finished.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
}

// Searches all descendants by object name and type, and returns null when none matches both.
template <typename T>
T* find(QWidget* parent, const char* key)
{
    return parent->findChild<T*>(QString::fromLatin1(key));
}

// A missing button is passed over, and Qt ignores click() on a disabled one; the event loop runs
// in either case.
void click(QWidget* parent, const char* key)
{
    if (auto* button = find<QAbstractButton>(parent, key)) button->click();
    settle();
}

// Saves the dialog that `make` builds at each size; `prepare` brings it into the scene's state.
void scene(CaptureSession& session, const QString& name, const std::function<QDialog*()>& make,
           const std::function<void(QDialog*)>& prepare = {},
           const QList<QSize>& sizes = {QSize(1280, 800), QSize(700, 900)})
{
    for (const QSize& size : sizes) {
        // Built anew for each size, because the previous stage deleted its dialog and the steps in
        // prepare must start from a fresh state.
        QDialog* dialog = make();
        Stage stage(dialog);
        stage.resize(size);
        stage.show();
        settle();
        // An empty function means the dialog is captured as it opens.
        if (prepare) prepare(dialog);
        settle();
        // The steps may have changed the size the dialog asks for, and the stage places it by
        // itself only when resized.
        stage.place();
        settle();
        session.save(stage, size,
                     QStringLiteral("sale_dialog_%1_%2x%3").arg(name).arg(size.width()).arg(size.height()));
    }
}

// The payment scenes pick a method by combo box index, 1 in the card scenes and 2 in the credit
// note scene, so reordering this list can change what they show.
QList<PaymentMethodOption> methods()
{
    return {PaymentMethodOption{1, QStringLiteral("Cash"), false, true, false},
            PaymentMethodOption{2, QStringLiteral("Credit card"), true, false, false},
            PaymentMethodOption{3, QStringLiteral("Credit note"), false, false, true}};
}

// Accepts any number and answers with it in upper case and the amount 80. The inner lambda is the
// coroutine; it captures nothing and takes the number by value, so its frame keeps its own copy.
PaymentCreditNoteValidator knownNote()
{
    return [](QString number) -> QCoro::Task<PaymentCreditNoteValidation> {
        return [](QString asked) -> QCoro::Task<PaymentCreditNoteValidation> {
            co_return PaymentCreditNoteValidation{asked.toUpper(), Decimal::fromInt(80)};
        }(number);
    };
}

// Setting the index in code does not emit activated, which Qt reserves for the user's choice, so
// it is emitted by hand for slots that listen to it. The box must exist and hold the index.
void choose(QDialog* dialog, const char* key, int index)
{
    auto* box = find<QComboBox>(dialog, key);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Replaces the whole text. setText emits textChanged but not textEdited, and a missing field is
// passed over.
void type(QDialog* dialog, const char* key, const QString& text)
{
    if (auto* edit = find<QLineEdit>(dialog, key)) edit->setText(text);
}

LocalCustomer customer(qint64 id, const char* number, const char* name)
{
    LocalCustomer c;
    c.id = id;
    c.customerNo = QString::fromLatin1(number);
    c.displayName = QString::fromLatin1(name);
    return c;
}

} // namespace

void saveSaleDialogScenes(CaptureSession& session)
{
    using namespace valtora::test;

    // ---- Payments ----
    scene(session, QStringLiteral("payment_cash"),
          [] { return new PaymentCaptureDialog(methods(), money("1249.90"), true, true, false, knownNote()); });
    scene(session, QStringLiteral("payment_card_terminal"),
          [] { return new PaymentCaptureDialog(methods(), money("1249.90"), true, true, false, knownNote()); },
          [](QDialog* d) { choose(d, "payment_method_input", 1); });
    scene(session, QStringLiteral("payment_card_manual_error"),
          [] { return new PaymentCaptureDialog(methods(), money("1249.90"), true, true, false, knownNote()); },
          [](QDialog* d) {
              // The steps run in this order: the method, the capture mode, then a two-character
              // reference that is confirmed. The picture shows how the dialog answers that
              // confirmation.
              choose(d, "payment_method_input", 1);
              choose(d, "card_capture_mode_input", 1);
              type(d, "payment_reference_input", QStringLiteral("12"));
              click(d, "payment_confirm");
          });
    scene(session, QStringLiteral("payment_credit_note"),
          [] { return new PaymentCaptureDialog(methods(), money("120"), true, true, false, knownNote()); },
          [](QDialog* d) {
              // The note is answered with 80 against the 120 to be paid. The click leaves the
              // event loop time to deliver that answer before the picture.
              choose(d, "payment_method_input", 2);
              type(d, "payment_reference_input", QStringLiteral("CN-0007"));
              click(d, "validate_credit_note");
          });
    // The figures are set by hand and not calculated here, so the total, tenders, due and change
    // must be kept in agreement.
    const auto collection = [](bool layby) {
        PaymentCollectionParameters p;
        p.total = money("1249.90");
        p.methods = methods();
        p.terminalAvailable = true;
        if (layby) {
            p.tenders = {PaymentTenderView{QStringLiteral("Cash"), money("300"), {}, false, {}}};
            p.tendered = money("300");
            // 1249.90 less the 300 already paid.
            p.due = money("949.90");
            p.allowBalanceOnComplete = true;
            p.partialOnly = true;
            p.completeLabel = PaymentCollectionDialog::tr("Complete sale"); // the screen passes its own label
        } else {
            p.tenders = {PaymentTenderView{QStringLiteral("Credit card"), money("1000"), QStringLiteral("RRN:4471 AUTH:0932"),
                                           true, PaymentCardCaptureMode::terminal},
                         PaymentTenderView{QStringLiteral("Cash"), money("300"), {}, false, {}}};
            p.tendered = money("1300");
            // 1000 by card and 300 in cash make 1300, which is 50.10 over the total of 1249.90.
            p.change = money("50.10");
            p.allowCashChange = true;
        }
        return new PaymentCollectionDialog(p);
    };
    scene(session, QStringLiteral("payment_collection_sale"), [collection] { return collection(false); });
    scene(session, QStringLiteral("payment_collection_layby"), [collection] { return collection(true); });

    // A card on a terminal that says nothing: while the till waits for it, and once it gave up, in
    // the words of the sale screen.
    const auto silentCard = [](bool givenUp) {
        PaymentCollectionParameters p;
        p.total = money("1249.90");
        // No tender has been taken, so the whole total is still due.
        p.due = p.total;
        p.methods = methods();
        p.terminalAvailable = true;
        p.allowCashChange = true;
        if (givenUp) {
            LocalSalesState state;
            state.failure = LocalSalesFailure::cardMoneyUnaccounted;
            CardOperation card;
            card.amount = money("1000");
            card.state = CardOperationState::heldForSupervisor;
            state.unaccountedCard = card;
            // The text comes from the same function for any such state, so the scene sets the
            // failure and the unaccounted card and leaves the wording to it.
            p.message = unsettledCardMessage(state);
        } else {
            p.isPosting = true;
            // The deadline runs from the moment the dialog is built. Three waits of 150 ms pass
            // before saving, so about 95 seconds are left of the 95.5; each size gets a new
            // deadline.
            p.cardWait = CardTerminalWait{CardOperationKind::purchase, money("1000"), QDeadlineTimer(95500)};
            p.onStopCardWait = [] {};
        }
        return new PaymentCollectionDialog(p);
    };
    const QList<QSize> tillScreens{QSize(1280, 800), QSize(800, 600)};
    // The empty braces mean no steps; they are needed to reach the sizes argument.
    scene(session, QStringLiteral("payment_collection_card_waiting"), [silentCard] { return silentCard(false); }, {},
          tillScreens);
    scene(session, QStringLiteral("payment_collection_card_given_up"), [silentCard] { return silentCard(true); }, {},
          tillScreens);

    // ---- Customers, over a sale controller whose repository stands in for the ERP ----
    SessionFixture fixture;
    fixture.repository.configuration = vatConfiguration();
    // Ignores the search text and returns the same three customers for any query.
    fixture.repository.searchAnswer = [](const QString&) {
        return QList<LocalCustomer>{customer(41, "C0041", "Nkosi Trading"), customer(42, "C0042", "T*** N***"),
                                    customer(43, "C0043", "Rosebank Optics")};
    };
    // Declared after the fixture, so it is destroyed before it.
    std::unique_ptr<LocalSalesController> controller = fixture.start();
    controller->selectCustomer(customer(41, "C0041", "Nkosi Trading"));
    // The scene functions are stored in std::function, which needs copyable lambdas, so they
    // capture this plain pointer and not the unique_ptr. It is valid until this function returns.
    LocalSalesController* sale = controller.get();
    scene(session, QStringLiteral("customer_search"), [sale] { return new CustomerPickerDialog(*sale); },
          [](QDialog* d) {
              type(d, "customer_search_input", QStringLiteral("nkosi"));
              click(d, "customer_search");
          });
    scene(session, QStringLiteral("customer_create"), [sale] { return new CustomerPickerDialog(*sale); },
          [](QDialog* d) {
              // The form is opened first, then filled. The email has no dot in its domain, and
              // applying captures the form's response to these entries.
              click(d, "customer_create");
              type(d, "customer_first_name", QStringLiteral("Thandi"));
              type(d, "customer_email", QStringLiteral("thandi@example"));
              type(d, "customer_company", QStringLiteral("Nkosi Trading"));
              click(d, "customer_details_apply");
          });
    scene(session, QStringLiteral("customer_vat_refund"), [sale] { return new CustomerPickerDialog(*sale); },
          [](QDialog* d) {
              click(d, "customer_tab_tax");
              type(d, "sale_tax_passport", QStringLiteral("A12345678"));
              // The address is a QPlainTextEdit, which type() would not find because it looks for
              // a QLineEdit.
              if (auto* address = find<QPlainTextEdit>(d, "sale_tax_address"))
                  address->setPlainText(QStringLiteral("12 Main Road\nRosebank"));
          });

    // ---- Discounts, passengers and the small questions ----
    // The titles and prompts the sale screen passes, in the session's language.
    const bool spanish = session.language() == QLatin1String("es");
    // Any language other than "es" gets the English text.
    const QString discountTitle = spanish ? QStringLiteral("Descuento de línea") : QStringLiteral("Line discount");
    const QString prompt = spanish ? QStringLiteral("Eliminar esta línea requiere la función POS 1.")
                                   : QStringLiteral("Removing this line requires POS function 1.");
    scene(session, QStringLiteral("discount"), [discountTitle] {
        return new DiscountDialog(discountTitle, money("99.99"), Decimal::fromInt(10));
    });
    scene(session, QStringLiteral("duty_free"), [] { return new DutyFreeDetailsDialog(std::nullopt); },
          [](QDialog* d) {
              // The spaces belong to the scan: boarding pass fields have fixed widths, so the name
              // is padded to 20 characters and dropping a space would shift all that follows.
              type(d, "boarding_pass_scan_input",
                   QStringLiteral("M1DESMARAIS/LUC       EABC123 YULFRAAC 0834 326J001A0025 100"));
              click(d, "duty_free_continue");
          });
    scene(session, QStringLiteral("salesperson"), [] {
        // Finds the same person for any login and echoes the login back. As in knownNote, the
        // inner lambda is the coroutine and holds its own copy of the argument.
        return new SalespersonDialog([](QString login) -> QCoro::Task<std::optional<LocalSalesperson>> {
            return [](QString name) -> QCoro::Task<std::optional<LocalSalesperson>> {
                co_return LocalSalesperson{5, name, QStringLiteral("Anna Seller"), Decimal::fromInt(10)};
            }(login);
        });
    },
          [](QDialog* d) {
              type(d, "salesperson_login_input", QStringLiteral("anna"));
              click(d, "salesperson_lookup");
          });
    scene(session, QStringLiteral("measurement"), [] { return new MeasurementDialog(true, money("89.90")); });
    scene(session, QStringLiteral("number_entry"), [] {
        // The context and source text must match the translation files exactly, otherwise
        // translate() returns the English source.
        return new NumberEntryDialog(QCoreApplication::translate("valtora::MeasurementDialog", "Selling price"),
                                     QCoreApplication::translate("valtora::MeasurementDialog", "Selling price"),
                                     QStringLiteral("249.5"));
    });
    scene(session, QStringLiteral("authorisation"),
          [prompt] { return new SupervisorCodeDialog(saleAuthorisationRequest(prompt)); });
    scene(session, QStringLiteral("rfid"), [] {
        QList<LocalRfidTag> tags;
        // Gives ids 100 to 103. The index is padded to two digits so that all tags have 24
        // characters: index 2 gives E280117000000202A1B2C3D4.
        for (int i = 0; i < 4; ++i)
            tags.append(LocalRfidTag{100 + i, QStringLiteral("E2801170000002%1A1B2C3D4").arg(i, 2, 10, QLatin1Char('0')),
                                     7, QStringLiteral("6009014800007"), {}, {}});
        return new RfidSelectionDialog(tags);
    });
    // Waits for the close to finish while the controller and the fixture still exist; both are
    // destroyed on return.
    await(controller->close());
}

} // namespace valtora::capture
