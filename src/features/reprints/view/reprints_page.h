#pragma once

#include "features/reprints/domain/reprints.h"
#include "till/terminal_registration.h"
#include "ui/pages/operations_workspace.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class OperationsNotice;

// What the page borrows from the application's wiring. `slipPrinter` answers the terminal's slip
// printer from its sales configuration (none when it has none).
struct ReprintsPageServices {
    ReprintsGateway& gateway;
    ReprintSlipPrinter& printer;
    std::function<QCoro::Task<std::optional<QString>>(TerminalRegistration)> slipPrinter;
};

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
// chosen from the recent slips), the copies, and a supervisor's code for every reprint.
class ReprintsPage : public OperationsWorkspace {
    Q_OBJECT

public:
    ReprintsPage(TerminalRegistration terminal, ReprintsPageServices services, QWidget* parent = nullptr);
    ~ReprintsPage() override;

    ReprintKind kind() const { return kind_; }
    bool busy() const { return busy_; }
    const QList<ReprintEntry>& entries() const { return entries_; }
    std::optional<QString> errorText() const { return errorText_; }
    std::optional<QString> successText() const { return successText_; }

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
    QCoro::Task<> runLoad();
    void askForCode(const QString& number);
    QCoro::Task<> runReprint(QString number, QString code);
    // A failure that came out of a step unexpected: the page shows it and is usable again.
    void actionFailed(const QString& text);
    void render();
    void renderList();
    void retranslate();

    TerminalRegistration terminal_;
    ReprintsPageServices services_;

    ReprintKind kind_ = ReprintKind::invoice;
    ReprintFormat format_ = ReprintFormat::slip;
    QList<ReprintEntry> entries_;
    int copies_ = 1;
    bool busy_ = false;
    bool authorising_ = false;
    bool shown_ = false;
    std::optional<QString> errorText_;
    std::optional<QString> successText_;

    ReprintRequestForm* form_;
    QProgressBar* progress_;
    OperationsNotice* error_;
    OperationsNotice* success_;
    QVBoxLayout* listHost_;
    QPointer<QWidget> list_;
};

} // namespace valtora
