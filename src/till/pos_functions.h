#pragma once

namespace valtora {

// The POS functions (`pos_function.id`) whose grant a supervisor code is checked against, one name
// for each place the terminal asks for a supervisor.
namespace PosFunction {
inline constexpr int changeCart = 1;       // clearing the cart, removing a line, changing a quantity
inline constexpr int confirmTransfer = 2;  // confirming a received transfer (checked by the ERP)
inline constexpr int returnSale = 5;       // an online return (checked by the ERP)
inline constexpr int reprintShiftSlip = 7; // reprinting a shift close or a payout slip
inline constexpr int reprintDocument = 8;  // reprinting any other document
inline constexpr int laybyAction = 10;     // refunding or expiring a lay-by, releasing its card approvals
inline constexpr int sendTransfer = 12;    // sending a transfer (checked by the ERP)
inline constexpr int payout = 16;          // a payout from the till
inline constexpr int reconcileShifts = 17; // listing and reconciling the terminal's closed shifts
inline constexpr int discount = 31;        // a line or sale discount; checked again for every discounted line
inline constexpr int restorePrice = 32;    // restoring a line's price to the product price
inline constexpr int rfidTagControl = 33;  // disabling or rehabilitating an RFID tag
inline constexpr int barcodePrinting = 34; // printing barcode labels
inline constexpr int debtorPayment = 39;   // a payment on a debtor's account (checked by the ERP)
inline constexpr int postQuotation = 44;   // posting a quotation
} // namespace PosFunction

} // namespace valtora
