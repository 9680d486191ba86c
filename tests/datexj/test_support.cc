#include "test_support.h"

#include <stdlib.h>

#include <algorithm>

#include "cept/codes.h"

namespace datexj::test {

std::filesystem::path shippedAccountsFile() { return KVT_DATEXJ_SHIPPED_ACCOUNTS; }

const Accounts& shippedAccounts() {
  static const Accounts accounts = [] {
    auto loaded = Accounts::load(shippedAccountsFile());
    if (!loaded.ok()) std::abort();
    return std::move(loaded).value();
  }();
  return accounts;
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "datexj-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Status playConsoleProgram(testing::KeyClient& client, std::string* resultPage) {
  auto run = [&](std::string_view keys) -> Status {
    auto played = client.play(keys);
    if (!played.ok()) return played.status();
    if (resultPage) *resultPage = played.value();
    return {};
  };
  const std::string steps[] = {
      std::string("*38900#^3^6^3^#^") + kLoginAccount + "^" + kLoginPin + "^3^1^#^",
      "507293#^Hans Meierhof#^100#^25^",
      "Rnr.: 123/95#^vom : 12.01.95#^#^",
      "#^",
      std::string(kPayeeAccount) + "^" + kTan + "^#^",
  };
  for (const auto& step : steps) {
    if (auto status = run(step); !status.ok()) return status;
  }
  auto closing = client.play("9^*9#");
  return closing.ok() ? Status() : closing.status();
}

Status playWindowProgram(testing::KeyClient& client, const std::vector<TransferFields>& transfers) {
  Status failed;
  auto keys = [&](std::string_view sequence) {
    if (!failed.ok()) return;
    if (auto played = client.play(sequence); !played.ok()) failed = played.status();
  };
  auto text = [&](std::string_view field) {
    if (!failed.ok()) return;
    if (auto typed = client.type(field); !typed.ok()) failed = typed.status();
  };
  keys("*38900#^11^43^#^");
  text(kLoginAccount);
  text(kLoginPin);
  keys("^3^1^#^");
  for (std::size_t i = 0; i < transfers.size(); ++i) {
    const auto& t = transfers[i];
    text(t.account);
    keys("#^");
    text(t.name);
    keys("#^");
    text(t.dm);
    keys("#^");
    if (t.pf.size() == 1) keys("0");
    text(t.pf);
    keys("^");
    text(t.purpose1);
    keys("#^");
    text(t.purpose2);
    keys("#^#^");
    keys("#^");
    text(kLoginAccount);
    keys("^");
    text(kLoginPin);
    keys("^#^");
    keys(i + 1 < transfers.size() ? "#^" : "9^");
  }
  keys("*9#");
  return failed;
}

std::size_t countDcts(std::string_view bytes) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), static_cast<char>(cept::code::DCT)));
}

}  // namespace datexj::test
