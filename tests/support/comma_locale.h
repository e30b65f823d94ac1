#pragma once
// A process-wide decimal-comma locale for the length of a test, to show that a number text does
// not follow the locale.
//
//   test::CommaLocale comma;
//   if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale installed";

#include <clocale>
#include <locale>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace qm::test {

class CommaLocale {
  public:
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name)) {
                previous_ = std::locale::global(std::locale(name));
                active_ = true;
                return;
            }
        }
    }
    ~CommaLocale() {
        if (!active_) return;
        std::locale::global(previous_);
        std::setlocale(LC_ALL, "C");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return active_; }

  private:
#if defined(__SANITIZE_ADDRESS__)
    // glibc keeps a composed locale name for the life of the process once LC_ALL changes.
    __lsan::ScopedDisabler keptByTheCLibrary_;
#endif
    std::locale previous_;
    bool active_ = false;
};

}  // namespace qm::test
