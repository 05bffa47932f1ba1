/*
 * Lists the offered tags as one button per row and returns the tag of the row that is pressed.
 * `rows_` and `tags_` run in parallel, so an index means the same tag in both: the click handler
 * passes it to `choose`, and `eventFilter` uses it to move the focus. With an empty list there is
 * nothing but Cancel to press.
 */
#include "features/sales/view/dialogs/rfid_selection_dialog.h"

#include "ui/theme/company_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace valtora {

RfidSelectionDialog::RfidSelectionDialog(QList<LocalRfidTag> tags, QWidget* parent)
    : SaleDialog(tr("Select an RFID tag"), parent), tags_(std::move(tags))
{
    setObjectName(QStringLiteral("rfid_selection_dialog"));
    auto* text = new QLabel(tr("This RFID-enabled branch has active tags for the scanned EAN. Select the physical "
                               "item being sold."));
    text->setWordWrap(true);
    applyTextStyle(text, CompanyTextStyle::bodyLarge);
    body()->addWidget(text);

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    // Reads the member `tags_`, because the parameter has been moved from. The order of the rows
    // must stay that of the tags.
    for (int i = 0; i < tags_.size(); ++i) {
        auto* row = new QPushButton(tags_[i].tagId);
        row->setObjectName(QStringLiteral("rfid_tag_%1").arg(tags_[i].id));
        // Enter chooses the focused row; the arrows move between the rows.
        row->setAutoDefault(true);
        // Lets the dialog see the row's key presses before the button handles them itself.
        row->installEventFilter(this);
        rows_.append(row);
        row->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 16px;"));
        // The index is captured by value; a reference to the loop variable would dangle by the
        // time of the click.
        connect(row, &QPushButton::clicked, this, [this, i] { choose(i); });
        rows->addWidget(row);
    }
    rows->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("rfid_tag_list"));
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(360);
    body()->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("rfid_cancel"));
    cancel->setAutoDefault(false);
    actions->addWidget(cancel);
    body()->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // It opens on the first tag, so that the keyboard alone can choose one.
    if (!rows_.isEmpty()) rows_.front()->setFocus(Qt::OtherFocusReason);
}

bool RfidSelectionDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // An object that is not one of the rows gives -1 and falls through to the base class.
        const qsizetype at = rows_.indexOf(qobject_cast<QPushButton*>(watched));
        if (at >= 0 && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            const qsizetype next = key == Qt::Key_Down ? at + 1 : at - 1;
            if (next >= 0 && next < rows_.size()) rows_[next]->setFocus(Qt::TabFocusReason);
            // Up on the first row and Down on the last move nothing, but the key is still
            // consumed, so that the button's own arrow handling does not shift the focus
            // elsewhere.
            return true;
        }
    }
    return SaleDialog::eventFilter(watched, event);
}

// An index outside the list is ignored and the dialog stays open. The tag is stored before
// `accept`, so it is there for whoever reacts to the acceptance.
void RfidSelectionDialog::choose(int index)
{
    if (index < 0 || index >= tags_.size()) return;
    tag_ = tags_[index];
    accept();
}

} // namespace valtora
