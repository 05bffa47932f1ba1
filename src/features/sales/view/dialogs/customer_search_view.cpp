/*
 * Lays out the chosen customer's card, the search field and the result rows, and keeps them in
 * step with state that the caller holds. The view runs no search itself: its owner reaches the
 * buttons through the accessors, hands the found customers to showResults and the current state to
 * render. showResults builds the rows and their tab order, while render only updates texts, check
 * marks and enabled states on rows that already exist. Both pair rows with customers by index, so
 * render needs the list last given to showResults.
 */
#include "features/sales/view/dialogs/customer_search_view.h"

#include "features/sales/view/dialogs/customer_picker_dialog.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/plain_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

// The button comes back without a parent, so the caller has to put it in a layout, which gives it
// one. With only an icon to show, it uses the tooltip as its accessible name too.
QToolButton* iconButton(const QString& key, Glyph glyph, const QString& tooltip)
{
    auto* button = new QToolButton;
    button->setObjectName(key);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIcon(glyphIcon(glyph, currentCompanyTheme().ink));
    button->setIconSize(QSize(22, 22));
    setButtonVariant(button, CompanyButtonVariant::icon);
    return button;
}

} // namespace

CustomerSearchView::CustomerSearchView(QWidget* parent) : QWidget(parent)
{
    auto* searchColumn = new QVBoxLayout(this);
    searchColumn->setContentsMargins(0, 0, 8, 0);
    searchColumn->setSpacing(10);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("customer_selected_card"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* cardRow = new QHBoxLayout(card);
    auto* cardTexts = new QVBoxLayout;
    selectedName_ = plainLabel(QString(), CompanyTextStyle::titleMedium, LabelWrap::words);
    selectedName_->setObjectName(QStringLiteral("customer_selected_name"));
    selectedNumber_ = plainLabel(QString(), CompanyTextStyle::bodyMedium, LabelWrap::words);
    selectedNumber_->setObjectName(QStringLiteral("customer_selected_number"));
    cardTexts->addWidget(selectedName_);
    cardTexts->addWidget(selectedNumber_);
    cardRow->addLayout(cardTexts, 1);
    walkIn_ = iconButton(QStringLiteral("customer_walk_in"), Glyph::personOffOutlined,
                         CustomerPickerDialog::tr("Walk-in sale"));
    cardRow->addWidget(walkIn_, 0, Qt::AlignTop);
    searchColumn->addWidget(card);

    auto* searchLabel = plainLabel(CustomerPickerDialog::tr("Customer number, exact name, company, or cell"),
                                   CompanyTextStyle::labelLarge, LabelWrap::words);
    searchColumn->addWidget(searchLabel);
    auto* searchRow = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("customer_search_input"));
    // The filter sees a key press before the field does, which lets Down leave the field for the
    // results.
    search_->installEventFilter(this);
    searchLabel->setBuddy(search_);
    searchButton_ =
        iconButton(QStringLiteral("customer_search"), Glyph::searchRounded, CustomerPickerDialog::tr("Search"));
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(searchButton_);
    searchColumn->addLayout(searchRow);
    create_ = new QPushButton(CustomerPickerDialog::tr("Create customer"));
    create_->setObjectName(QStringLiteral("customer_create"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // this one.
    create_->setAutoDefault(false);
    setButtonVariant(create_, CompanyButtonVariant::outlined);
    searchColumn->addWidget(create_, 0, Qt::AlignLeft);
    noResults_ = plainLabel(CustomerPickerDialog::tr("No matching customers found."), CompanyTextStyle::bodyMedium,
                            LabelWrap::words);
    noResults_->setObjectName(QStringLiteral("customer_no_results"));
    searchColumn->addWidget(noResults_);
    // The rows get a host widget of their own, so adding and removing them never disturbs the
    // stretch below.
    auto* resultHost = new QWidget;
    resultList_ = new QVBoxLayout(resultHost);
    resultList_->setContentsMargins(0, 0, 0, 0);
    resultList_->setSpacing(4);
    searchColumn->addWidget(resultHost);
    searchColumn->addStretch(1);
}

void CustomerSearchView::showResults(const QList<LocalCustomer>& results, const std::function<void(int)>& chosen)
{
    // The old rows are deleted later, not at once, because a row's own click may still be running
    // when new results arrive. Until then they exist but are out of resultRows_, so render and the
    // arrow keys pass them by.
    for (QPushButton* row : resultRows_)
        row->deleteLater();
    resultRows_.clear();
    for (int i = 0; i < results.size(); ++i) {
        const LocalCustomer& customer = results[i];
        auto* row = new QPushButton;
        row->setObjectName(QStringLiteral("customer_result_%1").arg(customer.id));
        row->setCheckable(true);
        row->setAutoDefault(false);
        row->setText(customer.displayName + QStringLiteral("\n") + customer.customerNo);
        row->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 16px;"));
        // The callback and the index are captured by value, since a click comes long after this
        // call and its references have ended.
        connect(row, &QPushButton::clicked, this, [chosen, i] { chosen(i); });
        row->installEventFilter(this);
        resultList_->addWidget(row);
        resultRows_.append(row);
    }
    // The rows are made after the dialog's buttons; Tab reaches them right after Create customer,
    // in the order shown, and only then Cancel and Apply.
    QWidget* previous = create_;
    // For three results the chain is create to row 0, row 0 to row 1, row 1 to row 2. The rows are
    // already in the layout, as setTabOrder needs both widgets in the same window.
    for (QPushButton* row : resultRows_) {
        setTabOrder(previous, row);
        previous = row;
    }
}

bool CustomerSearchView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Down && key != Qt::Key_Up) return QWidget::eventFilter(watched, event);
    QWidget* target = nullptr;
    if (watched == search_) {
        if (key == Qt::Key_Down && !resultRows_.isEmpty()) target = resultRows_.front();
    } else if (const qsizetype at = resultRows_.indexOf(qobject_cast<QPushButton*>(watched)); at >= 0) {
        // With three rows, Down on row 2 gives 3, which is past the end and finds no target; Up on
        // row 0 gives -1, which leads back to the search field.
        const qsizetype next = key == Qt::Key_Down ? at + 1 : at - 1;
        target = next < 0 ? static_cast<QWidget*>(search_) : next < resultRows_.size() ? resultRows_[next] : nullptr;
    } else {
        return QWidget::eventFilter(watched, event);
    }
    if (target && target->isEnabled()) target->setFocus(Qt::TabFocusReason);
    // The arrow key is consumed even when the focus stays put, so Down on the last row does
    // nothing instead of falling through to Qt's own focus movement.
    return true;
}

void CustomerSearchView::render(const std::optional<LocalCustomer>& selected, const QList<LocalCustomer>& results,
                                bool busy, bool noResults)
{
    selectedName_->setText(selected ? selected->displayName : CustomerPickerDialog::tr("Walk-in sale"));
    selectedNumber_->setText(selected
                                 ? selected->customerNo
                                 : CustomerPickerDialog::tr("Select or create a customer, or continue as a walk-in."));
    walkIn_->setVisible(selected.has_value());
    walkIn_->setEnabled(!busy);
    const QColor ink = currentCompanyTheme().ink;
    // Both lengths bound the loop, so lists of different size cannot index past either one.
    for (int i = 0; i < resultRows_.size() && i < results.size(); ++i) {
        const bool isChosen = selected && selected->id == results[i].id;
        // A click on a checkable row toggles it, so clicking the chosen row again would uncheck
        // it; this sets the mark back from the selection. setChecked does not emit clicked, so
        // `chosen` is not called again.
        resultRows_[i]->setChecked(isChosen);
        resultRows_[i]->setIcon(isChosen ? glyphIcon(Glyph::checkRounded, ink) : QIcon());
        resultRows_[i]->setEnabled(!busy);
    }
    search_->setEnabled(!busy);
    searchButton_->setEnabled(!busy);
    create_->setEnabled(!busy);
    // The caller decides about the note, as an empty list alone cannot tell a search without
    // matches from no search yet.
    noResults_->setVisible(noResults);
}

} // namespace valtora
