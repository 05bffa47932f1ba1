/*
 * Holds the formatting, filtering and small widgets that the transfer tabs build on. The functions
 * keep no state; LoadingColumn does, and its build has to run before show, which uses the two
 * widgets build creates.
 */
#include "features/ibt/view/ibt_view_parts.h"

#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/company_progress_indicator.h"

#include <QLabel>
#include <QVBoxLayout>

namespace valtora::local_ibt_page {

QString money(const Decimal& value)
{
    return QString::fromStdString(value.toFixed(2));
}

QList<IbtRecord> filterHistory(const QList<IbtRecord>& history, const QString& search,
                               std::optional<qint64> destination, IbtStatusFilter status, std::optional<QDate> from,
                               std::optional<QDate> to)
{
    // Trimming means a search of spaces alone counts as no search. Otherwise a match in any one of
    // number, destination name or reference is enough, ignoring case.
    const QString needle = search.trimmed().toLower();
    const std::optional<QDateTime> start =
        from ? std::optional<QDateTime>(QDateTime(*from, QTime(0, 0), Qt::LocalTime)) : std::nullopt;
    // The end is the midnight after the chosen day and is itself excluded, so the whole day
    // counts. For 31 March it is 1 April 00:00: a transfer at 23:59 on the 31st stays, one at
    // 00:00 on the 1st goes.
    const std::optional<QDateTime> end =
        to ? std::optional<QDateTime>(QDateTime(to->addDays(1), QTime(0, 0), Qt::LocalTime)) : std::nullopt;
    QList<IbtRecord> kept;
    for (const IbtRecord& record : history) {
        if (!needle.isEmpty() && !record.ibtNo.toLower().contains(needle) &&
            !record.branchToName.toLower().contains(needle) && !record.reference.toLower().contains(needle))
            continue;
        if (destination && record.branchToId != *destination) continue;
        if (status == IbtStatusFilter::confirmed && !record.confirmed) continue;
        if (status == IbtStatusFilter::pending && record.confirmed) continue;
        const QDateTime local = record.date.toLocalTime();
        if (start && local < *start) continue;
        if (end && !(local < *end)) continue;
        kept.append(record);
    }
    return kept;
}

QString quantityText(const Decimal& quantity)
{
    return QString::fromStdString(quantity.toString());
}

QString orDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString branchEntry(const IbtBranch& branch)
{
    return branch.name + QStringLiteral(" (") + branch.code + QLatin1Char(')');
}

QWidget* emptyCard(const QString& text, const QString& objectName)
{
    auto* label = plainLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto* card = new CompanyGlassCard(label, QMargins(24, 24, 24, 24));
    card->setObjectName(objectName);
    return card;
}

QWidget* centredProgress()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addStretch();
    layout->addWidget(new CompanyProgressIndicator(40), 0, Qt::AlignCenter);
    layout->addStretch();
    box->setObjectName(QStringLiteral("ibt_progress"));
    return box;
}

QVBoxLayout* LoadingColumn::build(QWidget* tab)
{
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the indicator and the body to the layout makes them children of `tab`, which then
    // deletes them; the members only point at them.
    progress_ = centredProgress();
    layout->addWidget(progress_);
    body_ = new QWidget;
    layout->addWidget(body_);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    return column;
}

void LoadingColumn::show(bool loading)
{
    progress_->setVisible(loading);
    body_->setVisible(!loading);
}

void retire(QPointer<QWidget>& content)
{
    if (!content) return;
    // Hidden before it loses its parent, since a widget without one is a window of its own. Losing
    // the parent also takes it out of its layout.
    content->hide();
    content->setParent(nullptr);
    content->deleteLater();
    // Clearing the pointer makes a second call do nothing until new content is stored.
    content.clear();
}

} // namespace valtora::local_ibt_page
