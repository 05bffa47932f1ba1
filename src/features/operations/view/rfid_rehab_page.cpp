/*
 * Collects a tag ID, an authoriser code and an optional reason, hands them to the controller and
 * redraws itself from the controller's state. Input leaves through setAction() and submit();
 * answers come back through stateChanged to render(), which spots the end of a step and then lets
 * draw() bring the controls, notices and history in line. The action, failure, last result,
 * pending refresh and history are all read from that state, while drawnBusy_ remembers whether the
 * last drawing was a busy one.
 */
#include "features/operations/view/rfid_rehab_page.h"

#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/focus/page_focus.h"
#include "ui/glyphs/glyph.h"
#include "ui/pages/titled_page.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/company_progress_indicator.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/status_notice.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

constexpr int controlWidth = 420;

// What the page tells the cashier of each failure.
QString failureText(RfidRehabFailure failure)
{
    switch (failure) {
    case RfidRehabFailure::refreshPending:
        return RfidRehabPage::tr("The tag was rehabilitated online, but RFID synchronization has not finished. Retry "
                                 "synchronization to make the tag available locally.");
    case RfidRehabFailure::transitBranch:
        return RfidRehabPage::tr("Tags whose branch is TRN (in transit) cannot be rehabilitated.");
    case RfidRehabFailure::tagNotFound:
        return RfidRehabPage::tr("The RFID tag was not found.");
    case RfidRehabFailure::invalidAuthoriser:
        return RfidRehabPage::tr("The code is invalid or does not have RFID rehab permission.");
    case RfidRehabFailure::missingInput:
        return RfidRehabPage::tr("Enter the RFID tag ID and authoriser code.");
    case RfidRehabFailure::onlineUnavailable:
        return RfidRehabPage::tr("This tag was not found locally and requires an online connection to rehabilitate. "
                                 "Connect and try again.");
    case RfidRehabFailure::onlineRejected:
        return RfidRehabPage::tr("The ERP refused to rehabilitate this tag.");
    case RfidRehabFailure::onlineUnreadable:
        return RfidRehabPage::tr("The ERP's answer could not be read. Try again.");
    // Shares the text after the switch, which also serves a value without a case. With no default
    // label, a compiler that warns about unhandled enumerators can point out a new failure that
    // has no message.
    case RfidRehabFailure::database:
        break;
    }
    return RfidRehabPage::tr("The local database operation could not be completed.");
}

// Wraps a control in a box of fixed width with its caption above and, when `below` is not empty, a
// hint under it. The box has no parent until it is added to a layout, and it takes the control
// over, so hiding the box hides caption and control together.
QWidget* labelled(const QString& caption, QWidget* control, const QString& below = {})
{
    auto* box = new QWidget;
    box->setFixedWidth(controlWidth);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(plainLabel(caption, CompanyTextStyle::labelSmall, LabelWrap::words));
    column->addWidget(control);
    if (!below.isEmpty()) column->addWidget(plainLabel(below, CompanyTextStyle::bodyMedium, LabelWrap::words));
    return box;
}

} // namespace

QString rfidOutcomeLabel(RfidMutationOutcome outcome)
{
    switch (outcome) {
    case RfidMutationOutcome::rehabbed:
        return RfidRehabPage::tr("Rehabilitated");
    case RfidMutationOutcome::alreadyActive:
        return RfidRehabPage::tr("Already active");
    case RfidMutationOutcome::disabled:
        return RfidRehabPage::tr("Disabled");
    case RfidMutationOutcome::alreadyDisabled:
        return RfidRehabPage::tr("Already disabled");
    }
    return {};
}

QString rfidOutcomeMessage(const RfidMutationResult& result)
{
    // The three values go in with a single arg() call, which replaces the markers in one pass.
    // Chained calls would treat a "%2" inside a tag ID as a marker.
    return RfidRehabPage::tr("Tag %1: %2. Authorised by %3.")
        .arg(result.snapshot.tagId, rfidOutcomeLabel(result.outcome), result.authoriser.displayName);
}

RfidRehabPage::RfidRehabPage(std::unique_ptr<RfidRehabController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* form = new QWidget;
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(12);
    formColumn->addWidget(plainLabel(tr("Tag action"), CompanyTextStyle::titleLarge, LabelWrap::words));
    // Two controls a row, so that the row wraps on a terminal screen instead of running off it.
    auto* controls = new QGridLayout;
    controls->setHorizontalSpacing(16);
    controls->setVerticalSpacing(12);
    action_ = new QComboBox;
    action_->setObjectName(QStringLiteral("rfid_action"));
    // The order of the items matters: the handler connected below takes index 1 for disabling and
    // any other index for rehabilitating.
    action_->addItem(tr("Rehabilitate tag"));
    action_->addItem(tr("Disable tag"));
    controls->addWidget(labelled(tr("Action"), action_), 0, 0, Qt::AlignTop);
    tagId_ = new QLineEdit;
    tagId_->setObjectName(QStringLiteral("rfid_tag_input"));
    controls->addWidget(labelled(tr("RFID tag ID"), tagId_), 0, 1, Qt::AlignTop);
    // Kept on the page between actions, so that a supervisor clears a batch of tags with one code.
    code_ = supervisorCodeField(QStringLiteral("rfid_auth_input"));
    controls->addWidget(labelled(tr("Authoriser code"), code_, tr("Requires a user with RFID rehab permission.")), 1, 0,
                        Qt::AlignTop);
    reason_ = new QLineEdit;
    reason_->setObjectName(QStringLiteral("rfid_reason_input"));
    reason_->setPlaceholderText(tr("Optional; the standard reason is used when blank"));
    // The box is kept as well as the field, because draw() shows or hides the reason together with
    // its caption.
    reasonBox_ = labelled(tr("Disable reason"), reason_);
    controls->addWidget(reasonBox_, 1, 1, Qt::AlignTop);
    auto* buttonRow = new QHBoxLayout;
    submit_ = new QPushButton;
    submit_->setObjectName(QStringLiteral("rfid_submit"));
    setButtonVariant(submit_, CompanyButtonVariant::filled);
    buttonRow->addWidget(submit_);
    spinner_ = new CompanyProgressIndicator(20);
    spinner_->setObjectName(QStringLiteral("rfid_progress"));
    buttonRow->addWidget(spinner_);
    buttonRow->addStretch(1);
    controls->addLayout(buttonRow, 2, 0, 1, 2);
    // No control sits in column 2. It takes the spare width, so the two columns of controls stay
    // together at the left.
    controls->setColumnStretch(2, 1);
    formColumn->addLayout(controls);
    column->addWidget(new CompanyGlassCard(form, QMargins(24, 24, 24, 24)));

    // Both notices stay in the layout for the life of the page; draw() changes their text and
    // visibility instead of creating them anew.
    error_ = new StatusNotice(QString(), true);
    error_->setObjectName(QStringLiteral("rfid_error"));
    column->addWidget(error_);
    success_ = new StatusNotice(QString(), false);
    success_->setObjectName(QStringLiteral("rfid_success"));
    column->addWidget(success_);
    column->addWidget(plainLabel(tr("Session history"), CompanyTextStyle::titleLarge, LabelWrap::words));
    history_ = new QVBoxLayout;
    column->addLayout(history_);
    column->addStretch(1);

    auto* workspace = new TitledPage(
        tr("RFID tag control"),
        tr("Rehabilitate or disable RFID tags with POS function 33 authorisation. Rehabilitation tries locally first, "
           "then online if the tag is not found."),
        glyphIcon(Glyph::sensorsRounded, currentCompanyTheme().ink), body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(workspace);

    // Connected after the items were added, since adding the first one selects it and would
    // already call the controller.
    connect(action_, &QComboBox::currentIndexChanged, this,
            [this](int index) { controller_->setAction(index == 1 ? RfidTagAction::disable : RfidTagAction::rehab); });
    // Enter moves through the form: tag, code, submit when rehabilitating; tag, code, reason,
    // submit when disabling.
    connect(tagId_, &QLineEdit::returnPressed, this, [this] { code_->setFocus(); });
    connect(code_, &QLineEdit::returnPressed, this, [this] {
        if (state().action == RfidTagAction::rehab) {
            submit();
        } else {
            reason_->setFocus();
        }
    });
    connect(reason_, &QLineEdit::returnPressed, this, &RfidRehabPage::submit);
    connect(submit_, &QPushButton::clicked, this, &RfidRehabPage::submit);
    connect(controller_.get(), &RfidRehabController::stateChanged, this, &RfidRehabPage::render);
    PageFocus::install(this, [this] { return tagId_; });
    // Connecting does not replay the current state, so the first drawing is made by hand. Until
    // then the submit button has no text and the empty notices are not hidden.
    render();
}

RfidRehabPage::~RfidRehabPage() = default;

// Reached from the button and from Enter in the fields. The texts go to the controller untrimmed,
// and also when one is blank; trimming here serves just the focus decision.
void RfidRehabPage::submit()
{
    const RfidRehabState& state = controller_->state();
    if (state.busy) return;
    // Tells whether a request can be expected to start: a retry of a pending refresh needs no
    // input, anything else needs both a tag and a code. A tag of spaces counts as blank.
    const bool asks =
        state.pendingRefresh || (!tagId_->text().trimmed().isEmpty() && !code_->text().trimmed().isEmpty());
    // Comes before the submit, because draw() disables the fields as soon as a busy state is
    // drawn.
    if (asks) PageFocus::holdWhileBusy(this);
    controller_->submit(tagId_->text(), code_->text(), reason_->text());
}

// Works by comparing two drawings: busy going from true to false means an answer, while false to
// true or an unchanged flag does not. A state change outside a step therefore neither clears the
// tag field nor moves the focus.
void RfidRehabPage::render()
{
    const RfidRehabState& state = controller_->state();
    // A step's answer arrived: a done action frees the tag field for the next tag, and the tag
    // field takes the focus unless a refresh awaits its retry.
    const bool answered = drawnBusy_ && !state.busy;
    drawnBusy_ = state.busy;
    // After a failure the text stays, so the cashier can correct it or try again.
    if (answered && !state.failure) tagId_->clear();
    draw();
    // Has to follow draw(): the field was disabled while busy, and a disabled widget cannot take
    // the focus.
    if (answered && !state.pendingRefresh) tagId_->setFocus();
}

// Sets everything from the state on each call, so it can run at any time and any number of times.
// It keeps the typed texts, which render() alone clears.
void RfidRehabPage::draw()
{
    const RfidRehabState& state = controller_->state();
    // A pending refresh locks the inputs even when nothing is running, so they cannot change
    // before the retry. The submit button depends on busy alone, since it is what starts that
    // retry.
    const bool locked = state.busy || state.pendingRefresh != nullptr;
    action_->setEnabled(!locked);
    tagId_->setEnabled(!locked);
    code_->setEnabled(!locked);
    reason_->setEnabled(!locked);
    reasonBox_->setVisible(state.action == RfidTagAction::disable);
    submit_->setEnabled(!state.busy);
    spinner_->setVisible(state.busy);
    const QColor ink = currentCompanyTheme().ink;
    // Tested before the action, because the button then retries the synchronization whichever
    // action is selected.
    if (state.pendingRefresh) {
        submit_->setText(tr("Retry RFID sync"));
        submit_->setIcon(glyphIcon(Glyph::syncRounded, ink));
    } else if (state.action == RfidTagAction::disable) {
        submit_->setText(tr("Disable tag"));
        submit_->setIcon(glyphIcon(Glyph::errorFilled, ink));
    } else {
        submit_->setText(tr("Rehabilitate tag"));
        submit_->setIcon(glyphIcon(Glyph::refresh, ink));
    }
    // The two notices are set independently: a state that carries both a failure and an earlier
    // result shows both.
    error_->setVisible(state.failure.has_value());
    if (state.failure) error_->setMessage(failureText(*state.failure));
    success_->setVisible(state.lastResult.has_value());
    if (state.lastResult) success_->setMessage(rfidOutcomeMessage(*state.lastResult));

    // The old view may hold the button whose click got here: it leaves the page now and goes later.
    while (QLayoutItem* item = history_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    if (state.history.isEmpty()) {
        auto* empty = new EmptyStateCard(glyphIcon(Glyph::scheduleRounded, ink), tr("No tag activity yet"),
                                         tr("RFID actions completed in this session will appear here."));
        empty->setObjectName(QStringLiteral("rfid_history_empty"));
        history_->addWidget(empty);
        // Qt by itself shows a widget added to a visible page only once the event loop runs; this
        // shows it at once. It has to follow addWidget(), which gives the card its parent, or the
        // card would open as a window of its own.
        empty->show();
        return;
    }
    QList<DataTableRow> rows;
    for (const RfidMutationResult& entry : state.history) {
        // The cells must stay in the order of the column headings below. A missing EAN or branch
        // gives an empty cell, so the later values keep their columns.
        rows.append(
            DataTableRow{{entry.snapshot.tagId, entry.snapshot.ean.value_or(QString()), rfidOutcomeLabel(entry.outcome),
                          entry.snapshot.branchId ? QString::number(*entry.snapshot.branchId) : QString(),
                          entry.authoriser.displayName},
                         false,
                         {}});
    }
    auto* table = new DataTable(
        {{tr("RFID tag ID")}, {tr("EAN")}, {tr("Status")}, {tr("Branch")}, {tr("Authorised by")}}, rows, 760);
    table->setObjectName(QStringLiteral("rfid_history"));
    history_->addWidget(table);
    table->show();
}

} // namespace valtora
