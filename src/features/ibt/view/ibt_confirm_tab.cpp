/*
 * Builds the tab's number field, confirm button and pending list, and redraws them from the state
 * it was given. Nothing is confirmed here: Enter, the button and a table row's action all end in
 * confirmRequested, and the connected receiver does the work. The tab does not watch the state, so
 * renderPending and renderControls must be called again after a change, and the pending area stays
 * empty until the first renderPending.
 */
#include "features/ibt/view/ibt_confirm_tab.h"

#include "features/ibt/view/ibt_failure_text.h"
#include "features/ibt/view/ibt_record_table.h"
#include "features/ibt/view/ibt_view_parts.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/data_table.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The tab's texts belong to the transfer screen's translations.

namespace valtora {

using namespace local_ibt_page;

// Only a reference to the state is kept, so the state must outlive the tab.
IbtConfirmTab::IbtConfirmTab(const LocalIbtState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* card = new QWidget;
    auto* form = new QVBoxLayout(card);
    auto* row = new QHBoxLayout;
    number_ = new QLineEdit;
    number_->setObjectName(QStringLiteral("ibt_manual_confirm"));
    number_->setPlaceholderText(QCoreApplication::translate("valtora::LocalIbtPage", "IBT number"));
    number_->addAction(glyphIcon(Glyph::qrCode2Rounded, currentCompanyTheme().tokens.bronze),
                       QLineEdit::LeadingPosition);
    row->addWidget(number_, 1);
    confirmButton_ = new QPushButton(QCoreApplication::translate("valtora::LocalIbtPage", "Confirm receipt"));
    confirmButton_->setObjectName(QStringLiteral("ibt_confirm_receipt"));
    row->addWidget(confirmButton_);
    form->addLayout(row);
    auto* helper = plainLabel(QCoreApplication::translate(
        "valtora::LocalIbtPage", "Enter or scan an IBT number to confirm it online with the ERP."));
    helper->setForegroundRole(QPalette::PlaceholderText);
    form->addWidget(helper);
    column->addWidget(new CompanyGlassCard(card, QMargins(16, 16, 16, 16)));
    auto* heading = plainLabel(QCoreApplication::translate("valtora::LocalIbtPage", "IBTs awaiting receipt"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    pendingHost_ = new QVBoxLayout;
    column->addLayout(pendingHost_);

    // Both ways pass the text exactly as typed, so an empty field or surrounding blanks also reach
    // the receiver.
    connect(number_, &QLineEdit::returnPressed, this, [this] { emit confirmRequested(number_->text()); });
    connect(confirmButton_, &QPushButton::clicked, this, [this] { emit confirmRequested(number_->text()); });
}

void IbtConfirmTab::clearNumber()
{
    number_->clear();
}

void IbtConfirmTab::renderPending()
{
    retire(pendingContent_);
    QWidget* content = nullptr;
    // The order decides what wins: loading hides an earlier failure, and a failure hides rows
    // still held in the list.
    if (state_.pendingLoading) {
        content = centredProgress();
    } else if (state_.pendingFailure) {
        content = emptyCard(ibtFailureText(*state_.pendingFailure), QStringLiteral("ibt_pending_error"));
    } else if (state_.pending.isEmpty()) {
        content = emptyCard(QCoreApplication::translate("valtora::LocalIbtPage",
                                                        "There are no IBTs awaiting confirmation for this branch."),
                            QStringLiteral("ibt_pending_empty"));
    } else {
        std::function<void(const QString&)> onConfirm;
        // While busy the function stays empty and the table gets no confirm callback. The choice
        // is fixed when the table is built, so a change of busy needs another renderPending.
        if (!state_.busy) onConfirm = [this](const QString& number) { emit confirmRequested(number); };
        content = ibtRecordTable(
            state_.pending, this, [this](const IbtRecord& record) { emit viewRequested(record); }, onConfirm);
        content->setObjectName(QStringLiteral("ibt_pending_table"));
    }
    pendingHost_->addWidget(content);
    pendingContent_ = content;
}

void IbtConfirmTab::renderControls()
{
    // This covers the typed number only; the confirm action in the rows follows busy through
    // renderPending.
    number_->setEnabled(!state_.busy && !state_.pendingLoading);
    confirmButton_->setEnabled(!state_.busy && !state_.pendingLoading);
}

} // namespace valtora
