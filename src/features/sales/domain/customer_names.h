#pragma once

// Customer names read from the operational database are never shown in full: the terminal keeps
// ERP customers it merely looked up, and the screen, the receipt and the log only need a hint.

#include <QString>

namespace valtora {

// The stored first name or surname masked: its first character upper-cased followed by "***";
// blank stays "". A stored name of the form "H1|name|..." (exactly three parts, the second not
// empty) is masked from its second part.
QString maskCustomerName(const QString& storedName);

// The name a customer is shown by: the company when there is one, else the masked first name and
// masked surname, the empty ones left out, joined by one blank.
QString customerDisplayName(const QString& company, const QString& maskedFirstName, const QString& maskedSurname);

} // namespace valtora
