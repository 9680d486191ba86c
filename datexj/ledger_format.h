#pragma once
// The ledger printed for people (a UTF-8 table) and for machines (CSV after
// RFC 4180, JSON). All output is UTF-8.

#include <string>
#include <vector>

#include "datexj/ledger.h"

namespace datexj {

std::string formatTable(const std::vector<LedgerEntry>& entries);
std::string formatCsv(const std::vector<LedgerEntry>& entries);
std::string formatJson(const std::vector<LedgerEntry>& entries);

// "1.234,05 DM"
std::string formatAmount(std::int64_t dm, int pf);

}  // namespace datexj
