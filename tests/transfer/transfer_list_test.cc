// Transfers as eight-line blocks in the transfer list, and storeField.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cp850/literal.h"
#include "tests/transfer/main_window.h"
#include "transfer/app_state.h"
#include "transfer/transfer_list.h"
#include "transfer/workspace.h"

namespace uebpm::test {
namespace {

using namespace cp850::literals;
using Lines = std::vector<std::string>;

std::string header(int number) { return std::string("--- Überweisung : "_cp850) + std::to_string(number) + " ---------"; }

Lines block(int number) {
  const std::string n = std::to_string(number);
  return {header(number),
          std::string("Empfänger "_cp850) + n,
          "50040000",
          std::to_string(507290 + number),
          std::to_string(100 * number),
          "25",
          "Rnr.: " + std::to_string(120 + number) + "/95",
          "vom : 12.01.95"};
}

Lines blocks(std::initializer_list<int> numbers) {
  Lines all;
  for (const int n : numbers) {
    const Lines one = block(n);
    all.insert(all.end(), one.begin(), one.end());
  }
  return all;
}

using TransferListTest = MainWindowTest;

TEST_F(TransferListTest, AppendingToAnEmptyListGivesLinesZeroToSeven) {
  queueTransfers(1);
  EXPECT_EQ(appState.transferCount, 1);
  EXPECT_EQ(transferLines(), block(1));
}

TEST_F(TransferListTest, AnEmptyPurposeTwoStillTakesItsLine) {
  queueTransfers(1);
  workspace.record.purpose2[0] = '\0';
  appendTransfer();
  queueTransfers(1);
  const Lines all = transferLines();
  ASSERT_EQ(all.size(), 24u);
  EXPECT_EQ(all[15], "");
  EXPECT_EQ(all[16], header(3));
}

TEST_F(TransferListTest, DeletingTheLastOfThreeRemovesLinesSixteenToTwentyThree) {
  queueTransfers(3);
  deleteLastTransfer();
  EXPECT_EQ(appState.transferCount, 2);
  EXPECT_EQ(transferLines(), blocks({1, 2}));
  queueTransfers(1);
  EXPECT_EQ(transferLines(), blocks({1, 2, 3}));
}

TEST_F(TransferListTest, DeletingAllEmptiesTheListAndNumberingStartsAgain) {
  queueTransfers(4);
  deleteAllTransfers();
  EXPECT_EQ(appState.transferCount, 0);
  EXPECT_TRUE(transferLines().empty());
  queueTransfers(1);
  EXPECT_EQ(transferLines(), block(1));
}

struct StoreCase {
  int index;
  const char* line;
  const char* stored;
};

void PrintTo(const StoreCase& c, std::ostream* out) { *out << "field " << c.index << " \"" << c.line << '"'; }

class StoreField : public ::testing::TestWithParam<StoreCase> {};

TEST_P(StoreField, TrimsBlanksOnlyAndFillsTheField) {
  const StoreCase& c = GetParam();
  clearRecord();
  std::strcpy(workspace.lineBuffer, c.line);
  storeField(c.index);
  EXPECT_STREQ(recordField(workspace.record, c.index), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreField,
                         ::testing::Values(StoreCase{0, "   Hans Meierhof  ", "Hans Meierhof"},
                                           StoreCase{0, "       ", ""},
                                           StoreCase{0, "Name\t", "Name\t"},
                                           StoreCase{5, " \tRnr. ", "\tRnr."},
                                           StoreCase{2, "507293", "507293"},
                                           StoreCase{6, "", ""},
                                           StoreCase{1, "", "50040000"},
                                           StoreCase{1, " 12345678 ", "50040000"}));

TEST(StoreFieldBounds, AnUnknownIndexOnlyTrimsAndLongTextsStayInTheirField) {
  clearRecord();
  std::strcpy(workspace.lineBuffer, "  abc  ");
  storeField(7);
  EXPECT_STREQ(workspace.lineBuffer, "  abc");
  EXPECT_STREQ(workspace.record.name, "");
  std::memset(workspace.lineBuffer, '9', sizeof workspace.lineBuffer);
  storeField(4);
  EXPECT_STREQ(workspace.record.amountPf, "99");
}

}  // namespace
}  // namespace uebpm::test
