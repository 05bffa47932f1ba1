#include "features/operations/view/rfid_rehab_page.h"

#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/focus/page_focus.h"
#include "ui/glyphs/glyph.h"
#include "ui/pages/operations_workspace.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/company_progress_indicator.h"
#include "ui/widgets/operations_empty_state.h"
#include "ui/widgets/operations_notice.h"
#include "ui/widgets/operations_table.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <variant>

namespace valtora {

namespace {

constexpr int controlWidth = 420;

using Pending = std::shared_ptr<const RfidRehabRefreshException>;

// Why a rehabilitation or a disabling did not go through, as the page tells the cashier.
enum class RehabFailure {
    refreshPending, // rehabilitated online, the RFID synchronisation still to finish
    transitBranch,
    tagNotFound,
    invalidAuthoriser,
    missingInput,
    onlineUnavailable,
    onlineRejected,
    onlineUnreadable,
    database,
};

// The failure and, after an online rehabilitation whose refresh failed, the refresh to retry.
struct Failure {
    RehabFailure failure = RehabFailure::database;
    Pending refresh;
};
using Outcome = std::variant<RfidMutationResult, Failure>;

QString failureText(RehabFailure failure)
{
    switch (failure) {
    case RehabFailure::refreshPending:
        return RfidRehabPage::tr("The tag was rehabilitated online, but RFID synchronization has not finished. Retry "
                                 "synchronization to make the tag available locally.");
    case RehabFailure::transitBranch:
        return RfidRehabPage::tr("Tags whose branch is TRN (in transit) cannot be rehabilitated.");
    case RehabFailure::tagNotFound:
        return RfidRehabPage::tr("The RFID tag was not found.");
    case RehabFailure::invalidAuthoriser:
        return RfidRehabPage::tr("The code is invalid or does not have RFID rehab permission.");
    case RehabFailure::missingInput:
        return RfidRehabPage::tr("Enter the RFID tag ID and authoriser code.");
    case RehabFailure::onlineUnavailable:
        return RfidRehabPage::tr("This tag was not found locally and requires an online connection to rehabilitate. "
                                 "Connect and try again.");
    case RehabFailure::onlineRejected:
        return RfidRehabPage::tr("The ERP refused to rehabilitate this tag.");
    case RehabFailure::onlineUnreadable:
        return RfidRehabPage::tr("The ERP's answer could not be read. Try again.");
    case RehabFailure::database:
        break;
    }
    return RfidRehabPage::tr("The local database operation could not be completed.");
}

// The failure the exception being handled stands for; only inside a handler of std::exception.
Failure currentFailure()
{
    try {
        throw;
    } catch (const RfidRehabRefreshException& failure) {
        return {RehabFailure::refreshPending, std::make_shared<const RfidRehabRefreshException>(failure)};
    } catch (const RfidTransitBranchException&) {
        return {RehabFailure::transitBranch, {}};
    } catch (const RfidTagNotFoundException&) {
        return {RehabFailure::tagNotFound, {}};
    } catch (const InvalidOperationsAuthoriserException&) {
        return {RehabFailure::invalidAuthoriser, {}};
    } catch (const InvalidOperationsInputException&) {
        return {RehabFailure::missingInput, {}};
    } catch (const OnlineRfidRehabException& failure) {
        switch (failure.failure()) {
        case OnlineRfidRehabFailure::unavailable:
            return {RehabFailure::onlineUnavailable, {}};
        case OnlineRfidRehabFailure::rejected:
            return {RehabFailure::onlineRejected, {}};
        case OnlineRfidRehabFailure::invalidResponse:
            return {RehabFailure::onlineUnreadable, {}};
        }
        return {RehabFailure::database, {}};
    } catch (const std::exception&) {
        return {RehabFailure::database, {}};
    }
}

// Every step ends in its result or its failure here, so that the screen decides after the await.
QCoro::Task<Outcome> attempt(QCoro::Task<RfidMutationResult> task)
{
    try {
        co_return co_await std::move(task);
    } catch (const std::exception&) {
        co_return currentFailure();
    }
}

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
    return RfidRehabPage::tr("Tag %1: %2. Authorised by %3.")
        .arg(result.snapshot.tagId, rfidOutcomeLabel(result.outcome), result.authoriser.displayName);
}

RfidRehabPage::RfidRehabPage(const SignedInSession& session, LocalOperationsRepository& store, QWidget* parent)
    : QWidget(parent), session_(session), store_(store)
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
    controls->setColumnStretch(2, 1);
    formColumn->addLayout(controls);
    column->addWidget(new CompanyGlassCard(form, QMargins(24, 24, 24, 24)));

    error_ = new OperationsNotice(QString(), true);
    error_->setObjectName(QStringLiteral("rfid_error"));
    column->addWidget(error_);
    success_ = new OperationsNotice(QString(), false);
    success_->setObjectName(QStringLiteral("rfid_success"));
    column->addWidget(success_);
    column->addWidget(plainLabel(tr("Session history"), CompanyTextStyle::titleLarge, LabelWrap::words));
    history_ = new QVBoxLayout;
    column->addLayout(history_);
    column->addStretch(1);

    auto* workspace = new OperationsWorkspace(
        tr("RFID tag control"),
        tr("Rehabilitate or disable RFID tags with POS function 33 authorisation. Rehabilitation tries locally first, "
           "then online if the tag is not found."),
        glyphIcon(Glyph::sensorsRounded, currentCompanyTheme().ink), body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(workspace);

    connect(action_, &QComboBox::currentIndexChanged, this,
            [this](int index) { setAction(index == 1 ? RfidTagAction::disable : RfidTagAction::rehab); });
    connect(tagId_, &QLineEdit::returnPressed, this, [this] { code_->setFocus(); });
    connect(code_, &QLineEdit::returnPressed, this, [this] {
        if (state_.action == RfidTagAction::rehab) {
            submit();
        } else {
            reason_->setFocus();
        }
    });
    connect(reason_, &QLineEdit::returnPressed, this, &RfidRehabPage::submit);
    connect(submit_, &QPushButton::clicked, this, &RfidRehabPage::submit);
    PageFocus::install(this, [this] { return tagId_; });
    render();
}

void RfidRehabPage::setAction(RfidTagAction action)
{
    state_.action = action;
    render();
}

void RfidRehabPage::submit()
{
    if (state_.busy) return;
    if (!state_.pendingRefresh && (tagId_->text().trimmed().isEmpty() || code_->text().trimmed().isEmpty())) {
        state_.error = failureText(RehabFailure::missingInput);
        render();
        return;
    }
    PageFocus::holdWhileBusy(this);
    state_.busy = true;
    state_.error.reset();
    state_.lastResult.reset();
    render();
    QCoro::Task<RfidMutationResult> task =
        state_.pendingRefresh ? state_.pendingRefresh->retry()
                              : store_.mutateRfidTag(state_.action, code_->text(), reason_->text(), session_.employee,
                                                     tagId_->text(), session_.terminal);
    QCoro::connect(attempt(std::move(task)), this, [this](const Outcome& outcome) {
        if (const auto* result = std::get_if<RfidMutationResult>(&outcome)) {
            state_.lastResult = *result;
            state_.pendingRefresh.reset();
            state_.history.prepend(*result);
            while (state_.history.size() > RfidRehabPageState::historyLimit)
                state_.history.removeLast();
            tagId_->clear();
        } else {
            const Failure& failure = std::get<Failure>(outcome);
            state_.error = failureText(failure.failure);
            if (failure.refresh) {
                state_.pendingRefresh = failure.refresh;
                state_.lastResult = failure.refresh->result();
            }
        }
        state_.busy = false;
        render();
        if (!state_.pendingRefresh) tagId_->setFocus();
    });
}

void RfidRehabPage::render()
{
    const bool locked = state_.busy || state_.pendingRefresh != nullptr;
    action_->setEnabled(!locked);
    tagId_->setEnabled(!locked);
    code_->setEnabled(!locked);
    reason_->setEnabled(!locked);
    reasonBox_->setVisible(state_.action == RfidTagAction::disable);
    submit_->setEnabled(!state_.busy);
    spinner_->setVisible(state_.busy);
    const QColor ink = currentCompanyTheme().ink;
    if (state_.pendingRefresh) {
        submit_->setText(tr("Retry RFID sync"));
        submit_->setIcon(glyphIcon(Glyph::syncRounded, ink));
    } else if (state_.action == RfidTagAction::disable) {
        submit_->setText(tr("Disable tag"));
        submit_->setIcon(glyphIcon(Glyph::errorFilled, ink));
    } else {
        submit_->setText(tr("Rehabilitate tag"));
        submit_->setIcon(glyphIcon(Glyph::refresh, ink));
    }
    error_->setVisible(state_.error.has_value());
    if (state_.error) error_->setMessage(*state_.error);
    success_->setVisible(state_.lastResult.has_value());
    if (state_.lastResult) success_->setMessage(rfidOutcomeMessage(*state_.lastResult));

    // The old view may hold the button whose click got here: it leaves the page now and goes later.
    while (QLayoutItem* item = history_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    if (state_.history.isEmpty()) {
        auto* empty = new OperationsEmptyState(glyphIcon(Glyph::scheduleRounded, ink), tr("No tag activity yet"),
                                               tr("RFID actions completed in this session will appear here."));
        empty->setObjectName(QStringLiteral("rfid_history_empty"));
        history_->addWidget(empty);
        empty->show();
        return;
    }
    QList<OperationsTableRow> rows;
    for (const RfidMutationResult& entry : state_.history) {
        rows.append(OperationsTableRow{{entry.snapshot.tagId, entry.snapshot.ean.value_or(QString()),
                                        rfidOutcomeLabel(entry.outcome),
                                        entry.snapshot.branchId ? QString::number(*entry.snapshot.branchId) : QString(),
                                        entry.authoriser.displayName},
                                       false,
                                       {}});
    }
    auto* table = new OperationsTable(
        {{tr("RFID tag ID")}, {tr("EAN")}, {tr("Status")}, {tr("Branch")}, {tr("Authorised by")}}, rows, 760);
    table->setObjectName(QStringLiteral("rfid_history"));
    history_->addWidget(table);
    table->show();
}

} // namespace valtora
