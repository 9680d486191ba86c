#include "kvt/link/kavrel_path.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

namespace kvt {
namespace fs = std::filesystem;
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool endsWithExe(std::string_view name) {
  return name.size() > 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".exe");
}

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (const char c : path) {
    if (c == '\\' || c == '/') {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

// The entry of dir called name, matched exactly first, then without regard
// to case (first in directory order sorted by name, so the choice is stable).
std::optional<fs::path> findEntry(const fs::path& dir, std::string_view name) {
  std::error_code error;
  if (fs::exists(dir / std::string(name), error)) return dir / std::string(name);
  std::vector<fs::path> matches;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (equalsIgnoringCase(it->path().filename().string(), name)) matches.push_back(it->path());
  }
  if (matches.empty()) return std::nullopt;
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

bool isExecutableFile(const fs::path& file) {
  std::error_code error;
  return fs::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

// Walks the components below root; the last one may lack its ".EXE" on disk.
std::optional<fs::path> walk(fs::path dir, const std::vector<std::string>& parts, std::size_t first) {
  for (std::size_t i = first; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      dir = dir.parent_path();
      continue;
    }
    auto entry = findEntry(dir, parts[i]);
    if (!entry && last && endsWithExe(parts[i])) {
      entry = findEntry(dir, std::string_view(parts[i]).substr(0, parts[i].size() - 4));
    }
    if (!entry) return std::nullopt;
    dir = *entry;
  }
  return dir;
}

}  // namespace

ResolvedPath resolveKavrelPath(std::string_view os2Path, const KavrelPathContext& context) {
  ResolvedPath result;
  const std::vector<std::string> parts = components(os2Path);
  if (parts.empty()) return result;

  std::vector<fs::path> roots;
  std::size_t first = 0;
  const std::string& head = parts.front();
  if (head.size() == 2 && head[1] == ':' && std::isalpha(static_cast<unsigned char>(head[0]))) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(head[0])));
    roots.push_back(context.drive ? context.drive(letter).value_or(context.defaultDriveRoot) : context.defaultDriveRoot);
    first = 1;
  } else if (!os2Path.empty() && (os2Path.front() == '/' || os2Path.front() == '\\')) {
    roots.push_back("/");
  } else {
    roots.push_back(context.currentDirectory);
    roots.push_back(context.installDirectory);
  }

  for (const fs::path& root : roots) {
    fs::path shown = root;
    for (std::size_t i = first; i < parts.size(); ++i) shown /= parts[i];
    if (!result.looked.empty()) result.looked += ", ";
    result.looked += shown.string();
    if (root.empty()) continue;
    const auto file = walk(root, parts, first);
    if (file && isExecutableFile(*file)) {
      result.file = *file;
      return result;
    }
  }
  return result;
}

}  // namespace kvt
