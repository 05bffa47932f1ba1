/*
 * Converts the millimetre fields to Qt's page types; the orientation stays Portrait so that Qt
 * does not swap width and height.
 */
#include "core/printing/page_format.h"

namespace valtora {

QPageSize PageFormat::pageSize() const
{
    return QPageSize(QSizeF(widthMm, heightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QPageLayout PageFormat::pageLayout() const
{
    return QPageLayout(pageSize(), QPageLayout::Portrait,
                       QMarginsF(leftMarginMm, topMarginMm, rightMarginMm, bottomMarginMm), QPageLayout::Millimeter);
}

} // namespace valtora
