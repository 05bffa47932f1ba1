#pragma once

#include "features/reprints/application/reprints_controller.h"
#include "features/reprints/domain/reprints.h"
#include "ui/pages/titled_page.h"

#include <QPointer>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class StatusNotice;

// The reprint request on the reprints page: the slip type with its help, a debtor receipt's
// customer account and format, a payout's shift, the document number, the copies, and the buttons
// that reprint and load the recent slips. Its texts are the page's.
class ReprintRequestForm : public QWidget {
    Q_OBJECT

public:
    explicit ReprintRequestForm(QWidget* parent = nullptr);

    // Trimmed.
    QString customerNumber() const;
    QString shiftNumber() const;

    // Sets the texts in the active language, with `kind` and `format` chosen.
    void retranslate(ReprintKind kind, ReprintFormat format);
    // Shows a newly chosen kind with its help; the document and customer numbers are emptied.
    void showKind(ReprintKind kind);
    // Shows the fields `kind` asks for; nothing can be changed while busy.
    void render(ReprintKind kind, bool busy);

signals:
    void kindChosen(valtora::ReprintKind kind);
    void formatChosen(valtora::ReprintFormat format);
    void copiesChosen(int copies);
    // Reprint, or Enter in the document number: the number as typed.
    void reprintAsked(const QString& number);
    void loadAsked();

private:
    QLabel* kindCaption_;
    QComboBox* kindChoice_;
    QLabel* help_;
    QLabel* customerCaption_;
    QLineEdit* customerField_;
    QLabel* formatCaption_;
    QComboBox* formatChoice_;
    QLabel* shiftCaption_;
    QLineEdit* shiftField_;
    QLabel* numberCaption_;
    QLineEdit* numberField_;
    QLabel* copiesCaption_;
    QComboBox* copiesChoice_;
    QPushButton* submit_;
    QPushButton* load_;
};

// The dashboard page on which a cashier reprints a past document: the kind, its number (typed or
// chosen from the recent slips), the copies, and a supervisor's code for every reprint. A view over
// the reprints controller the wiring hands it: it renders the controller's state, asks for the
// supervisor's code and passes on what was asked as the controller's intents.
class ReprintsPage : public TitledPage {
    Q_OBJECT

public:
    // Takes the controller made for this visit of the section; it closes with the page.
    explicit ReprintsPage(std::unique_ptr<ReprintsController> controller, QWidget* parent = nullptr);
    ~ReprintsPage() override;

    ReprintsController& controller() const { return *controller_; }
    const ReprintsState& state() const { return controller_->state(); }

    ReprintKind kind() const { return state().kind; }
    bool busy() const { return state().busy; }
    const QList<ReprintEntry>& entries() const { return state().entries; }
    // The message line as shown.
    std::optional<QString> errorText() const;
    std::optional<QString> successText() const;

    void chooseKind(ReprintKind kind);
    void loadRecent();
    void reprint(const QString& number);

    // The label and help text of a kind, and the failure text shown for a kind.
    static QString kindLabel(ReprintKind kind);
    static QString kindHelp(ReprintKind kind);
    static QString failureText(ReprintFailure failure, ReprintKind kind);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void askForCode();
    // Starts a step of the controller under the kit's guard: a fault it did not expect is shown and
    // leaves the page usable.
    void start(QCoro::Task<> step);
    void render(const ReprintsState& state);
    void renderList(const ReprintsState& state);
    void retranslate();

    std::unique_ptr<ReprintsController> controller_;
    // What the list was last drawn from, so that a step redraws it only when it changed.
    std::optional<ReprintsState> listed_;
    bool shown_ = false;

    ReprintRequestForm* form_;
    QProgressBar* progress_;
    StatusNotice* error_;
    StatusNotice* success_;
    QVBoxLayout* listHost_;
    QPointer<QWidget> list_;
};

} // namespace valtora
