#include "options/option_table.h"

#include <getopt.h>

#include <algorithm>
#include <cstddef>

namespace options {
namespace {

constexpr Option kHelp{"help", 'h', "", "diese Hilfe zeigen und beenden"};
constexpr Option kVersion{"version", 'V', "", "Versionsangabe zeigen und beenden"};
constexpr int kFirstLongOnly = 256;  // getopt's codes for options without a letter

std::vector<Option> allOptions(const Program& program) {
  std::vector<Option> all = program.options;
  all.push_back(kHelp);
  all.push_back(kVersion);
  return all;
}

int codeOf(const Option& option, std::size_t index) {
  return option.letter != 0 ? static_cast<unsigned char>(option.letter) : kFirstLongOnly + static_cast<int>(index);
}

// "--name" or "-x", the way the user wrote the option.
std::string spelled(const Option& option, bool asLetter) {
  return asLetter ? std::string("-") + option.letter : "--" + std::string(option.name);
}

// What getopt refused with '?': an unknown or ambiguous long option, a value
// given to one that takes none, or an unknown letter.
std::string refusal(const std::vector<Option>& all, const std::vector<int>& codes, const char* argument, int optionCode) {
  const auto known = std::find(codes.begin(), codes.end(), optionCode);
  if (optionCode != 0 && known != codes.end()) {
    return spelled(all[static_cast<std::size_t>(known - codes.begin())], false) + " erlaubt keinen Wert";
  }
  const std::string_view given(argument ? argument : "");
  if (optionCode != 0 || !given.starts_with("--")) {
    return std::string("unbekannte Option -") + static_cast<char>(optionCode != 0 ? optionCode : '?');
  }
  const std::string_view name = given.substr(2, given.find('=') == std::string_view::npos ? std::string_view::npos
                                                                                        : given.find('=') - 2);
  std::string candidates;
  for (const Option& option : all) {
    if (option.name.starts_with(name)) candidates += (candidates.empty() ? "--" : ", --") + std::string(option.name);
  }
  if (!candidates.empty()) return "mehrdeutige Option --" + std::string(name) + " (" + candidates + ")";
  return "unbekannte Option --" + std::string(name);
}

}  // namespace

Arguments parse(const Program& program, const std::vector<std::string>& arguments) {
  const std::vector<Option> all = allOptions(program);
  std::vector<std::string> names;
  names.reserve(all.size());
  std::vector<int> codes;
  // '-': operands come back in place (code 1), whatever POSIXLY_CORRECT says;
  // ':': a missing value is told apart from an unknown option.
  std::string letters = "-:";
  for (std::size_t i = 0; i < all.size(); ++i) {
    names.emplace_back(all[i].name);
    codes.push_back(codeOf(all[i], i));
    if (all[i].letter == 0) continue;
    letters += all[i].letter;
    if (!all[i].value.empty()) letters += all[i].valueOptional ? "::" : ":";
  }
  std::vector<::option> longOptions;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const int hasArgument = all[i].value.empty() ? no_argument : all[i].valueOptional ? optional_argument : required_argument;
    longOptions.push_back({names[i].c_str(), hasArgument, nullptr, codes[i]});
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  std::string programName(program.name);
  std::vector<std::string> words = arguments;
  std::vector<char*> argv{programName.data()};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size() - 1);

  Arguments result;
  ::opterr = 0;
  ::optind = 0;  // glibc: start afresh, also after an earlier parse
  for (;;) {
    const int code = ::getopt_long(argc, argv.data(), letters.c_str(), longOptions.data(), nullptr);
    if (code == -1) break;
    if (code == 1) {
      result.operands.emplace_back(::optarg);
      continue;
    }
    if (code == '?' || code == ':') {
      result.outcome = Arguments::Outcome::Usage;
      const auto known = std::find(codes.begin(), codes.end(), ::optopt);
      if (code == ':' && known != codes.end()) {
        const Option& option = all[static_cast<std::size_t>(known - codes.begin())];
        const std::string_view lastWord = argv[::optind - 1];
        result.error = spelled(option, !lastWord.starts_with("--")) + " braucht einen Wert";
      } else {
        result.error = refusal(all, codes, argv[::optind - 1], ::optopt);
      }
      return result;
    }
    const auto known = std::find(codes.begin(), codes.end(), code);
    const Option& option = all[static_cast<std::size_t>(known - codes.begin())];
    if (option.name == kHelp.name || option.name == kVersion.name) {
      result.outcome = option.name == kHelp.name ? Arguments::Outcome::Help : Arguments::Outcome::Version;
      return result;
    }
    Given given{option.name, "", ::optarg != nullptr};
    if (::optarg) given.value = ::optarg;
    result.options.push_back(std::move(given));
  }
  for (int i = ::optind; i < argc; ++i) result.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return result;
}

std::string helpText(const Program& program) {
  constexpr std::size_t kHelpColumn = 24;
  std::string text;
  for (std::size_t i = 0; i < program.synopses.size(); ++i) {
    text += i == 0 ? "Aufruf: " : "  oder: ";
    text.append(program.name).append(program.synopses[i].empty() ? "" : " ").append(program.synopses[i]).append("\n");
  }
  text.append(program.description);
  if (!program.description.empty() && !program.description.ends_with('\n')) text += '\n';
  text += "\nOptionen:\n";
  for (const Option& option : allOptions(program)) {
    std::string left = option.letter != 0 ? std::string("  -") + option.letter + ", " : std::string(6, ' ');
    left.append("--").append(option.name);
    if (!option.value.empty()) {
      left.append(option.valueOptional ? "[=" : "=").append(option.value).append(option.valueOptional ? "]" : "");
    }
    if (left.size() + 2 > kHelpColumn) {
      text.append(left).append("\n");
      left.clear();
    }
    std::string_view help = option.help;
    for (bool first = true; first || !help.empty(); first = false) {
      const std::size_t end = help.find('\n');
      const std::string_view line = help.substr(0, end);
      const std::size_t width = first ? left.size() : 0;
      text.append(first ? left : "").append(kHelpColumn - width, ' ').append(line).append("\n");
      help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
    }
  }
  if (!program.epilogue.empty()) {
    text.append("\n").append(program.epilogue);
    if (!program.epilogue.ends_with('\n')) text += '\n';
  }
  return text;
}

}  // namespace options
