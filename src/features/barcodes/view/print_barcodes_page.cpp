#include "features/barcodes/view/print_barcodes_page.h"

#include "core/support/logging.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/glyphs/glyph.h"
#include "ui/pages/operations_workspace.h"
#include "ui/tasks/guarded_action.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/field_width.h"
#include "ui/widgets/operations_notice.h"
#include "ui/widgets/plain_label.h"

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

namespace valtora {

namespace {

// A field with its label above it and, when given, its help below it; the field keeps its own width
// at the left.
QWidget* labelledField(const QString& label, QWidget* field, const QString& help = {})
{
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
    connect(copies_, &QLineEdit::textEdited, this,
            [copiesChanged = std::move(copiesChanged)](const QString& text) { copiesChanged(text.toInt()); });
    connect(remove_, &QPushButton::clicked, this, [removed = std::move(removed)] { removed(); });
}

void BarcodeQueueRow::setEntry(const BarcodeQueueEntry& entry)
{
    line_->setText(entry.product.ean + QStringLiteral(" — ") + entry.product.description);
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
    render();
}

bool BarcodeQueueList::add(const BarcodeProduct& product)
{
    const auto queued = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const BarcodeQueueEntry& entry) { return entry.product.id == product.id; });
    if (queued != entries_.end()) {
        *queued = BarcodeQueueEntry{product, std::clamp(queued->copies + 1, 1, barcode_limits::maxCopies)};
    } else if (entries_.size() >= barcode_limits::maxEntries) {
        return false;
    } else {
        entries_.append(BarcodeQueueEntry{product, 1});
    }
    render();
    return true;
}

void BarcodeQueueList::clear()
{
    entries_.clear();
    render();
}

void BarcodeQueueList::setRowsEnabled(bool enabled)
{
    rowsEnabled_ = enabled;
    for (auto& [id, row] : rows_) {
        if (row) row->setRowEnabled(enabled);
    }
}

void BarcodeQueueList::setCopies(qint64 productId, int copies)
{
    for (BarcodeQueueEntry& entry : entries_) {
        if (entry.product.id == productId) entry.copies = copies;
    }
    emit edited();
}

void BarcodeQueueList::remove(qint64 productId)
{
    entries_.removeIf([productId](const BarcodeQueueEntry& entry) { return entry.product.id == productId; });
    render();
    emit edited();
}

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
    for (int index = 0; index < entries_.size(); ++index) {
        const BarcodeQueueEntry& entry = entries_.at(index);
        const qint64 id = entry.product.id;
        auto found = rows_.find(id);
        if (found == rows_.end() || !found->second) {
            auto* row = new BarcodeQueueRow(
                entry, rowsEnabled_, [this, id](int copies) { setCopies(id, copies); }, [this, id] { remove(id); });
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
    width_->setText(QStringLiteral("55"));
    height_ = lineField(QStringLiteral("barcode_height"), Qt::ImhFormattedNumbersOnly);
    height_->setText(QStringLiteral("30"));
    columns_ = new QComboBox;
    columns_->setObjectName(QStringLiteral("barcode_columns"));
    for (int count = barcode_limits::minColumns; count <= barcode_limits::maxColumns; ++count)
        columns_->addItem(QString::number(count), count);
    gap_ = lineField(QStringLiteral("barcode_gap"), Qt::ImhFormattedNumbersOnly);
    gap_->setText(QStringLiteral("2"));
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
    columns_->setCurrentIndex(std::clamp(settings.columns, 1, barcode_limits::maxColumns) - 1);
}

void BarcodeLabelSettingsCard::setFieldsEnabled(bool enabled)
{
    for (QWidget* field : std::initializer_list<QWidget*>{printer_, width_, height_, columns_, gap_})
        field->setEnabled(enabled);
}

void BarcodeLabelSettingsCard::placeFields(int pageWidth)
{
    constexpr int narrowWidth = 720;
    const int perRow = pageWidth < narrowWidth ? 2 : 4;
    if (perRow == geometryPerRow_) return;
    geometryPerRow_ = perRow;
    for (QWidget* box : geometryBoxes_)
        geometry_->removeWidget(box);
    for (int i = 0; i < geometryBoxes_.size(); ++i)
        geometry_->addWidget(geometryBoxes_.at(i), i / perRow, i % perRow);
    // The boxes keep their fields' widths side by side; what is left stays free at the right.
    for (int column = 0; column < 4; ++column)
        geometry_->setColumnStretch(column, 0);
    geometry_->setColumnStretch(4, 1);
}

// ---- The page -------------------------------------------------------------------------------------

PrintBarcodesPage::PrintBarcodesPage(TerminalRegistration terminal, BarcodePrintingServices services, QWidget* parent)
    : QWidget(parent), terminal_(std::move(terminal)), services_(services)
{
    setObjectName(QStringLiteral("print_barcodes_page"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Label printer settings.
    settings_ = new BarcodeLabelSettingsCard;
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
    for (const BarcodePriceMode mode : allBarcodePriceModes)
        priceMode_->addItem(priceModeText(mode), static_cast<int>(mode));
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
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    column->addWidget(progress_);
    error_ = new OperationsNotice(QString(), true);
    error_->setObjectName(QStringLiteral("barcode_error"));
    success_ = new OperationsNotice(QString(), false);
    success_->setObjectName(QStringLiteral("barcode_success"));
    column->addWidget(error_);
    column->addWidget(success_);

    queue_ = new BarcodeQueueList;
    column->addWidget(new CompanyGlassCard(queue_, QMargins(16, 16, 16, 16)));
    column->addStretch(1);

    auto* workspace =
        new OperationsWorkspace(tr("Print barcodes"),
                                tr("Print labels using products and permissions already synced to this device. "
                                   "Works offline."),
                                glyphIcon(Glyph::qrCode2Rounded, currentCompanyTheme().tokens.bronze), body);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(workspace);

    connect(ean_, &QLineEdit::returnPressed, this, &PrintBarcodesPage::add);
    connect(add_, &QPushButton::clicked, this, &PrintBarcodesPage::add);
    connect(print_, &QPushButton::clicked, this, &PrintBarcodesPage::print);
    connect(clear_, &QPushButton::clicked, this, &PrintBarcodesPage::clearAll);
    // A copies change or a removal keeps the error notice as it stands and drops the success notice.
    connect(queue_, &BarcodeQueueList::edited, this, [this] {
        setNotices(errorText_, {});
        renderControls();
    });

    setNotices({}, {});
    renderControls();
    runGuardedAction(this, loadSettings(QPointer<PrintBarcodesPage>(this), &services_.repository, terminal_),
                     logging::app, [this](const QString& text) { actionFailed(text); });
}

PrintBarcodesPage::~PrintBarcodesPage()
{
    // A supervisor dialog still open goes first, without answering a page that is going away.
    closing_ = true;
    qDeleteAll(findChildren<SupervisorCodeDialog*>());
}

PrintBarcodesFailure PrintBarcodesFailure::current()
{
    try {
        throw;
    } catch (const BarcodeException& refused) {
        return {refused.failure()};
    } catch (...) {
        return {};
    }
}

QString PrintBarcodesPage::failureText(const PrintBarcodesFailure& failure)
{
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

QCoro::Task<void> PrintBarcodesPage::loadSettings(QPointer<PrintBarcodesPage> page,
                                                  BarcodePrintingRepository* repository, TerminalRegistration terminal)
{
    std::optional<BarcodeLabelSettings> settings;
    std::optional<PrintBarcodesFailure> failure;
    try {
        settings = co_await repository->loadSettings(terminal);
    } catch (...) {
        failure = PrintBarcodesFailure::current();
    }
    if (page) page->settingsLoaded(settings, failure);
}

void PrintBarcodesPage::settingsLoaded(const std::optional<BarcodeLabelSettings>& settings,
                                       const std::optional<PrintBarcodesFailure>& failure)
{
    if (settings) settings_->showSettings(*settings);
    setNotices(failure ? failureText(*failure) : QString(), {});
    setBusy(false);
}

void PrintBarcodesPage::actionFailed(const QString& text)
{
    authorising_ = false;
    setNotices(text, {});
    setBusy(false);
}

void PrintBarcodesPage::add()
{
    if (busy_) return;
    setNotices({}, {});
    setBusy(true);
    runGuardedAction(this, addProduct(QPointer<PrintBarcodesPage>(this), &services_.repository, ean_->text()),
                     logging::app, [this](const QString& text) { actionFailed(text); });
}

QCoro::Task<void> PrintBarcodesPage::addProduct(QPointer<PrintBarcodesPage> page, BarcodePrintingRepository* repository,
                                                QString ean)
{
    std::optional<BarcodeProduct> product;
    std::optional<PrintBarcodesFailure> failure;
    try {
        product = co_await repository->findByEan(ean);
        product->validate();
    } catch (...) {
        product.reset();
        failure = PrintBarcodesFailure::current();
    }
    if (page) page->productFound(product, failure);
}

void PrintBarcodesPage::productFound(const std::optional<BarcodeProduct>& product,
                                     const std::optional<PrintBarcodesFailure>& failure)
{
    std::optional<PrintBarcodesFailure> refused = failure;
    if (product && !queue_->add(*product)) refused = PrintBarcodesFailure{BarcodeFailure::invalidQueue};
    if (!refused) ean_->clear();
    setNotices(refused ? failureText(*refused) : QString(), {});
    setBusy(false);
    ean_->setFocus();
}

void PrintBarcodesPage::clearAll()
{
    if (busy_) return;
    queue_->clear();
    ean_->clear();
    setNotices({}, {});
    renderControls();
}

void PrintBarcodesPage::print()
{
    if (busy_ || queue().isEmpty()) return;
    setNotices({}, {});
    setBusy(true);

    BarcodeLabelSettings settings = settings_->settings();
    std::optional<PrintBarcodesFailure> refused;
    try {
        settings.validate();
        validateBarcodeQueue(queue());
    } catch (...) {
        refused = PrintBarcodesFailure::current();
    }
    if (refused) {
        setNotices(failureText(*refused), {});
        setBusy(false);
        return;
    }

    authorising_ = true;
    renderControls();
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
                   [this, settings](const std::optional<QString>& code) {
                       if (closing_) return;
                       authorising_ = false;
                       renderControls();
                       if (!code) {
                           authorised(std::nullopt);
                           return;
                       }
                       // The typed settings are the ones checked before the dialog opened.
                       runGuardedAction(this,
                                        printQueue(QPointer<PrintBarcodesPage>(this), services_, *code, queue(),
                                                   static_cast<BarcodePriceMode>(priceMode_->currentData().toInt()),
                                                   settings, terminal_, tr("Print barcodes")),
                                        logging::app, [this](const QString& text) { actionFailed(text); });
                   });
}

void PrintBarcodesPage::authorised(const std::optional<QString>& code)
{
    if (!code) {
        // Cancelled: nothing is said and everything is kept.
        setBusy(false);
    }
}

QCoro::Task<void> PrintBarcodesPage::printQueue(QPointer<PrintBarcodesPage> page, BarcodePrintingServices services,
                                                QString code, QList<BarcodeQueueEntry> queue, BarcodePriceMode mode,
                                                BarcodeLabelSettings settings, TerminalRegistration terminal,
                                                QString jobName)
{
    std::optional<PrintBarcodesFailure> failure;
    try {
        BarcodePrintJob job = co_await services.repository.prepare(std::move(code), std::move(queue), mode,
                                                                   std::move(settings), terminal);
        if (!page) co_return;
        co_await services.printer.printLabels(std::move(job), std::move(jobName));
    } catch (...) {
        failure = PrintBarcodesFailure::current();
    }
    if (page) page->printFinished(failure);
}

void PrintBarcodesPage::printFinished(const std::optional<PrintBarcodesFailure>& failure)
{
    setNotices(failure ? failureText(*failure) : QString(),
               failure ? QString() : tr("The labels were sent to the printer."));
    setBusy(false);
}

// ---- Rendering ------------------------------------------------------------------------------------

void PrintBarcodesPage::setBusy(bool busy)
{
    busy_ = busy;
    renderControls();
}

void PrintBarcodesPage::setNotices(const QString& error, const QString& success)
{
    errorText_ = error;
    error_->setMessage(error);
    error_->setVisible(!error.isEmpty());
    success_->setMessage(success);
    success_->setVisible(!success.isEmpty());
}

void PrintBarcodesPage::renderControls()
{
    const bool enabled = !busy_;
    settings_->setFieldsEnabled(enabled);
    for (QWidget* control : std::initializer_list<QWidget*>{ean_, priceMode_, add_})
        control->setEnabled(enabled);
    print_->setEnabled(enabled && !queue().isEmpty());
    clear_->setEnabled(enabled && !queue().isEmpty());
    progress_->setVisible(busy_ && !authorising_);
    queue_->setRowsEnabled(enabled);
}

} // namespace valtora
