#pragma once

// The frame the dialogs of the sale screen and the money pages share: a modal window with a title
// in the company type, content 520 logical pixels wide, controls at least 44 pixels high (touch
// targets), Escape and the window's close button cancelling only while the dialog allows it, and
// Enter in a field that runs its own action (a search, a decode) doing only that action.

#include <QCoro/QCoroTask>
#include <QDialog>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace valtora {

class SaleDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int contentWidth = 520;
    static constexpr int touchTarget = 44;

    // Whether Escape or the window's close button may cancel the dialog now.
    virtual bool mayDismiss() const { return true; }
    void reject() override;

    // Closed (accepted or rejected) at least once: an answer that arrives later is dropped.
    bool isFinished() const { return finished_; }
    void done(int result) override;

    // The title shown at the top of the dialog (and as its window title).
    QString title() const;

    // Shrinks the dialog to `room` where it is larger (its screen's available area when it is
    // shown), so that its buttons stay within reach and its contents scroll inside. (The row of
    // buttons that ends the body stands below the scrolling content once the dialog is shown.)
    void fitInto(const QSize& room);

protected:
    explicit SaleDialog(const QString& title, QWidget* parent = nullptr);

    // The column below the title that each dialog fills.
    QVBoxLayout* body() const { return body_; }
    // Puts `part` below the scrolling column, above the row of buttons: a message that must be read
    // whole, which a small screen would otherwise scroll out of sight.
    void keepInSight(QWidget* part);
    void setTitle(const QString& title);
    // Enter in `field` runs only the field's own returnPressed action, never the default button.
    void keepEnter(QLineEdit* field);
    // Gives every button, field and drop-down of the dialog at least the touch-target height; call
    // again after adding controls to an open dialog.
    void enforceTouchTargets();
    // After controls appeared in the open dialog (a card's fields once a card is chosen), grows it to
    // show them, as far as its screen allows, rather than scrolling them in the room it had.
    void growToContent();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void liftActions();

    bool finished_ = false;
    bool actionsLifted_ = false;
    QLabel* title_;
    QVBoxLayout* body_;
    QVBoxLayout* outer_;
};

// Shows `dialog` window-modal and waits until it closes; answers the dialog's result code, or
// QDialog::Rejected when the dialog was destroyed before it closed. The dialog is not deleted.
QCoro::Task<int> showSaleDialog(QDialog* dialog);

} // namespace valtora
