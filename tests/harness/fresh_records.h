#pragma once

#include <type_traits>

// The shell's module-level records (the settings, the dialogs' last answers,
// the start-up flag) back at their start-up values for one test. A fixture
// holds one FreshRecords of the records of the libraries its tests drive;
// each is value-initialised, as the program starts with it, when the fixture
// is made and again when it goes, so that no test sees what another left.
namespace testing_support {

template <auto&... Records>
class FreshRecords {
  public:
    FreshRecords() { reset(); }
    ~FreshRecords() { reset(); }
    FreshRecords(const FreshRecords&) = delete;
    FreshRecords& operator=(const FreshRecords&) = delete;

  private:
    static void reset() { ((Records = std::remove_reference_t<decltype(Records)>{}), ...); }
};

}  // namespace testing_support
