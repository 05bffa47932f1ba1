/*
 * Draws the parts of the returns screen from a ReturnsPageState and reports the user's actions as
 * signals. Each panel builds its widgets once in the constructor and fills them in render, which
 * may be called for every new state. The selection, return method and typed text belong to that
 * state: a widget emits what the user wants, and the next render shows what became of it. Render
 * therefore has to write to the widgets without setting off the signals that report user actions.
 * A separate row places two panels beside or below each other according to its width.
 */
#include "features/transactions/view/return_invoice_panels.h"

#include "features/transactions/view/returns_page.h"

#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/format/pos_formatters.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/metric_tile.h"
#include "ui/widgets/plain_label.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSignalBlocker>

namespace valtora {

namespace {

// The quantity in its shortest form: 2, 1.5.
QString shortest(const Decimal& value)
{
    QString written = QString::fromStdString(value.roundedHalfAwayFromZero(6).toString());
    return written;
}

// A card round `content`, as every panel of the back-office screens.
QWidget* carded(QWidget* owner, QWidget* content)
{
    // The layout is installed on the owner itself, which must not have one yet, since Qt refuses a
    // second layout. Adding the card makes the owner its parent.
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CompanyGlassCard(content, QMargins(24, 24, 24, 24)));
    return owner;
}

// Equal text is left alone because setText would move the cursor to the end. This is the usual
// case while typing: the edit travels out as a signal and comes back in the state unchanged.
// Different text is written with signals blocked, and the cursor then does go to the end.
void setTextKeepingCursor(QLineEdit* field, const QString& value)
{
    if (field->text() == value) return;
    const QSignalBlocker blocker(field);
    field->setText(value);
}

QWidget* labelledField(const QString& caption, QLineEdit* field)
{
    // The box is created without a parent and takes over the field through its layout; the caller
    // must place the box in a layout, which then gives it a parent.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(plainLabel(caption, CompanyTextStyle::labelSmall, LabelWrap::words));
    column->addWidget(field);
    return box;
}

} // namespace

// ---- Overview -----------------------------------------------------------------------------------

ReturnInvoiceOverview::ReturnInvoiceOverview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("return_invoice_overview"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    number_ = plainLabel(QString(), CompanyTextStyle::headlineSmall, LabelWrap::words);
    number_->setObjectName(QStringLiteral("return_invoice_number"));
    heading->addWidget(number_, 1);
    badge_ = plainLabel(ReturnsPage::tr("Online invoice"), CompanyTextStyle::labelSmall);
    badge_->setObjectName(QStringLiteral("return_invoice_badge"));
    heading->addWidget(badge_, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(heading);
    customer_ = plainLabel(QString(), CompanyTextStyle::bodyLarge, LabelWrap::words);
    customer_->setObjectName(QStringLiteral("return_invoice_customer"));
    column->addWidget(customer_);
    date_ = plainLabel(QString(), CompanyTextStyle::bodyMedium, LabelWrap::words);
    date_->setObjectName(QStringLiteral("return_invoice_date"));
    column->addWidget(date_);
    // The tiles wrap to a second row in a narrow window.
    auto* metrics = new FlowLayout(nullptr, 12, 12);
    items_ = new MetricTile(ReturnsPage::tr("No. of items"), QString());
    items_->setObjectName(QStringLiteral("return_metric_items"));
    amount_ = new MetricTile(ReturnsPage::tr("Invoice amount"), QString());
    amount_->setObjectName(QStringLiteral("return_metric_amount"));
    selected_ = new MetricTile(ReturnsPage::tr("Selected total"), QString());
    selected_->setObjectName(QStringLiteral("return_metric_selected"));
    metrics->addWidget(items_);
    metrics->addWidget(amount_);
    metrics->addWidget(selected_);
    column->addLayout(metrics);
    carded(this, content);
}

void ReturnInvoiceOverview::render(const ReturnsPageState& state)
{
    // Without an invoice the labels and tiles keep their previous contents.
    if (!state.invoice) return;
    const ReturnInvoice& invoice = *state.invoice;
    number_->setText(invoice.originalInvoiceNo);
    // Trimming serves only the test: a name of blanks counts as a walk-in customer, while a real
    // name is shown exactly as stored.
    customer_->setText(invoice.customerName.trimmed().isEmpty() ? ReturnsPage::tr("Walk-in customer") : invoice.customerName);
    // The label is hidden when there is no date, so the date of a previously shown invoice does
    // not remain visible.
    date_->setVisible(invoice.invoiceDate.has_value());
    if (invoice.invoiceDate) date_->setText(ReturnsPage::tr("Date") + QStringLiteral(": ") + formatPosDay(*invoice.invoiceDate));
    // Counts the invoice's lines, not the pieces: one line with quantity 3 adds 1.
    items_->setValue(QString::number(invoice.lines.size()));
    amount_->setValue(returnsScreenMoney(state.invoiceAmount()));
    selected_->setValue(returnsScreenMoney(state.selectedTotal()));
}

// ---- Lines --------------------------------------------------------------------------------------

ReturnLineEntry::ReturnLineEntry(const ReturnInvoiceLine& line, QWidget* parent) : QFrame(parent)
{
    // The line id makes the name distinct for each row, and setSelected uses the same name as its
    // style sheet selector.
    setObjectName(QStringLiteral("return_line_%1").arg(line.lineId));
    setFrameShape(QFrame::NoFrame);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    check_ = new QCheckBox;
    check_->setObjectName(QStringLiteral("return_line_check_%1").arg(line.lineId));
    row->addWidget(check_, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(plainLabel(line.description, CompanyTextStyle::titleMedium, LabelWrap::words));
    QString details = ReturnsPage::tr("Quantity") + QStringLiteral(": ") + shortest(line.quantity);
    if (!line.ean.isEmpty()) details += QStringLiteral("  ·  EAN: ") + line.ean;
    words->addWidget(plainLabel(details, CompanyTextStyle::bodyMedium, LabelWrap::words));
    row->addLayout(words, 1);
    auto* amount = plainLabel(returnsScreenMoney(line.lineTotalAt), CompanyTextStyle::titleMedium);
    amount->setObjectName(QStringLiteral("return_line_amount_%1").arg(line.lineId));
    row->addWidget(amount, 0, Qt::AlignTop);
    // Qt flips the box before it emits clicked, so negating the current state restores the one
    // before the click. A click on an empty box finds it checked, sets it back to unchecked and
    // asks for the toggle; the tick appears when render confirms the selection.
    connect(check_, &QCheckBox::clicked, this, [this] {
        // The box shows the state the controller publishes, not its own click.
        setSelected(!check_->isChecked(), locked_);
        if (!locked_) emit toggleRequested();
    });
}

// Sets the whole look of the row, and remembers the lock for the two click handlers, which read it
// later.
void ReturnLineEntry::setSelected(bool selected, bool locked)
{
    locked_ = locked;
    const QSignalBlocker blocker(check_);
    check_->setChecked(selected);
    check_->setEnabled(!locked);
    // A selected line stands out in a soft tint of the accent with an accent border.
    const QColor gold = currentCompanyTheme().tokens.gold;
    // Only the opacity depends on the selection, out of 255: the fill goes from 0, fully
    // transparent, to 40, and the border from 60 to 200.
    QColor fill = gold;
    fill.setAlpha(selected ? 40 : 0);
    QColor border = gold;
    border.setAlpha(selected ? 200 : 60);
    // Selecting by object name keeps the fill and border on this frame and off its child widgets.
    // The colours are written with their alpha, which the default colour name would drop; a fill
    // alpha of 40 becomes the leading 28 in hexadecimal.
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                      .arg(objectName(), fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
}

// Lets a click on the row's surface toggle the line too, not just one on the box. A disabled box
// no longer consumes mouse events, so the lock is tested here as well.
void ReturnLineEntry::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && !locked_) emit toggleRequested();
}

ReturnLinesPanel::ReturnLinesPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("return_lines_panel"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* heading = new QHBoxLayout;
    heading->addWidget(plainLabel(ReturnsPage::tr("Choose items to return"), CompanyTextStyle::titleLarge, LabelWrap::words), 1);
    toggleAll_ = new QPushButton;
    toggleAll_->setObjectName(QStringLiteral("return_select_all"));
    setButtonVariant(toggleAll_, CompanyButtonVariant::outlined);
    heading->addWidget(toggleAll_);
    column->addLayout(heading);
    entries_ = new QVBoxLayout;
    entries_->setSpacing(8);
    column->addLayout(entries_);
    column->addStretch(1);
    carded(this, content);
    connect(toggleAll_, &QPushButton::clicked, this, &ReturnLinesPanel::allToggled);
}

void ReturnLinesPanel::render(const ReturnsPageState& state)
{
    // Rows are rebuilt only when the invoice differs from the one shown. A change of selection or
    // lock reuses the existing rows and merely restyles them below.
    if (state.invoice != shown_) {
        // Deleting a row also takes it out of the layout. The map must be cleared right after, as
        // it would otherwise hold pointers to deleted rows that the loop below uses.
        for (ReturnLineEntry* entry : std::as_const(byId_))
            delete entry;
        byId_.clear();
        shown_ = state.invoice;
        if (shown_) {
            for (const ReturnInvoiceLine& line : shown_->lines) {
                auto* entry = new ReturnLineEntry(line);
                // The row's signal carries no id, so the id is captured by value for lineToggled.
                // It is also the map key, which means that line ids must differ within an invoice
                // for each row to be reached by later renders.
                const qint64 id = line.lineId;
                connect(entry, &ReturnLineEntry::toggleRequested, this, [this, id] { emit lineToggled(id); });
                // The row was created without a parent and receives one here, from the widget that
                // holds the layout.
                entries_->addWidget(entry);
                byId_.insert(id, entry);
            }
        }
    }
    const bool locked = state.locked();
    // Runs on each render, also right after a rebuild, since new rows start without selection
    // colours and lock. A row is selected exactly when its id is in the state's selection.
    for (auto it = byId_.cbegin(); it != byId_.cend(); ++it)
        it.value()->setSelected(state.selection.count(it.key()) != 0, locked);
    // Only the caption changes with the selection; a click emits the same allToggled in both
    // cases, and its receiver decides between selecting and clearing.
    toggleAll_->setText(state.allLinesSelected() ? ReturnsPage::tr("Clear selection") : ReturnsPage::tr("Select all"));
    toggleAll_->setEnabled(!locked);
}

// ---- Action -------------------------------------------------------------------------------------

ReturnActionPanel::ReturnActionPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("return_action_panel"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(plainLabel(ReturnsPage::tr("Return summary"), CompanyTextStyle::titleLarge, LabelWrap::words));
    auto* totalBox = new QWidget;
    auto* totalColumn = new QVBoxLayout(totalBox);
    totalColumn->setContentsMargins(0, 0, 0, 0);
    totalColumn->setSpacing(2);
    totalColumn->addWidget(plainLabel(ReturnsPage::tr("Selected total"), CompanyTextStyle::labelSmall));
    total_ = plainLabel(QString(), CompanyTextStyle::headlineSmall);
    total_->setObjectName(QStringLiteral("return_selected_total"));
    totalColumn->addWidget(total_);
    column->addWidget(totalBox);

    column->addWidget(plainLabel(ReturnsPage::tr("Return method"), CompanyTextStyle::titleMedium, LabelWrap::words));
    refund_ = new QRadioButton(ReturnsPage::tr("Refund"));
    refund_->setObjectName(QStringLiteral("return_method_refund"));
    creditNote_ = new QRadioButton(ReturnsPage::tr("Credit note"));
    creditNote_->setObjectName(QStringLiteral("return_method_credit_note"));
    auto* methods = new QHBoxLayout;
    methods->addWidget(refund_);
    methods->addWidget(creditNote_);
    methods->addStretch(1);
    column->addLayout(methods);
    // The group makes the two buttons exclude each other; render relies on this when it moves the
    // mark.
    auto* group = new QButtonGroup(this);
    group->addButton(refund_);
    group->addButton(creditNote_);

    recipient_ = new QWidget;
    recipient_->setObjectName(QStringLiteral("return_credit_recipient"));
    auto* recipientColumn = new QVBoxLayout(recipient_);
    recipientColumn->setContentsMargins(0, 0, 0, 0);
    recipientColumn->setSpacing(8);
    recipientColumn->addWidget(
        plainLabel(ReturnsPage::tr("Credit note recipient"), CompanyTextStyle::titleMedium, LabelWrap::words));
    firstName_ = new QLineEdit;
    firstName_->setObjectName(QStringLiteral("return_credit_first_name"));
    surname_ = new QLineEdit;
    surname_->setObjectName(QStringLiteral("return_credit_surname"));
    phone_ = new QLineEdit;
    phone_->setObjectName(QStringLiteral("return_credit_phone"));
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    recipientColumn->addWidget(labelledField(ReturnsPage::tr("First name"), firstName_));
    recipientColumn->addWidget(labelledField(ReturnsPage::tr("Surname"), surname_));
    recipientColumn->addWidget(labelledField(ReturnsPage::tr("Phone"), phone_));
    column->addWidget(recipient_);

    column->addWidget(plainLabel(ReturnsPage::tr("Supervisor approval"), CompanyTextStyle::titleMedium, LabelWrap::words));
    code_ = supervisorCodeField(QStringLiteral("return_authorisation"));
    column->addWidget(labelledField(ReturnsPage::tr("Supervisor authorisation code"), code_));

    process_ = new QPushButton(ReturnsPage::tr("Process return"));
    process_->setObjectName(QStringLiteral("return_process"));
    setButtonVariant(process_, CompanyButtonVariant::filled);
    column->addWidget(process_);
    column->addStretch(1);
    carded(this, content);

    // Uses clicked because it comes from the user, whereas toggled would also report a change made
    // by code.
    connect(refund_, &QRadioButton::clicked, this, [this] { emit dispositionChosen(ReturnDisposition::refund); });
    connect(creditNote_, &QRadioButton::clicked, this,
            [this] { emit dispositionChosen(ReturnDisposition::creditNote); });
    // Each word of a name starts with a capital, as the credit note prints it.
    const auto capitalised = [](QLineEdit* field, auto signal, ReturnActionPanel* panel) {
        // A letter is raised at the start of the text or after white space, so "anna maria"
        // becomes "Anna Maria" but "anna-lena" becomes "Anna-lena". Letters that are already
        // capitals stay as typed.
        connect(field, &QLineEdit::textEdited, panel, [field, signal, panel](const QString& typed) {
            QString words = typed;
            for (qsizetype i = 0; i < words.size(); ++i)
                if (words[i].isLetter() && (i == 0 || words[i - 1].isSpace())) words[i] = words[i].toUpper();
            if (words != typed) {
                // Writing the text moves the cursor to the end, so its position is saved and put
                // back; it still fits because the replacement is character for character. Calling
                // setText does not emit textEdited, so this handler does not call itself again.
                const int cursor = field->cursorPosition();
                field->setText(words);
                field->setCursorPosition(cursor);
            }
            // Sends the corrected text and not the typed one, so the state later returns what the
            // field already shows and the cursor stays in place.
            emit(panel->*signal)(words);
        });
    };
    capitalised(firstName_, &ReturnActionPanel::firstNameEdited, this);
    capitalised(surname_, &ReturnActionPanel::surnameEdited, this);
    connect(phone_, &QLineEdit::textEdited, this, &ReturnActionPanel::phoneEdited);
    connect(code_, &QLineEdit::textEdited, this, &ReturnActionPanel::codeEdited);
    // Enter in the code field raises the same request as the button, so a code can be typed and
    // submitted without the mouse.
    connect(code_, &QLineEdit::returnPressed, this, &ReturnActionPanel::processRequested);
    connect(process_, &QPushButton::clicked, this, &ReturnActionPanel::processRequested);
}

void ReturnActionPanel::render(const ReturnsPageState& state)
{
    const bool locked = state.locked();
    total_->setText(returnsScreenMoney(state.selectedTotal()));
    {
        const QSignalBlocker refundBlocker(refund_);
        const QSignalBlocker creditBlocker(creditNote_);
        // Qt ignores unchecking the checked button of an exclusive group; checking the other one
        // is what clears it. On a change from refund to credit note the first call has no effect
        // and the second moves the mark.
        refund_->setChecked(state.disposition == ReturnDisposition::refund);
        creditNote_->setChecked(state.disposition == ReturnDisposition::creditNote);
    }
    // Refund needs the state's permission besides an unlocked screen, while the credit note
    // depends on the lock alone.
    refund_->setEnabled(!locked && state.refundsAllowed());
    creditNote_->setEnabled(!locked);
    // Hiding the recipient does not empty its fields: they are still filled from the state below
    // and reappear with their text when credit note is chosen again.
    recipient_->setVisible(state.disposition == ReturnDisposition::creditNote);
    setTextKeepingCursor(firstName_, state.firstName);
    setTextKeepingCursor(surname_, state.surname);
    setTextKeepingCursor(phone_, state.phone);
    setTextKeepingCursor(code_, state.authorisationCode);
    for (QLineEdit* field : {firstName_, surname_, phone_})
        field->setEnabled(!locked);
    // The code field and the button follow their own rules in the state and not just the lock that
    // governs the name and phone fields.
    code_->setEnabled(state.mayTypeCode());
    process_->setEnabled(state.mayProcess());
}

// ---- Row ----------------------------------------------------------------------------------------

ReturnPanelsRow::ReturnPanelsRow(QWidget* lines, QWidget* action, QWidget* parent)
    : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)), lines_(lines), action_(action)
{
    setObjectName(QStringLiteral("return_panels"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(16);
    // Stretch 3 to 2 divides the width: of 1000 pixels, 984 remain after the spacing of 16, about
    // 590 for the lines and 394 for the action, as far as their minimum sizes allow. The order of
    // adding fixes the indexes 0 and 1 that resizeEvent uses.
    layout_->addWidget(lines_, 3, Qt::AlignTop);
    layout_->addWidget(action_, 2, Qt::AlignTop);
}

bool ReturnPanelsRow::isSideBySide() const
{
    return layout_->direction() == QBoxLayout::LeftToRight;
}

void ReturnPanelsRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The limit itself still counts as side by side; one pixel less stacks the panels.
    const QBoxLayout::Direction wanted =
        event->size().width() >= sideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Most steps of a window drag leave the direction as it is, and returning here spares them a
    // new layout pass.
    if (layout_->direction() == wanted) return;
    layout_->setDirection(wanted);
    // Stretch works along the layout's direction, so when stacked the 3 to 2 ratio would divide
    // the height. It is set to 0 there and restored when the panels stand side by side again.
    layout_->setStretch(0, wanted == QBoxLayout::LeftToRight ? 3 : 0);
    layout_->setStretch(1, wanted == QBoxLayout::LeftToRight ? 2 : 0);
}

} // namespace valtora
