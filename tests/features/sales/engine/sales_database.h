#pragma once

// The seeded terminal of the sales, return and operations repository tests: branch "MAIN" (see
// SeededBranch), whose terminal uses neither debtors, lay-bys nor returns. Tests add the products,
// tags, employees and pay types they need with plain SQL.

#include "support/terminal_database.h"

namespace valtora::test {

class SalesDatabase : public TerminalDatabase {
public:
    SalesDatabase() : TerminalDatabase(SeededBranch::main) {}

    static TerminalRegistration registration() { return TerminalDatabase::registration(SeededBranch::main); }
};

} // namespace valtora::test
