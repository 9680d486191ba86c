#pragma once
// A scratch directory for one test, removed with everything in it.

#include <filesystem>
#include <string>

namespace settings::testing {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& contents);
unsigned modeOf(const std::filesystem::path& file);

}  // namespace settings::testing
