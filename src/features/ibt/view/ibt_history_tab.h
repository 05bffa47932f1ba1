#pragma once

// The History tab of the transfer screen: the transfers sent from this branch, with a search field,
// destination and status filters and a date range.

#include "features/ibt/application/local_ibt_state.h"
#include "features/ibt/view/ibt_view_parts.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class IbtHistoryTab : public QWidget {
    Q_OBJECT

public:
    // Renders from `state`, which the transfer controller owns and changes; the search text lives in
    // its field.
    explicit IbtHistoryTab(const LocalIbtState& state, QWidget* parent = nullptr);

    // The transfers the filters keep.
    void renderList();
    // The progress while loading, the filters' choices and the dates.
    void renderControls();

signals:
    void destinationFilterChosen(std::optional<qint64> destination);
    void statusFilterChosen(IbtStatusFilter status);
    void fromDateChosen(QDate date);
    void toDateChosen(QDate date);
    void viewRequested(const IbtRecord& record);

private:
    void pickDate(bool from);

    const LocalIbtState& state_;
    local_ibt_page::LoadingColumn loading_;
    QLineEdit* search_ = nullptr;
    QComboBox* destinationFilter_ = nullptr;
    QComboBox* statusFilter_ = nullptr;
    QPushButton* fromButton_ = nullptr;
    QPushButton* toButton_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QPointer<QWidget> content_;
};

} // namespace valtora
