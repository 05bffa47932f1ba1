/*
 * Builds the page for queueing and printing barcode labels and joins its widgets to the
 * controller. What the cashier does goes one way: buttons, Enter and the queue rows call the
 * controller. What is shown comes the other way: stateChanged brings a whole state to render(),
 * which compares it with the one last shown and updates the widgets. Printing takes two steps:
 * checkPrint() with the typed settings, then, once the supervisor dialog has answered, the
 * controller's own print(). When the page goes, the controller is closed and open dialogs are
 * deleted while the page's members still exist.
 */
#include "features/barcodes/view/print_barcodes_page.h"

#include "core/support/logging.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/glyphs/glyph.h"
#include "ui/pages/titled_page.h"
#include "ui/tasks/guarded_action.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/field_width.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/status_notice.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QSet>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace valtora {

namespace {

// A field with its label above it and, when given, its help below it; the field keeps its own width
// at the left.
QWidget* labelledField(const QString& label, QWidget* field, const QString& help = {})
{
    // The box is made without a parent; the layout it is added to takes it over. Making the field
    // the caption's buddy ties the two together for keyboard shortcuts and assistive tools.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* caption = plainLabel(label, CompanyTextStyle::labelLarge, LabelWrap::words);
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addWidget(field, 0, Qt::AlignLeft);
    if (!help.isEmpty()) layout->addWidget(plainLabel(help, CompanyTextStyle::bodyMedium, LabelWrap::words));
    return box;
}

// The key becomes the object name, by which findChild() and style sheets can reach the field. The
// hints guide on-screen keyboards and do not restrict what is typed, so readers of the text must
// cope with anything.
QLineEdit* lineField(const QString& key, Qt::InputMethodHints hints = Qt::ImhNone)
{
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setInputMethodHints(hints);
    return field;
}

} // namespace

// ---- A queue row ----------------------------------------------------------------------------------

BarcodeQueueRow::BarcodeQueueRow(const BarcodeQueueEntry& entry, bool enabled, std::function<void(int)> copiesChanged,
                                 std::function<void()> removed, QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    const QString id = QString::number(entry.product.id);
    setObjectName(QStringLiteral("barcode_row_") + id);
    auto* layout = new QHBoxLayout(this);
    // Descriptions come from the database: always shown as plain text, never as markup.
    line_ = plainLabel(QString(), CompanyTextStyle::titleMedium, LabelWrap::words);
    layout->addWidget(line_, 1);

    copies_ = new QLineEdit;
    copies_->setObjectName(QStringLiteral("barcode_copies_") + id);
    copies_->setInputMethodHints(Qt::ImhDigitsOnly);
    // Holds typing to six digits, so the number is 999999 at most and toInt() cannot overflow. The
    // pattern does not enforce 1–500: 0, 700 or an empty field can be typed and are passed on.
    copies_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), copies_));
    fitFieldToText(*copies_, 6);
    layout->addWidget(labelledField(PrintBarcodesPage::tr("Copies (1–500)"), copies_));

    remove_ = new QPushButton(QString(QChar(0x00D7))); // a multiplication sign: the usual "remove" cross
    remove_->setObjectName(QStringLiteral("barcode_remove_") + id);
    setButtonVariant(remove_, CompanyButtonVariant::icon);
    remove_->setToolTip(PrintBarcodesPage::tr("Remove label"));
    remove_->setAccessibleName(remove_->toolTip());
    layout->addWidget(remove_, 0, Qt::AlignVCenter);

    setEntry(entry);
    setRowEnabled(enabled);
    // textEdited is emitted for typing and not for setText(), so setEntry() can write a number
    // into the field without it coming back as a change. An empty field makes toInt() return 0,
    // which is passed on as 0 copies.
    connect(copies_, &QLineEdit::textEdited, this,
            [copiesChanged = std::move(copiesChanged)](const QString& text) { copiesChanged(text.toInt()); });
    connect(remove_, &QPushButton::clicked, this, [removed = std::move(removed)] { removed(); });
}

// Also runs in answer to the cashier's own typing: a typed 12 goes to the controller, and the
// changed queue comes back here through BarcodeQueueList::render(). Rewriting the field at that
// moment would move the cursor, hence the comparison below.
void BarcodeQueueRow::setEntry(const BarcodeQueueEntry& entry)
{
    line_->setText(entry.product.ean + QStringLiteral(" — ") + entry.product.description);
    // toInt() gives 0 for an empty text, so emptiness is tested apart from the number. "007" with
    // 7 copies stays as typed, an empty field with 0 copies stays empty so that a new number can
    // be typed, and an empty field with 3 copies becomes "3".
    const bool sameNumber = copies_->text().toInt() == entry.copies && !copies_->text().isEmpty();
    if (!sameNumber && !(copies_->text().isEmpty() && entry.copies == 0)) {
        copies_->setText(QString::number(entry.copies));
    }
}

void BarcodeQueueRow::setRowEnabled(bool enabled)
{
    copies_->setEnabled(enabled);
    remove_->setEnabled(enabled);
}

// ---- The print queue ------------------------------------------------------------------------------

BarcodeQueueList::BarcodeQueueList(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(plainLabel(PrintBarcodesPage::tr("Print queue"), CompanyTextStyle::titleLarge, LabelWrap::words));
    emptyHint_ = plainLabel(PrintBarcodesPage::tr("Scan an EAN, press Enter, repeat. Then print labels."),
                            CompanyTextStyle::bodyMedium, LabelWrap::words);
    emptyHint_->setObjectName(QStringLiteral("barcode_queue_hint"));
    layout->addWidget(emptyHint_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(8);
    layout->addLayout(rowsLayout_);
    // Nothing is queued yet, so this first call just makes the hint visible.
    render();
}

void BarcodeQueueList::showEntries(const QList<BarcodeQueueEntry>& entries)
{
    entries_ = entries;
    render();
}

void BarcodeQueueList::setRowsEnabled(bool enabled)
{
    // rowsEnabled_ is kept as well as applied, because rows made later by render() take their
    // first enabled state from it.
    if (enabled == rowsEnabled_) return;
    rowsEnabled_ = enabled;
    for (auto& [id, row] : rows_) {
        // The map holds QPointers, which turn null when a row is destroyed elsewhere, for instance
        // with its parent.
        if (row) row->setRowEnabled(enabled);
    }
}

// Brings the rows into line with entries_ in two passes: first rows without an entry go, then each
// entry updates its row or gets a new one. Removing first matters for the second pass, where an
// entry's index is also the layout position of a new row.
void BarcodeQueueList::render()
{
    emptyHint_->setVisible(entries_.isEmpty());
    // Rows of products no longer queued go; the others keep their fields (and the focus in them).
    QSet<qint64> queued;
    for (const BarcodeQueueEntry& entry : entries_)
        queued.insert(entry.product.id);
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (!queued.contains(it->first)) {
            delete it->second.data();
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    // Rows that stay are updated but not moved, so the order on screen relies on the remaining
    // entries keeping their relative order. With rows A and B and a queue of A, C, B, the new row
    // goes in at index 1, between the two. Rows are keyed by product id, so entries sharing an id
    // would share one row.
    for (int index = 0; index < entries_.size(); ++index) {
        const BarcodeQueueEntry& entry = entries_.at(index);
        const qint64 id = entry.product.id;
        auto found = rows_.find(id);
        if (found == rows_.end() || !found->second) {
            // The callbacks capture the product id by value: `entry` refers into entries_, which
            // the next showEntries() replaces, while the row may live on.
            auto* row = new BarcodeQueueRow(
                entry, rowsEnabled_, [this, id](int copies) { emit copiesChanged(id, copies); },
                [this, id] { emit removeRequested(id); });
            rowsLayout_->insertWidget(index, row);
            rows_[id] = row;
        } else {
            found->second->setEntry(entry);
        }
    }
}

// ---- The label printer settings ------------------------------------------------------------------

BarcodeLabelSettingsCard::BarcodeLabelSettingsCard(QWidget* parent)
    : CompanyGlassCard(nullptr, QMargins(16, 16, 16, 16), parent)
{
    // The base class was given no child, since the body did not exist yet; setChild() hands it
    // over at the end, once it is filled.
    auto* body = new QWidget;
    auto* settingsLayout = new QVBoxLayout(body);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    settingsLayout->addWidget(
        plainLabel(PrintBarcodesPage::tr("Label printer settings"), CompanyTextStyle::titleMedium, LabelWrap::words));
    printer_ = lineField(QStringLiteral("barcode_printer"));
    settingsLayout->addWidget(labelledField(
        PrintBarcodesPage::tr("Label printer name"), printer_,
        PrintBarcodesPage::tr("Uses the terminal barcode printer. Leave blank to choose a printer when printing.")));
    geometry_ = new QGridLayout;
    width_ = lineField(QStringLiteral("barcode_width"), Qt::ImhFormattedNumbersOnly);
    // The sizes set here, 55 by 30 with a gap of 2, stand until showSettings() replaces them with
    // the terminal's own. If loading fails they remain, and the cashier can still edit them.
    width_->setText(QStringLiteral("55"));
    height_ = lineField(QStringLiteral("barcode_height"), Qt::ImhFormattedNumbersOnly);
    height_->setText(QStringLiteral("30"));
    columns_ = new QComboBox;
    columns_->setObjectName(QStringLiteral("barcode_columns"));
    // Each item carries its count as data, which settings() reads back. showSettings() selects by
    // position instead, as count minus 1, so the list has to start at 1 and rise without gaps.
    for (int count = barcode_limits::minColumns; count <= barcode_limits::maxColumns; ++count)
        columns_->addItem(QString::number(count), count);
    gap_ = lineField(QStringLiteral("barcode_gap"), Qt::ImhFormattedNumbersOnly);
    gap_->setText(QStringLiteral("2"));
    // The order here is the order on screen. The boxes have no parent and no cell in the grid
    // until placeFields() is first called, so whoever makes the card must call it.
    geometryBoxes_ = {labelledField(PrintBarcodesPage::tr("Label width (mm)"), width_),
                      labelledField(PrintBarcodesPage::tr("Label height (mm)"), height_),
                      labelledField(PrintBarcodesPage::tr("Columns"), columns_),
                      labelledField(PrintBarcodesPage::tr("Column gap (mm)"), gap_)};
    // Each field as wide as what it holds: a printer's name, a few digits of millimetres.
    fitFieldToText(*printer_, 32);
    for (QWidget* field : std::initializer_list<QWidget*>{width_, height_, gap_})
        fitFieldToText(*field, 8);
    fitFieldToText(*columns_, 4);
    settingsLayout->addLayout(geometry_);
    setChild(body);
}

// Does no checking of its own: sizes out of range and NaN are handed on as they are, and the page
// passes the result to checkPrint() before anything is printed.
BarcodeLabelSettings BarcodeLabelSettingsCard::settings() const
{
    BarcodeLabelSettings settings;
    settings.printerName = printer_->text().trimmed();
    settings.widthMm = PrintBarcodesPage::parseMillimetres(width_->text());
    settings.heightMm = PrintBarcodesPage::parseMillimetres(height_->text());
    settings.gapMm = PrintBarcodesPage::parseMillimetres(gap_->text());
    settings.columns = columns_->currentData().toInt();
    return settings;
}

void BarcodeLabelSettingsCard::showSettings(const BarcodeLabelSettings& settings)
{
    printer_->setText(settings.printerName);
    width_->setText(PrintBarcodesPage::millimetreText(settings.widthMm));
    height_->setText(PrintBarcodesPage::millimetreText(settings.heightMm));
    gap_->setText(PrintBarcodesPage::millimetreText(settings.gapMm));
    // The position is the count minus 1, so 3 columns select index 2. Clamping first means a
    // stored 0 selects the first item and a number above the maximum the last, rather than leaving
    // the box without a selection.
    columns_->setCurrentIndex(std::clamp(settings.columns, 1, barcode_limits::maxColumns) - 1);
}

void BarcodeLabelSettingsCard::setFieldsEnabled(bool enabled)
{
    // The list type is spelled out because the fields are of different classes, from which a plain
    // braced list could not deduce a common pointer type.
    for (QWidget* field : std::initializer_list<QWidget*>{printer_, width_, height_, columns_, gap_})
        field->setEnabled(enabled);
}

void BarcodeLabelSettingsCard::placeFields(int pageWidth)
{
    constexpr int narrowWidth = 720;
    // At 719 pixels the fields stand two to a row, at 720 four to a row.
    const int perRow = pageWidth < narrowWidth ? 2 : 4;
    // Resizing calls this again and again, so the grid is rebuilt just when the arrangement
    // changes. geometryPerRow_ starts at 0, which matches neither arrangement, so the first call
    // lays the fields out.
    if (perRow == geometryPerRow_) return;
    geometryPerRow_ = perRow;
    for (QWidget* box : geometryBoxes_)
        geometry_->removeWidget(box);
    // Fills row by row: the fourth box, i = 3, lands in row 1, column 1 when there are two to a
    // row, and in row 0, column 3 when there are four.
    for (int i = 0; i < geometryBoxes_.size(); ++i)
        geometry_->addWidget(geometryBoxes_.at(i), i / perRow, i % perRow);
    // The boxes keep their fields' widths side by side; what is left stays free at the right.
    for (int column = 0; column < 4; ++column)
        geometry_->setColumnStretch(column, 0);
    // Column 4 holds no box in either arrangement, so it can take up the spare width.
    geometry_->setColumnStretch(4, 1);
}

// ---- The page -------------------------------------------------------------------------------------

PrintBarcodesPage::PrintBarcodesPage(std::unique_ptr<PrintBarcodesController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("print_barcodes_page"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Label printer settings.
    settings_ = new BarcodeLabelSettingsCard;
    // The page has not been laid out yet, so this width is provisional. The call gives the boxes
    // their first places, and resizeEvent() rearranges them if the real width calls for it.
    settings_->placeFields(width());
    column->addWidget(settings_);

    // Scanning and printing.
    auto* scanBody = new QWidget;
    auto* scanCard = new CompanyGlassCard(scanBody, QMargins(16, 16, 16, 16));
    auto* scanLayout = new QVBoxLayout(scanBody);
    scanLayout->setContentsMargins(0, 0, 0, 0);
    ean_ = lineField(QStringLiteral("barcode_ean"), Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    scanLayout->addWidget(
        labelledField(tr("Enter / scan EAN"), ean_, tr("Press Enter to add. Scan again to add another copy.")));
    priceMode_ = new QComboBox;
    priceMode_->setObjectName(QStringLiteral("barcode_price_mode"));
    // The mode travels as the item's data and the text is for display, so print() gets the right
    // mode whatever the language.
    for (const BarcodePriceMode mode : allBarcodePriceModes)
        priceMode_->addItem(priceModeText(mode), static_cast<int>(mode));
    // Uses the enum's value as a position, which selects the right item as long as
    // allBarcodePriceModes lists the modes in the order of their values, starting from 0.
    priceMode_->setCurrentIndex(static_cast<int>(BarcodePriceMode::price));
    fitFieldToText(*ean_, 24);
    fitFieldToText(*priceMode_, 0);
    scanLayout->addWidget(labelledField(tr("Price mode"), priceMode_));
    auto* buttons = new QHBoxLayout;
    add_ = new QPushButton(tr("Add"));
    add_->setObjectName(QStringLiteral("barcode_add"));
    print_ = new QPushButton(tr("Print labels"));
    print_->setObjectName(QStringLiteral("barcode_print"));
    setButtonVariant(print_, CompanyButtonVariant::filled);
    clear_ = new QPushButton(tr("Clear all"));
    clear_->setObjectName(QStringLiteral("barcode_clear"));
    for (QPushButton* button : {add_, print_, clear_}) {
        setButtonVariant(button, button == print_ ? CompanyButtonVariant::filled : CompanyButtonVariant::outlined);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    scanLayout->addLayout(buttons);
    column->addWidget(scanCard);

    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("barcode_progress"));
    // An empty range from 0 to 0 turns the bar into a busy indicator, since the length of a step
    // is not known.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    column->addWidget(progress_);
    error_ = new StatusNotice(QString(), true);
    error_->setObjectName(QStringLiteral("barcode_error"));
    success_ = new StatusNotice(QString(), false);
    success_->setObjectName(QStringLiteral("barcode_success"));
    column->addWidget(error_);
    column->addWidget(success_);

    queue_ = new BarcodeQueueList;
    column->addWidget(new CompanyGlassCard(queue_, QMargins(16, 16, 16, 16)));
    column->addStretch(1);

    auto* workspace = new TitledPage(tr("Print barcodes"),
                                     tr("Print labels using products and permissions already synced to this device. "
                                        "Works offline."),
                                     glyphIcon(Glyph::qrCode2Rounded, currentCompanyTheme().tokens.bronze), body);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(workspace);

    // Enter in the field and the Add button share one slot, so a scanner that ends its code with
    // Enter queues the product with no click.
    connect(ean_, &QLineEdit::returnPressed, this, &PrintBarcodesPage::add);
    connect(add_, &QPushButton::clicked, this, &PrintBarcodesPage::add);
    connect(print_, &QPushButton::clicked, this, &PrintBarcodesPage::print);
    connect(clear_, &QPushButton::clicked, this, &PrintBarcodesPage::clearAll);
    // The rows' requests go straight to the controller, and the page learns of the outcome through
    // stateChanged like any other change. Qt drops these connections when either end is destroyed,
    // so the raw pointer is not used after the controller is gone.
    PrintBarcodesController* steps = controller_.get();
    connect(queue_, &BarcodeQueueList::copiesChanged, steps, &PrintBarcodesController::setCopies);
    connect(queue_, &BarcodeQueueList::removeRequested, steps, &PrintBarcodesController::remove);
    connect(steps, &PrintBarcodesController::stateChanged, this, &PrintBarcodesPage::render);

    // The signal reports changes, so the first state is rendered by hand. That sets which notices,
    // buttons and progress bar are visible or enabled. Loading starts after the connection above,
    // so that its changes reach the page.
    render(controller_->state());
    run(controller_->load());
}

PrintBarcodesPage::~PrintBarcodesPage()
{
    // Steps still running find the controller closed and change nothing; a supervisor dialog still
    // open goes first, without answering a page that is going away.
    controller_->close();
    // Has to be set before the dialogs are deleted, as the end of a dialog may run the callback in
    // print(), which tests this flag. Left to the QWidget destructor, the dialogs would go after
    // controller_ is already destroyed.
    closing_ = true;
    qDeleteAll(findChildren<SupervisorCodeDialog*>());
}

QString PrintBarcodesPage::failureText(const PrintBarcodesFailure& failure)
{
    // A failure without a kind gets the general text, as does a value outside the enum after the
    // switch. Leaving out a default lets compilers warn when a new kind has no text here.
    if (!failure.failure) return tr("Could not prepare barcode labels. Try again.");
    switch (*failure.failure) {
    case BarcodeFailure::unavailable:
        return tr("Local barcode data is unavailable. Sync products and terminal settings, then try again.");
    case BarcodeFailure::notFound:
        return tr("Product not found locally or no longer available. Check the EAN or sync products.");
    case BarcodeFailure::unauthorised:
        return tr("The authoriser code does not have barcode printing permission (PF34).");
    case BarcodeFailure::invalidBarcode:
        return tr("Enter a valid Code 128 barcode: 1–80 printable ASCII characters.");
    case BarcodeFailure::invalidSettings:
        // The limits are written into the sentence, so a changed limit needs this text and its
        // translations changed too. The total is a limit of its own: four columns of 80 mm are
        // each allowed but make 320 mm.
        return tr("Use width 20–110 mm, height 15–150 mm, 1–4 columns and gap 0–10 mm. Total roll width must not "
                  "exceed 300 mm.");
    case BarcodeFailure::invalidQueue:
        return tr("Use 1–500 whole copies per product, up to 1,000 products and 10,000 labels per job.");
    case BarcodeFailure::printing:
        return tr("The labels could not be printed. Check the printer name, label paper and connection, then try "
                  "again.");
    }
    return tr("Could not prepare barcode labels. Try again.");
}

QString PrintBarcodesPage::priceModeText(BarcodePriceMode mode)
{
    switch (mode) {
    case BarcodePriceMode::promoOrPrice:
        return tr("Promo (if active) else price");
    case BarcodePriceMode::price:
        return tr("Price");
    case BarcodePriceMode::promoPrice:
        return tr("Promo price");
    case BarcodePriceMode::priceL1:
        return tr("Price level 1");
    case BarcodePriceMode::priceL2:
        return tr("Price level 2");
    case BarcodePriceMode::priceL3:
        return tr("Price level 3");
    case BarcodePriceMode::priceL4:
        return tr("Price level 4");
    case BarcodePriceMode::priceL5:
        return tr("Price level 5");
    case BarcodePriceMode::dfprice:
        return tr("DF price");
    }
    return {};
}

QString PrintBarcodesPage::millimetreText(double value)
{
    // Writes the shortest text that reads back as the same number, with a point whatever the
    // locale. 55 gives "55" and becomes "55.0"; 2.5 is left alone. A text with an exponent, such
    // as "1e+20", is also left, because ".0" after it would no longer be a number.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

double PrintBarcodesPage::parseMillimetres(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

void PrintBarcodesPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    settings_->placeFields(width());
}

// ---- Steps ----------------------------------------------------------------------------------------

void PrintBarcodesPage::run(QCoro::Task<> step)
{
    runGuardedAction(this, std::move(step), logging::app,
                     [this](const QString& text) { controller_->actionFailed(text); });
}

void PrintBarcodesPage::add()
{
    // The field is not cleared here: the outcome is not known until the lookup ends, and render()
    // then decides whether the text goes or stays.
    run(controller_->add(ean_->text()));
}

void PrintBarcodesPage::clearAll()
{
    // Leaves both the queue and the typed EAN alone while a step is running.
    if (isBusy()) return;
    controller_->clear();
    ean_->clear();
}

void PrintBarcodesPage::print()
{
    // The typed settings are checked now and are the ones printed with, whatever the dialog sees.
    if (!controller_->checkPrint(settings_->settings())) return;
    SupervisorCodeRequest request;
    request.prompt = tr("Enter an authoriser code with barcode printing permission (PF34).");
    request.confirmText = tr("Authorise and print");
    request.emptyCodeError = tr("Enter a valid supervisor authorisation code.");
    request.keys.dialog = QStringLiteral("barcode_authorisation");
    request.keys.field = QStringLiteral("barcode_authorisation_code");
    request.keys.error = QStringLiteral("barcode_authorisation_error");
    request.keys.cancel = QStringLiteral("barcode_authorisation_cancel");
    request.keys.confirm = QStringLiteral("barcode_authorisation_confirm");
    QCoro::connect(SupervisorCodeDialog::ask(this, std::move(request)), this,
                   [this](const std::optional<QString>& code) {
                       if (closing_) return;
                       // An answer without a code is passed on too, so the controller hears of
                       // each answer the page receives. The price mode is read now, not when the
                       // dialog opened; the settings were already handed over by checkPrint().
                       run(controller_->print(code, static_cast<BarcodePriceMode>(priceMode_->currentData().toInt()),
                                              tr("Print barcodes")));
                   });
}

// ---- Rendering ------------------------------------------------------------------------------------

void PrintBarcodesPage::render(const PrintBarcodesState& state)
{
    // shown_ is replaced before a widget is touched, so a render set off from within this one
    // would compare with the newest state.
    const PrintBarcodesState previous = std::exchange(shown_, state);
    // The fields show the terminal's settings once, as they arrive; after that they are the
    // cashier's.
    if (state.settings && state.settings != previous.settings) settings_->showSettings(*state.settings);
    if (state.queue != previous.queue) queue_->showEntries(state.queue);

    // A known failure takes precedence over the text of an unexpected one. An empty string means
    // nothing to report and hides the notice below.
    const QString error = state.failure ? failureText(*state.failure) : state.unexpectedFailure;
    const QString success = state.printed ? tr("The labels were sent to the printer.") : QString();
    error_->setMessage(error);
    error_->setVisible(!error.isEmpty());
    success_->setMessage(success);
    success_->setVisible(!success.isEmpty());

    const bool enabled = !state.busy;
    settings_->setFieldsEnabled(enabled);
    for (QWidget* control : std::initializer_list<QWidget*>{ean_, priceMode_, add_})
        control->setEnabled(enabled);
    print_->setEnabled(enabled && !state.queue.isEmpty());
    clear_->setEnabled(enabled && !state.queue.isEmpty());
    // While the supervisor dialog is open the page counts as busy, which keeps the fields locked,
    // but no work is running, so no progress is shown.
    progress_->setVisible(state.busy && !state.awaitingCode);
    // Comes after showEntries(), whose new rows were made with the earlier enabled state and are
    // corrected here.
    queue_->setRowsEnabled(enabled);

    // A lookup that ended: a queued product empties the field for the next scan; a refused EAN stays
    // to be corrected. Either way the cursor is back in the field.
    if (previous.lookingUp && !state.lookingUp && state.unexpectedFailure.isEmpty()) {
        if (!state.failure) ean_->clear();
        // Works because ean_ was enabled above: a disabled widget cannot take the focus, and
        // disabling the field for the lookup had taken it away.
        ean_->setFocus();
    }
}

} // namespace valtora
