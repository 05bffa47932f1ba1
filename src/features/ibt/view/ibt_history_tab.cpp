/*
 * Lets the user narrow the list of outgoing transfers and pick one to view. Apart from the search
 * text, the filter widgets decide nothing themselves: a choice goes out as a signal, and the tab
 * changes only when the state has been updated and renderList and renderControls are called again.
 * renderList builds the list anew from state_ and the search field, while renderControls writes
 * the state back into the combo boxes and date buttons. The constructor draws neither, so both
 * calls are needed once after it.
 */
#include "features/ibt/view/ibt_history_tab.h"

#include "features/ibt/view/ibt_record_table.h"
#include "features/ibt/view/ibt_view_parts.h"
#include "ui/format/pos_formatters.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/data_table.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The tab's texts belong to the transfer screen's translations.

namespace valtora {

using namespace local_ibt_page;

namespace {

// The date picker of the history filters, from 1 January 2000 to 1 January 2100.
class IbtDatePicker : public QDialog {
public:
    IbtDatePicker(QDate initial, QWidget* parent) : QDialog(parent), calendar_(new QCalendarWidget(this))
    {
        setObjectName(QStringLiteral("ibt_date_picker"));
        setModal(true);
        calendar_->setObjectName(QStringLiteral("ibt_date_calendar"));
        calendar_->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
        calendar_->setSelectedDate(initial);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(calendar_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Double-clicking a day or pressing Enter on it accepts the dialog just as OK does.
        connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
        layout->addWidget(buttons);
    }
    QDate date() const { return calendar_->selectedDate(); }

private:
    QCalendarWidget* calendar_;
};

} // namespace

// Keeps a reference to `state` rather than a copy, so a render reads the current values and the
// state has to outlive the last render call. The destination box stays empty until renderControls
// fills it.
IbtHistoryTab::IbtHistoryTab(const LocalIbtState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    QVBoxLayout* column = loading_.build(this);
    auto* filters = new QWidget;
    auto* row = new QHBoxLayout(filters);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("ibt_history_search"));
    search_->setPlaceholderText(
        QCoreApplication::translate("valtora::LocalIbtPage", "IBT number, destination, or reference"));
    search_->setClearButtonEnabled(true);
    row->addWidget(search_, 2);
    destinationFilter_ = new QComboBox;
    destinationFilter_->setObjectName(QStringLiteral("ibt_destination_filter"));
    destinationFilter_->setToolTip(QCoreApplication::translate("valtora::LocalIbtPage", "Destination branch"));
    row->addWidget(destinationFilter_, 1);
    statusFilter_ = new QComboBox;
    statusFilter_->setObjectName(QStringLiteral("ibt_status_filter"));
    statusFilter_->setToolTip(QCoreApplication::translate("valtora::LocalIbtPage", "Status"));
    statusFilter_->addItem(QCoreApplication::translate("valtora::LocalIbtPage", "All statuses"),
                           int(IbtStatusFilter::all));
    statusFilter_->addItem(QCoreApplication::translate("valtora::LocalIbtPage", "Confirmed"),
                           int(IbtStatusFilter::confirmed));
    statusFilter_->addItem(QCoreApplication::translate("valtora::LocalIbtPage", "Pending"),
                           int(IbtStatusFilter::pending));
    row->addWidget(statusFilter_, 1);
    fromButton_ = new QPushButton;
    fromButton_->setObjectName(QStringLiteral("ibt_from_date"));
    toButton_ = new QPushButton;
    toButton_->setObjectName(QStringLiteral("ibt_to_date"));
    row->addWidget(fromButton_);
    row->addWidget(toButton_);
    column->addWidget(new CompanyGlassCard(filters, QMargins(16, 16, 16, 16)));
    list_ = new QVBoxLayout;
    column->addLayout(list_);

    // The search text is not part of the state, so no state change follows an edit and the list
    // has to be redrawn from here.
    connect(search_, &QLineEdit::textChanged, this, [this] { renderList(); });
    // activated fires for a user's choice, not for setCurrentIndex in renderControls, so writing
    // the state back cannot return as a new choice. The first entry carries no data; its invalid
    // QVariant becomes nullopt, which filterHistory takes as no restriction.
    connect(destinationFilter_, &QComboBox::activated, this, [this](int index) {
        const QVariant value = destinationFilter_->itemData(index);
        emit destinationFilterChosen(value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt);
    });
    connect(statusFilter_, &QComboBox::activated, this, [this](int index) {
        const QVariant value = statusFilter_->itemData(index);
        emit statusFilterChosen(value.isValid() ? IbtStatusFilter(value.toInt()) : IbtStatusFilter::all);
    });
    connect(fromButton_, &QPushButton::clicked, this, [this] { pickDate(true); });
    connect(toButton_, &QPushButton::clicked, this, [this] { pickDate(false); });
}

void IbtHistoryTab::renderList()
{
    // The old content goes first so that list_ holds one widget at a time. It may contain the View
    // button being clicked, which is why it is retired rather than deleted.
    retire(content_);
    const QList<IbtRecord> kept = filterHistory(state_.history, search_->text(), state_.destinationFilter,
                                                state_.statusFilter, state_.fromDate, state_.toDate);
    QWidget* content = nullptr;
    if (kept.isEmpty()) {
        content = emptyCard(
            QCoreApplication::translate("valtora::LocalIbtPage", "No outgoing IBTs match the selected filters."),
            QStringLiteral("ibt_history_empty"));
    } else {
        content = ibtRecordTable(kept, this, [this](const IbtRecord& record) { emit viewRequested(record); });
        content->setObjectName(QStringLiteral("ibt_history_table"));
    }
    list_->addWidget(content);
    content_ = content;
}

void IbtHistoryTab::renderControls()
{
    loading_.show(state_.loading);
    fromButton_->setText(QCoreApplication::translate("valtora::LocalIbtPage", "From ") +
                         (state_.fromDate ? formatPosDay(*state_.fromDate) : QStringLiteral("-")));
    toButton_->setText(QCoreApplication::translate("valtora::LocalIbtPage", "To ") +
                       (state_.toDate ? formatPosDay(*state_.toDate) : QStringLiteral("-")));
    {
        // The box is refilled on each call, since the destinations may have changed. Its signals
        // are held back until this scope ends, so listeners see no passing index while it is
        // cleared and filled.
        const QSignalBlocker block(destinationFilter_);
        destinationFilter_->clear();
        destinationFilter_->addItem(QCoreApplication::translate("valtora::LocalIbtPage", "All destinations"));
        for (const IbtBranch& branch : state_.destinations)
            destinationFilter_->addItem(branch.name, branch.id);
        // Entry 0 is "All destinations" and the branches follow from 1. With ids 4 and 9 loaded, a
        // filter of 9 gives index 2, while 7 is not found, gives -1 and is raised to 0.
        const int at = state_.destinationFilter ? destinationFilter_->findData(*state_.destinationFilter) : 0;
        destinationFilter_->setCurrentIndex(std::max(at, 0));
    }
    const QSignalBlocker block(statusFilter_);
    statusFilter_->setCurrentIndex(statusFilter_->findData(int(state_.statusFilter)));
}

void IbtHistoryTab::pickDate(bool from)
{
    const std::optional<QDate> current = from ? state_.fromDate : state_.toDate;
    auto* picker = new IbtDatePicker(current.value_or(QDate::currentDate()), this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // Closing only schedules the picker's deletion, so its date can still be read here. Cancelling
    // emits neither signal, and the date stays as it was.
    connect(picker, &QDialog::accepted, this, [this, picker, from] {
        if (from)
            emit fromDateChosen(picker->date());
        else
            emit toDateChosen(picker->date());
    });
    // open() returns at once, so the choice can arrive only through the handler above.
    picker->open();
}

} // namespace valtora
