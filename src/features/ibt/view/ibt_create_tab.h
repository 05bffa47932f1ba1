#pragma once

// The Create IBT tab of the transfer screen: the source and destination branches, the owner branch
// when the destination has some, the scan field, reference and remarks, the scanned lines with their
// quantities and the send button.

#include "features/ibt/application/local_ibt_state.h"
#include "features/ibt/view/ibt_view_parts.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class IbtCreateTab : public QWidget {
    Q_OBJECT

public:
    // Renders from `state`, which the transfer controller owns and changes; the scan, reference and
    // remarks texts live in their fields.
    IbtCreateTab(const LocalIbtState& state, const QString& sourceBranch, QWidget* parent = nullptr);

    QString scanCode() const; // trimmed
    QString reference() const;
    QString remarks() const;
    void clearScan();
    void focusScan();
    // Selects what the scan field holds, so that the next code typed replaces it.
    void selectScan();
    // Empties the scan, reference and remarks fields.
    void clearFields();

    // The draft's lines and total quantity.
    void renderDraft();
    // The branch choices and which controls can be used.
    void renderControls();

signals:
    void destinationChosen(qint64 id);
    void ownerChosen(std::optional<qint64> id);
    void scanRequested();
    void sendRequested();
    void quantityStepped(int index, int step);
    void lineRemoved(int index);

private:
    const LocalIbtState& state_;
    local_ibt_page::LoadingColumn loading_;
    QComboBox* destination_ = nullptr;
    QLabel* ownerLabel_ = nullptr;
    QComboBox* owner_ = nullptr;
    QLabel* noDestinations_ = nullptr;
    QLineEdit* scan_ = nullptr;
    QPushButton* scanButton_ = nullptr;
    QLineEdit* reference_ = nullptr;
    QLineEdit* remarks_ = nullptr;
    QLabel* totalQuantity_ = nullptr;
    QVBoxLayout* linesHost_ = nullptr;
    QPointer<QWidget> linesContent_;
    QPushButton* send_ = nullptr;
};

} // namespace valtora
