#pragma once

// The three parts of the returns screen that show a found invoice: its overview, the lines to
// tick and the panel that chooses the return method and processes it. Each renders the state it is
// given and tells the page what the cashier asked.

#include "features/transactions/application/returns_page_state.h"

#include <QFrame>
#include <QHash>
#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace valtora {

class MetricTile;

class ReturnInvoiceOverview : public QWidget {
    Q_OBJECT

public:
    explicit ReturnInvoiceOverview(QWidget* parent = nullptr);
    void render(const ReturnsPageState& state);

private:
    QLabel* number_;
    QLabel* customer_;
    QLabel* badge_;
    QLabel* date_;
    MetricTile* items_;
    MetricTile* amount_;
    MetricTile* selected_;
};

// One line of the invoice: tapping it or its check box asks to toggle it.
class ReturnLineEntry : public QFrame {
    Q_OBJECT

public:
    ReturnLineEntry(const ReturnInvoiceLine& line, QWidget* parent = nullptr);
    void setSelected(bool selected, bool locked);

signals:
    void toggleRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCheckBox* check_;
    bool locked_ = false;
};

class ReturnLinesPanel : public QWidget {
    Q_OBJECT

public:
    explicit ReturnLinesPanel(QWidget* parent = nullptr);
    void render(const ReturnsPageState& state);

signals:
    void lineToggled(qint64 lineId);
    void allToggled();

private:
    QPushButton* toggleAll_;
    QVBoxLayout* entries_;
    std::optional<ReturnInvoice> shown_;
    QHash<qint64, ReturnLineEntry*> byId_;
};

class ReturnActionPanel : public QWidget {
    Q_OBJECT

public:
    explicit ReturnActionPanel(QWidget* parent = nullptr);
    void render(const ReturnsPageState& state);

signals:
    void dispositionChosen(valtora::ReturnDisposition disposition);
    void firstNameEdited(const QString& text);
    void surnameEdited(const QString& text);
    void phoneEdited(const QString& text);
    void codeEdited(const QString& text);
    void processRequested();

private:
    QLabel* total_;
    QRadioButton* refund_;
    QRadioButton* creditNote_;
    QWidget* recipient_;
    QLineEdit* firstName_;
    QLineEdit* surname_;
    QLineEdit* phone_;
    QLineEdit* code_;
    QPushButton* process_;
};

// The lines and action panels side by side (three parts to two) from 920 px wide, else stacked.
class ReturnPanelsRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideBySideWidth = 920;
    ReturnPanelsRow(QWidget* lines, QWidget* action, QWidget* parent = nullptr);
    bool isSideBySide() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* layout_;
    QWidget* lines_;
    QWidget* action_;
};

} // namespace valtora
