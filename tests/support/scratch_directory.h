// A directory of a test's own below the system's temporary folder, removed with everything in it
// when the test ends; unique, so that tests running side by side never share one.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

inline std::vector<uint8_t> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvadin-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::vector<uint8_t> read(const std::string& name) const { return read_whole_file(file(name)); }
  // The show's data files, hard-linked where the file system allows it and copied elsewhere:
  // the show follows no link out of its directory.
  void link_show_data() const {
    for (const char* name : {"korvadin.000", "korvadin.001", "korvadin.002"}) {
      std::string data = std::string(KORVADIN_DATA_DIR) + "/" + name;
      std::error_code error;
      std::filesystem::create_hard_link(data, file(name), error);
      if (error) std::filesystem::copy_file(data, file(name));
    }
  }

 private:
  std::string path_;
};

}  // namespace testing_support
