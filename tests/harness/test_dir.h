#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace harness {

// A fresh temporary directory for one test, holding its own copies of the
// built programs (tambrilo, pgp, pgp_double, harness_probe: whichever were
// built), so that a TAMBRILO.CFG beside the copy belongs to this test alone.
// Removed with everything in it when the object goes.
class TestDir {
  public:
    TestDir();
    ~TestDir();
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The copy of a built program (it may not exist if it was not built).
    std::filesystem::path program(std::string_view name) const { return path_ / name; }
    std::filesystem::path file(std::string_view name) const { return path_ / name; }

    void write(std::string_view name, std::string_view content) const;
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;

  private:
    std::filesystem::path path_;
};

}  // namespace harness
