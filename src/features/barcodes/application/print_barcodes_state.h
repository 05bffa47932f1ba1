#pragma once

// The print barcodes screen's state: the terminal's label settings, the print queue, the lookup or
// print that runs and what the last step came to. Replaced whole at every step.

#include "features/barcodes/domain/barcode_printing.h"

#include <QList>
#include <QString>

#include <optional>

namespace valtora {

// How a step of the screen failed: one of the feature's failures, or a failure the feature does not
// name (a fault, the database gone), which the screen words as a plain "try again".
struct PrintBarcodesFailure {
    std::optional<BarcodeFailure> failure;

    // The failure being handled; only inside a catch block.
    static PrintBarcodesFailure current();

    bool operator==(const PrintBarcodesFailure&) const = default;
};

struct PrintBarcodesState {
    // The terminal's settings once loaded; nothing while they load or when they could not be read,
    // and the screen keeps its defaults.
    std::optional<BarcodeLabelSettings> settings;
    QList<BarcodeQueueEntry> queue;
    // The EAN being looked up; nothing when no lookup runs.
    std::optional<QString> lookingUp;
    // A step runs: the settings load, a lookup, or a print from its checks to the printer's answer.
    bool busy = true;
    // The settings checked for the print that waits for the supervisor's code; the print goes out
    // with these, not with what is typed later.
    std::optional<BarcodeLabelSettings> awaitingCode;
    // The notices: the last step's failure, or the text of a failure no step expected (as the guard
    // of the screen's actions words it), and whether the last print reached the printer. A step
    // sets one and clears the others.
    std::optional<PrintBarcodesFailure> failure;
    QString unexpectedFailure;
    bool printed = false;

    bool operator==(const PrintBarcodesState&) const = default;
};

} // namespace valtora
