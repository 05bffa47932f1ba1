/*
 * Lays out the form for composing a transfer and redraws it from the state it was given. What the
 * user does leaves as signals, and the tab never changes the draft itself: the receiver updates
 * the state and then calls renderDraft for the lines and renderControls for the branches and
 * buttons. Only the scan, reference and remarks texts are kept in the widgets, where the receiver
 * reads them through the getters. Since busy affects both the line buttons and the form, a change
 * of it needs both render calls.
 */
#include "features/ibt/view/ibt_create_tab.h"

#include "features/ibt/view/ibt_view_parts.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/data_table.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The tab's texts belong to the transfer screen's translations.

namespace valtora {

using namespace local_ibt_page;

// The state is held by reference and must outlive the tab. The source branch is written into its
// field once, here, and no render call refreshes it.
IbtCreateTab::IbtCreateTab(const LocalIbtState& state, const QString& sourceBranch, QWidget* parent)
    : QWidget(parent), state_(state)
{
    // The cards go into the column that loading_ hands back, not into a layout made here, so
    // loading_ has to be built first.
    QVBoxLayout* column = loading_.build(this);

    auto* setup = new QWidget;
    auto* form = new QFormLayout(setup);
    auto* source = new QLineEdit(sourceBranch);
    source->setObjectName(QStringLiteral("ibt_source_branch"));
    source->setReadOnly(true);
    form->addRow(QCoreApplication::translate("valtora::LocalIbtPage", "Source branch"), source);
    destination_ = new QComboBox;
    destination_->setObjectName(QStringLiteral("ibt_destination"));
    form->addRow(QCoreApplication::translate("valtora::LocalIbtPage", "Destination branch"), destination_);
    // The label is kept as a member because the row is hidden by hiding label and box separately
    // in renderControls.
    ownerLabel_ = plainLabel(QCoreApplication::translate("valtora::LocalIbtPage", "Owner / sub-branch"));
    owner_ = new QComboBox;
    form->addRow(ownerLabel_, owner_);
    noDestinations_ = plainLabel(QCoreApplication::translate(
        "valtora::LocalIbtPage", "No destination branches are assigned to your branch groups."));
    noDestinations_->setObjectName(QStringLiteral("ibt_no_destinations"));
    noDestinations_->setWordWrap(true);
    form->addRow(noDestinations_);
    auto* scanRow = new QHBoxLayout;
    scan_ = new QLineEdit;
    scan_->setObjectName(QStringLiteral("ibt_scan_input"));
    scan_->setPlaceholderText(QCoreApplication::translate("valtora::LocalIbtPage", "Scan RFID tag or EAN"));
    scan_->setToolTip(QCoreApplication::translate(
        "valtora::LocalIbtPage", "A 24-character code is treated as RFID. Other codes are treated as EAN."));
    scan_->addAction(glyphIcon(Glyph::qrCode2Rounded, currentCompanyTheme().tokens.bronze), QLineEdit::LeadingPosition);
    scanRow->addWidget(scan_, 1);
    scanButton_ = new QPushButton(QCoreApplication::translate("valtora::LocalIbtPage", "Search"));
    scanButton_->setObjectName(QStringLiteral("ibt_scan_search"));
    scanRow->addWidget(scanButton_);
    auto* scanBox = new QVBoxLayout;
    scanBox->addLayout(scanRow);
    auto* helper = plainLabel(QCoreApplication::translate(
        "valtora::LocalIbtPage", "A 24-character code is treated as RFID. Other codes are treated as EAN."));
    helper->setForegroundRole(QPalette::PlaceholderText);
    scanBox->addWidget(helper);
    form->addRow(scanBox);
    reference_ = new QLineEdit;
    reference_->setObjectName(QStringLiteral("ibt_reference"));
    form->addRow(QCoreApplication::translate("valtora::LocalIbtPage", "Reference"), reference_);
    remarks_ = new QLineEdit;
    remarks_->setObjectName(QStringLiteral("ibt_remarks"));
    form->addRow(QCoreApplication::translate("valtora::LocalIbtPage", "Remarks"), remarks_);
    column->addWidget(new CompanyGlassCard(setup, QMargins(16, 16, 16, 16)));

    auto* linesCard = new QWidget;
    auto* linesColumn = new QVBoxLayout(linesCard);
    auto* heading = new QHBoxLayout;
    auto* title = plainLabel(QCoreApplication::translate("valtora::LocalIbtPage", "Transfer lines"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    heading->addWidget(title);
    heading->addStretch();
    totalQuantity_ = plainLabel(QString());
    totalQuantity_->setObjectName(QStringLiteral("ibt_total_quantity"));
    heading->addWidget(totalQuantity_);
    linesColumn->addLayout(heading);
    linesHost_ = new QVBoxLayout;
    linesColumn->addLayout(linesHost_);
    auto* sendRow = new QHBoxLayout;
    sendRow->addStretch();
    send_ = new QPushButton(QCoreApplication::translate("valtora::LocalIbtPage", "Authorise and send IBT"));
    send_->setObjectName(QStringLiteral("ibt_send"));
    sendRow->addWidget(send_);
    linesColumn->addLayout(sendRow);
    column->addWidget(new CompanyGlassCard(linesCard, QMargins(16, 16, 16, 16)));

    // activated fires only when the user picks an entry, so the selections renderControls makes in
    // code do not come back as choices. The id sent is the item data stored with each entry, not
    // its position.
    connect(destination_, &QComboBox::activated, this,
            [this](int index) { emit destinationChosen(destination_->itemData(index).toLongLong()); });
    // An index without data gives an invalid QVariant, which is sent as no owner. Converting it
    // directly would give 0, which would look like a branch id.
    connect(owner_, &QComboBox::activated, this, [this](int index) {
        const QVariant value = owner_->itemData(index);
        emit ownerChosen(value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt);
    });
    // The signal carries no code; the receiver fetches it with scanCode(), so the field must not
    // be cleared before that.
    connect(scan_, &QLineEdit::returnPressed, this, [this] { emit scanRequested(); });
    connect(scanButton_, &QPushButton::clicked, this, [this] { emit scanRequested(); });
    connect(send_, &QPushButton::clicked, this, [this] { emit sendRequested(); });
}

// Only the ends are trimmed: blanks inside the code stay, and a field holding nothing but blanks
// gives an empty string.
QString IbtCreateTab::scanCode() const
{
    return scan_->text().trimmed();
}

// Returned as typed, untrimmed, unlike the scan code; the same goes for the remarks.
QString IbtCreateTab::reference() const
{
    return reference_->text();
}

QString IbtCreateTab::remarks() const
{
    return remarks_->text();
}

void IbtCreateTab::clearScan()
{
    scan_->clear();
}

// A disabled widget does not take the focus, so after a busy spell renderControls has to enable
// the field before this is called.
void IbtCreateTab::focusScan()
{
    scan_->setFocus();
}

void IbtCreateTab::selectScan()
{
    scan_->selectAll();
}

// The lines and the chosen branches are not touched, because they live in the state and change
// only there.
void IbtCreateTab::clearFields()
{
    scan_->clear();
    reference_->clear();
    remarks_->clear();
}

void IbtCreateTab::renderDraft()
{
    // The total is added up afresh on each call, so it agrees with the rows built below: lines of
    // 2 and 1 give 3. It is set before the empty check, so an empty draft also replaces the
    // previous total.
    Decimal total;
    for (const IbtDraftLine& line : state_.draftLines)
        total = total + line.quantity;
    totalQuantity_->setText(QCoreApplication::translate("valtora::LocalIbtPage", "Total quantity") +
                            QStringLiteral(": ") + quantityText(total));

    retire(linesContent_);
    QWidget* content = nullptr;
    if (state_.draftLines.isEmpty()) {
        content = plainLabel(QCoreApplication::translate("valtora::LocalIbtPage",
                                                         "Select a destination and scan a product to start the IBT."));
        static_cast<QLabel*>(content)->setAlignment(Qt::AlignCenter);
        content->setObjectName(QStringLiteral("ibt_lines_empty"));
    } else {
        QList<DataTableRow> rows;
        for (int i = 0; i < state_.draftLines.size(); ++i) {
            const IbtDraftLine& line = state_.draftLines.at(i);
            // A line with an RFID tag stands for one tagged piece, so its plus and minus stay off
            // even when the tab is idle. It can still be removed.
            const bool tagged = line.tag.has_value();
            auto* quantity = new QWidget;
            auto* stepper = new QHBoxLayout(quantity);
            stepper->setContentsMargins(0, 0, 0, 0);
            auto* minus = new QToolButton;
            minus->setText(QStringLiteral("-"));
            // The row index is part of the object name, so names are unique within one table but
            // pass to other lines once a line is removed.
            minus->setObjectName(QStringLiteral("ibt_line_minus_%1").arg(i));
            minus->setEnabled(!state_.busy && !tagged);
            auto* value = plainLabel(quantityText(line.quantity));
            value->setObjectName(QStringLiteral("ibt_line_quantity_%1").arg(i));
            auto* plus = new QToolButton;
            plus->setText(QStringLiteral("+"));
            plus->setObjectName(QStringLiteral("ibt_line_plus_%1").arg(i));
            plus->setEnabled(!state_.busy && !tagged);
            stepper->addWidget(minus);
            stepper->addWidget(value);
            stepper->addWidget(plus);
            auto* remove = new QToolButton;
            remove->setText(QStringLiteral("\u2715"));
            remove->setObjectName(QStringLiteral("ibt_line_remove_%1").arg(i));
            remove->setToolTip(QCoreApplication::translate("valtora::LocalIbtPage", "Remove line"));
            remove->setEnabled(!state_.busy);
            // Each button captures its row index by value, so it is right only while the rows
            // match draftLines. Any added or removed line needs renderDraft: with three lines,
            // removing the first leaves two, and an old button for index 2 would point past the
            // end.
            connect(minus, &QToolButton::clicked, this, [this, i] { emit quantityStepped(i, -1); });
            connect(plus, &QToolButton::clicked, this, [this, i] { emit quantityStepped(i, 1); });
            connect(remove, &QToolButton::clicked, this, [this, i] { emit lineRemoved(i); });
            // The five cells must keep the order of the five headings below; the last heading is
            // blank because its column holds the remove button.
            rows.append(DataTableRow{{line.product.description, line.product.ean, quantity,
                                      tagged ? line.tag->tagId : QStringLiteral("-"), remove},
                                     false,
                                     {}});
        }
        content = new DataTable({{QCoreApplication::translate("valtora::LocalIbtPage", "Description")},
                                 {QStringLiteral("EAN")},
                                 {QCoreApplication::translate("valtora::LocalIbtPage", "Quantity")},
                                 {QStringLiteral("RFID")},
                                 {QString()}},
                                rows, 760);
        content->setObjectName(QStringLiteral("ibt_lines_table"));
    }
    linesHost_->addWidget(content);
    // Remembered so that the next call can retire this widget before adding its replacement;
    // without that the old and new lines would stand together.
    linesContent_ = content;
}

// Both boxes are emptied and refilled from the state on every call, so a choice the state did not
// take up disappears from the screen.
void IbtCreateTab::renderControls()
{
    const bool busy = state_.busy;
    loading_.show(state_.loading);
    {
        // Clearing and refilling moves the current index, which would emit change signals for
        // selections nobody made. The blocker silences the box until the closing brace.
        const QSignalBlocker block(destination_);
        destination_->clear();
        for (const IbtBranch& branch : state_.destinations)
            destination_->addItem(branchEntry(branch), branch.id);
        // Adding the first item to an empty box selects it, so -1 must be set explicitly or the
        // tab would show a destination the state does not hold. findData also answers -1 when the
        // chosen id is no longer in the list.
        destination_->setCurrentIndex(state_.destination ? destination_->findData(state_.destination->id) : -1);
        destination_->setEnabled(!busy);
    }
    const bool hasOwners = !state_.ownerBranches.isEmpty();
    ownerLabel_->setVisible(hasOwners);
    owner_->setVisible(hasOwners);
    {
        const QSignalBlocker block(owner_);
        // The name follows the destination: id 12 gives "ibt_owner_12", and no destination leaves
        // "ibt_owner_". Code that looks the box up by name must use the current destination.
        owner_->setObjectName(QStringLiteral("ibt_owner_") +
                              (state_.destination ? QString::number(state_.destination->id) : QString()));
        owner_->clear();
        for (const IbtBranch& branch : state_.ownerBranches)
            owner_->addItem(branchEntry(branch), branch.id);
        // Without a chosen owner the box shows no selection, so the user sees that none has been
        // picked, even if there is a single entry.
        owner_->setCurrentIndex(state_.ownerBranchId ? owner_->findData(*state_.ownerBranchId) : -1);
        owner_->setEnabled(!busy);
    }
    noDestinations_->setVisible(state_.destinations.isEmpty());
    // A scan is resolved against a destination branch, so the field stays off until one is chosen.
    const bool canScan = state_.destination.has_value() && !busy;
    scan_->setEnabled(canScan);
    scanButton_->setEnabled(canScan);
    // The condition for sending is left to the state, so that it is not worked out a second time
    // here.
    send_->setEnabled(state_.canSend());
}

} // namespace valtora
