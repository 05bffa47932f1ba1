/*
 * Builds the modal dialog that closes a sale: a heading, a sentence chosen by the kind of document
 * and, when they apply, the change to hand over and a notice about the receipt. Everything is laid
 * out once in the constructor, so a dialog shows one posted document and is never refreshed. Its
 * button calls accept(), and as the header gives reject() an empty body, that button is the
 * cashier's way out. SalesWorkspace listens for the resulting finished signal to start the next
 * sale.
 */
#include "features/sales/view/sales_posted_dialog.h"

#include "money/view/dialogs/amount_texts.h"
#include "ui/glyphs/glyph_view.h"
#include "ui/theme/company_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

constexpr int touchTarget = 48;

} // namespace

SalesPostedDialog::SalesPostedDialog(const LocalPostedTransaction& posted, bool receiptPrintFailed, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("sales_posted_dialog"));
    setWindowTitle(tr("Transaction complete"));
    // Closing a visible dialog from its title bar goes through reject(), which does nothing here,
    // so the button would appear dead if it were left in place.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setModal(true);
    setMinimumWidth(420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    // Created without a parent: addLayout() below hands the row and its widgets over to the
    // dialog, which then deletes them.
    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    auto* mark = new GlyphView(Glyph::checkCircle, 40, currentCompanyTheme().tokens.success);
    heading->addWidget(mark, 0, Qt::AlignTop);
    auto* title = new QLabel(tr("Transaction complete"));
    title->setObjectName(QStringLiteral("sales_posted_title"));
    applyTextStyle(title, CompanyTextStyle::titleLarge);
    heading->addWidget(title, 1);
    layout->addLayout(heading);

    auto* text = new QLabel(postedText(posted.kind, posted.number));
    text->setObjectName(QStringLiteral("sales_posted_text"));
    text->setWordWrap(true);
    applyTextStyle(text, CompanyTextStyle::bodyLarge);
    layout->addWidget(text);

    // The change to hand over stays in sight after the payment dialog has closed.
    if (posted.change.signum() > 0) {
        // Reached only for a change above zero. A sale paid exactly has a signum of 0 and shows no
        // row at all.
        auto* changeRow = new QHBoxLayout;
        auto* caption = new QLabel(tr("Change to give"));
        applyTextStyle(caption, CompanyTextStyle::titleMedium);
        changeRow->addWidget(caption, 1);
        auto* change = new QLabel(saleDialogMoney(posted.change));
        change->setObjectName(QStringLiteral("sales_posted_change"));
        applyTextStyle(change, CompanyTextStyle::headlineSmall);
        changeRow->addWidget(change);
        layout->addLayout(changeRow);
    }

    if (receiptPrintFailed) {
        const CompanyColorScheme& scheme = currentCompanyTheme().scheme;
        QColor tint = scheme.error;
        tint.setAlphaF(0.12);
        auto* notice = new QFrame;
        notice->setObjectName(QStringLiteral("sales_posted_print_failed"));
        // HexArgb keeps the 12% alpha in the colour text. A plain name() would drop it and paint a
        // solid error colour behind text of that same colour. The selector names this one frame
        // because QLabel is a QFrame too, and a bare QFrame rule would also style the label
        // inside.
        notice->setStyleSheet(QStringLiteral("QFrame#sales_posted_print_failed { background: %1; border-radius: 12px; }")
                                  .arg(tint.name(QColor::HexArgb)));
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(12, 12, 12, 12);
        row->addWidget(new GlyphView(Glyph::error, 24, scheme.error), 0, Qt::AlignTop);
        auto* noticeText = new QLabel(printFailedText());
        noticeText->setWordWrap(true);
        applyTextStyle(noticeText, CompanyTextStyle::bodyMedium, scheme.error);
        row->addWidget(noticeText, 1);
        layout->addWidget(notice);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* newSale = new QPushButton(tr("New sale"));
    newSale->setObjectName(QStringLiteral("sales_posted_new_sale"));
    newSale->setMinimumHeight(touchTarget);
    newSale->setDefault(true);
    newSale->setAutoDefault(true);
    setButtonVariant(newSale, CompanyButtonVariant::filled);
    buttons->addWidget(newSale);
    layout->addLayout(buttons);
    connect(newSale, &QPushButton::clicked, this, &QDialog::accept);
    newSale->setFocus();
}

// Invoice leaves the switch and takes the sentence after it, so every path returns a text. Kind
// layby with number 17 gives "Lay-by 17 was saved locally with its outstanding balance."
QString SalesPostedDialog::postedText(LocalTransactionKind kind, const QString& number)
{
    switch (kind) {
    case LocalTransactionKind::quotation:
        return tr("Quotation %1 was saved locally and marked pending for synchronisation.").arg(number);
    case LocalTransactionKind::layby:
        return tr("Lay-by %1 was saved locally with its outstanding balance.").arg(number);
    case LocalTransactionKind::debtor:
        return tr("Debtor invoice %1 was saved locally.").arg(number);
    case LocalTransactionKind::invoice:
        break;
    }
    return tr("Invoice %1 was saved locally and marked pending for synchronisation.").arg(number);
}

QString SalesPostedDialog::printFailedText()
{
    return tr("The transaction is safe, but the receipt could not be printed. Check the configured slip printer.");
}

} // namespace valtora
