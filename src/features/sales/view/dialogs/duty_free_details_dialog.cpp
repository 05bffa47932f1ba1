/*
 * Collects the nine passenger and flight details a duty-free sale needs, typed by hand or filled
 * in from two scan fields. The constructor builds the form and wires the signals; text typed by
 * the user is put into capitals first, and a scan field that has grown long enough is decoded
 * without being asked. Both decoders write into the same nine edits, reached by position in
 * `fields_`, so the row order set in the constructor binds the other methods. `submit` is the
 * gate: it marks blank rows, and with none left stores the trimmed details and accepts the dialog.
 */
#include "features/sales/view/dialogs/duty_free_details_dialog.h"

#include "features/sales/domain/codes/duty_free_scan_decoder.h"
#include "ui/focus/page_focus.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/plain_label.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

// A boarding pass is decoded by itself once it is longer than this (trailing blanks aside).
constexpr int boardingPassAutoLength = 57;
// A passport zone is decoded by itself once it is longer than this (white space aside).
constexpr int passportAutoLength = 87;

// Everything typed into the field comes out in capitals; the cursor stays where it was.
void typeInCapitals(QLineEdit* edit)
{
    // `textEdited` reports the user's edits but not `setText`, so the replacement below does not
    // call this handler again. Preset and decoded values arrive through `setText` and therefore
    // keep the case they come in.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        // Read before `setText`, which moves the cursor to the end; without it, typing in the
        // middle of a word would jump away after one letter.
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

// The multi-line twin of the handler above. `textChanged` also fires for changes made by code, so
// the replacement calls this handler a second time; that inner call finds the text already in
// capitals and returns, which ends the recursion.
void typeInCapitals(QPlainTextEdit* edit)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
        const QString text = edit->toPlainText();
        const QString upper = text.toUpper();
        if (upper == text) return;
        // Replaced in place, so that the cursor stays and the change reports once more in capitals.
        const int cursor = edit->textCursor().position();
        // A second cursor does the replacing, because selecting with the field's own cursor would
        // show and lose the user's position. Inserting over the selection also keeps the undo
        // history, which `setPlainText` would clear.
        QTextCursor all(edit->document());
        all.select(QTextCursor::Document);
        all.insertText(upper);
        QTextCursor moved = edit->textCursor();
        // Limited to the length of the new text, since a position past the end is refused and
        // would leave the cursor where the insertion put it.
        moved.setPosition(qMin(cursor, int(upper.size())));
        edit->setTextCursor(moved);
    });
}

// Starts hidden, so that it takes no room in the layout until a message is set. The colour is read
// from the theme once, when the label is built.
QLabel* errorLabel(const QString& key)
{
    QLabel* label = plainLabel(QString());
    label->setObjectName(key);
    label->setWordWrap(true);
    applyTextStyle(label, CompanyTextStyle::bodyMedium, currentCompanyTheme().scheme.error);
    label->hide();
    return label;
}

// Shows an icon without text, so the tooltip and the accessible name carry its meaning. The texts
// go through the dialog's `tr`, as a free function has no translation context of its own.
QToolButton* decodeButton(const QString& key)
{
    auto* button = new QToolButton;
    button->setObjectName(key);
    button->setToolTip(DutyFreeDetailsDialog::tr("Decode scan"));
    button->setAccessibleName(DutyFreeDetailsDialog::tr("Decode scan"));
    button->setIcon(glyphIcon(Glyph::qrCode2Rounded, currentCompanyTheme().ink));
    button->setIconSize(QSize(24, 24));
    setButtonVariant(button, CompanyButtonVariant::icon);
    return button;
}

// Cuts blanks at the end and keeps those at the front and inside, unlike `QString::trimmed`: " AB
// " becomes " AB" and counts 3. Text made of blanks alone gives an empty string.
QString trimmedRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// Drops line breaks as well as blanks, so the count does not depend on how the passport zone is
// split: two lines of 44 characters and the break between them count 88, one more than the
// automatic limit.
QString withoutSpace(const QString& text)
{
    QString kept;
    for (const QChar c : text)
        if (!c.isSpace()) kept.append(c);
    return kept;
}

} // namespace

// Fills the rows from `current`, or leaves them empty without one. The signals are connected after
// the widgets exist, as the handlers use the scan fields, the error labels and `fields_`.
DutyFreeDetailsDialog::DutyFreeDetailsDialog(const std::optional<ReceiptDutyFreeDetails>& current, QWidget* parent)
    : SaleDialog(tr("Duty-free passenger"), parent)
{
    setObjectName(QStringLiteral("duty-free-details-dialog"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);
    auto* text = new QLabel(tr("Enter the passenger and flight details required for this duty-free transaction."));
    text->setWordWrap(true);
    applyTextStyle(text, CompanyTextStyle::bodyLarge);
    column->addWidget(text);

    // The boarding pass: one line, decoded on Enter, by the button, or by itself once long enough.
    auto* boardingLabel = new QLabel(tr("Scan boarding pass"));
    applyTextStyle(boardingLabel, CompanyTextStyle::labelLarge);
    column->addWidget(boardingLabel);
    auto* boardingRow = new QHBoxLayout;
    boardingPass_ = new QLineEdit;
    boardingPass_->setObjectName(QStringLiteral("boarding_pass_scan_input"));
    boardingPass_->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    // The capitals handler is connected before the decoding one further down. Qt calls slots in
    // the order they were connected, so this handler must stay first.
    typeInCapitals(boardingPass_);
    keepEnter(boardingPass_);
    boardingLabel->setBuddy(boardingPass_);
    decodeBoardingPass_ = decodeButton(QStringLiteral("decode_boarding_pass"));
    boardingRow->addWidget(boardingPass_, 1);
    boardingRow->addWidget(decodeBoardingPass_);
    column->addLayout(boardingRow);
    column->addWidget(plainLabel(tr("Scan to fill the passenger name and flight details. Check the names and complete "
                                    "any missing details below."),
                                 CompanyTextStyle::bodyMedium, LabelWrap::words));
    boardingPassError_ = errorLabel(QStringLiteral("boarding_pass_scan_error"));
    column->addWidget(boardingPassError_);

    // The passport: the two-line zone; Enter adds a line.
    auto* passportLabel = new QLabel(tr("Scan passport"));
    applyTextStyle(passportLabel, CompanyTextStyle::labelLarge);
    column->addWidget(passportLabel);
    auto* passportRow = new QHBoxLayout;
    passport_ = new QPlainTextEdit;
    passport_->setObjectName(QStringLiteral("passport_scan_input"));
    // Tab would otherwise be typed into the scan text; this way it moves on to the next widget.
    passport_->setTabChangesFocus(true);
    passport_->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    // A wrapped line would look like an extra line of the zone, so long lines run out of view
    // instead.
    passport_->setLineWrapMode(QPlainTextEdit::NoWrap);
    const int lineHeight = passport_->fontMetrics().lineSpacing();
    // Starts at one line of text, or at the touch size if that is larger, and may grow to three
    // lines: with a line height of 20 the upper bound is 3 * 20 + 16 = 76.
    passport_->setMinimumHeight(qMax(touchTarget, lineHeight + 16));
    passport_->setMaximumHeight(lineHeight * 3 + 16);
    typeInCapitals(passport_);
    passportLabel->setBuddy(passport_);
    decodePassport_ = decodeButton(QStringLiteral("decode_passport"));
    passportRow->addWidget(passport_, 1);
    passportRow->addWidget(decodePassport_, 0, Qt::AlignTop);
    column->addLayout(passportRow);
    column->addWidget(plainLabel(tr("Scan the two-line passport MRZ to fill in first name, surname, passport number "
                                    "and gender. Check the details below."),
                                 CompanyTextStyle::bodyMedium, LabelWrap::words));
    passportError_ = errorLabel(QStringLiteral("passport_scan_error"));
    column->addWidget(passportError_);

    // The divider over the typed details.
    auto* dividerRow = new QHBoxLayout;
    auto* dividerTitle = new QLabel(tr("Manual details"));
    applyTextStyle(dividerTitle, CompanyTextStyle::labelSmall);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    dividerRow->addWidget(dividerTitle);
    dividerRow->addWidget(line, 1);
    column->addLayout(dividerRow);

    const ReceiptDutyFreeDetails given = current.value_or(ReceiptDutyFreeDetails{});
    // The order of these rows is a contract: `typedDetails` and both decoders address the edits by
    // index, so a row that is added, removed or moved needs the same change there. The first entry
    // is the edit's object name and, with "_error" added, that of its error label.
    const QList<std::tuple<QString, QString, QString>> rows{
        {QStringLiteral("duty_free_first_name"), tr("First name"), given.firstName},
        {QStringLiteral("duty_free_surname"), tr("Surname"), given.surname},
        {QStringLiteral("duty_free_passport_number"), tr("Passport no."), given.passportNumber},
        {QStringLiteral("duty_free_class"), tr("Class"), given.passengerClass},
        {QStringLiteral("duty_free_gender"), tr("Gender"), given.gender},
        {QStringLiteral("duty_free_seat"), tr("Seat"), given.seat},
        {QStringLiteral("duty_free_destination"), tr("Destination"), given.destination},
        {QStringLiteral("duty_free_flight_number"), tr("Flight no."), given.flightNumber},
        {QStringLiteral("duty_free_carrier"), tr("Carrier"), given.carrier}};
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    for (int i = 0; i < rows.size(); ++i) {
        const auto& [key, label, value] = rows[i];
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        auto* caption = new QLabel(label);
        applyTextStyle(caption, CompanyTextStyle::labelLarge);
        auto* edit = new QLineEdit(value);
        edit->setObjectName(key);
        edit->setAccessibleName(label);
        edit->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
        typeInCapitals(edit);
        caption->setBuddy(edit);
        auto* required = errorLabel(key + QStringLiteral("_error"));
        box->addWidget(caption);
        box->addWidget(edit);
        box->addWidget(required);
        // Two columns, filled row by row: index 5 (seat) lands in row 2, column 1, and index 8
        // (carrier) stands alone in row 4, column 0.
        grid->addLayout(box, i / 2, i % 2);
        fields_.append(Field{edit, required});
    }
    column->addLayout(grid);
    column->addStretch(1);

    // The form scrolls while the buttons, added to the body afterwards, stay in view. The content
    // follows the width of the viewport, which is why no horizontal bar is needed.
    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body()->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("duty_free_cancel"));
    // An auto-default button becomes the default one while it has the focus; switched off, Cancel
    // does not take Enter away from Continue.
    cancel->setAutoDefault(false);
    auto* submitButton = new QPushButton(tr("Continue"));
    submitButton->setObjectName(QStringLiteral("duty_free_continue"));
    submitButton->setDefault(true);
    setButtonVariant(submitButton, CompanyButtonVariant::filled);
    actions->addWidget(cancel);
    actions->addWidget(submitButton);
    body()->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(submitButton, &QPushButton::clicked, this, &DutyFreeDetailsDialog::submit);
    // The button and Enter are explicit requests, so a failed decode is reported. The automatic
    // paths below pass false, because a scan still being typed may not be complete yet.
    connect(decodeBoardingPass_, &QToolButton::clicked, this, [this] { decodeBoardingPass(true); });
    connect(boardingPass_, &QLineEdit::returnPressed, this, [this] { decodeBoardingPass(true); });
    // Runs at 58 characters and not at 57. Later changes above the limit decode again, and a
    // success then overwrites the rows the boarding pass covers, including what was corrected by
    // hand.
    connect(boardingPass_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (trimmedRight(text).size() > boardingPassAutoLength) decodeBoardingPass(false);
    });
    connect(decodePassport_, &QToolButton::clicked, this, [this] { decodePassport(true); });
    connect(passport_, &QPlainTextEdit::textChanged, this, [this] {
        if (withoutSpace(passport_->toPlainText()).size() > passportAutoLength) decodePassport(false);
    });
    PageFocus::install(this, [this] { return boardingPass_; });
    // Comes last, as the width hint depends on the finished layout; the height is fixed because
    // the scroll area can absorb any difference.
    resize(sizeHint().width(), 760);
}

// Relies on the nine rows the constructor appended, in the order in which the struct declares its
// members.
ReceiptDutyFreeDetails DutyFreeDetailsDialog::typedDetails() const
{
    return ReceiptDutyFreeDetails{fields_[0].edit->text(), fields_[1].edit->text(), fields_[2].edit->text(),
                                  fields_[3].edit->text(), fields_[4].edit->text(), fields_[5].edit->text(),
                                  fields_[6].edit->text(), fields_[7].edit->text(), fields_[8].edit->text()};
}

// Goes through all the rows instead of stopping at the first blank one, so that the messages
// appear together and a row filled since the last attempt loses its own. Blanks alone count as
// empty.
void DutyFreeDetailsDialog::submit()
{
    QWidget* firstBlank = nullptr;
    for (const Field& f : fields_) {
        const bool blank = f.edit->text().trimmed().isEmpty();
        f.required->setText(blank ? tr("This detail is required.") : QString());
        f.required->setVisible(blank);
        if (blank && firstBlank == nullptr) firstBlank = f.edit;
    }
    // The dialog stays open and `details_` is left as it was; the focus goes to the first blank
    // row in form order.
    if (firstBlank != nullptr) {
        PageFocus::focusToFix(this, firstBlank);
        return;
    }
    const ReceiptDutyFreeDetails typed = typedDetails();
    // Stored before `accept`, since code reacting to the acceptance reads `details()`. A seat
    // typed as " 12A " is stored as "12A".
    details_ = ReceiptDutyFreeDetails{typed.firstName.trimmed(),      typed.surname.trimmed(),
                                      typed.passportNumber.trimmed(), typed.passengerClass.trimmed(),
                                      typed.gender.trimmed(),         typed.seat.trimmed(),
                                      typed.destination.trimmed(),    typed.flightNumber.trimmed(),
                                      typed.carrier.trimmed()};
    accept();
}

// On success replaces seven of the nine rows, even with empty decoded values; passport number and
// gender are left alone, as a boarding pass does not supply them here. A silent failure also
// leaves an earlier error message standing.
void DutyFreeDetailsDialog::decodeBoardingPass(bool showError)
{
    const std::optional<BoardingPassScanData> decoded = DutyFreeScanDecoder::boardingPass(boardingPass_->text());
    if (!decoded) {
        if (showError) setBoardingPassError(tr("This is not a valid IATA boarding pass scan."));
        return;
    }
    fields_[0].edit->setText(decoded->givenNames);
    fields_[1].edit->setText(decoded->surname);
    fields_[3].edit->setText(decoded->passengerClass);
    fields_[5].edit->setText(decoded->seat);
    fields_[6].edit->setText(decoded->destination);
    fields_[7].edit->setText(decoded->flightNumber);
    fields_[8].edit->setText(decoded->carrier);
    setBoardingPassError(QString());
}

// Writes the passport number on success, but names and gender only when the scan yields them, so
// that an empty part does not wipe what a boarding pass or the user has already entered. The
// flight rows and the class are not touched.
void DutyFreeDetailsDialog::decodePassport(bool showError)
{
    const std::optional<PassportScanData> decoded = DutyFreeScanDecoder::passport(passport_->toPlainText());
    if (!decoded) {
        if (showError) setPassportError(tr("This is not a valid passport MRZ scan."));
        return;
    }
    fields_[2].edit->setText(decoded->passportNumber);
    if (!decoded->givenNames.isEmpty()) fields_[0].edit->setText(decoded->givenNames);
    if (!decoded->surname.isEmpty()) fields_[1].edit->setText(decoded->surname);
    if (!decoded->sex.isEmpty()) fields_[4].edit->setText(decoded->sex);
    setPassportError(QString());
}

// Reads the label's text and not its visibility, so the answer also holds while the dialog is not
// shown; empty means no error.
QString DutyFreeDetailsDialog::boardingPassError() const
{
    return boardingPassError_->text();
}

QString DutyFreeDetailsDialog::passportError() const
{
    return passportError_->text();
}

// Text and visibility change together here, so an empty text both clears the message and frees its
// space.
void DutyFreeDetailsDialog::setBoardingPassError(const QString& text)
{
    boardingPassError_->setText(text);
    boardingPassError_->setVisible(!text.isEmpty());
}

void DutyFreeDetailsDialog::setPassportError(const QString& text)
{
    passportError_->setText(text);
    passportError_->setVisible(!text.isEmpty());
}

} // namespace valtora
