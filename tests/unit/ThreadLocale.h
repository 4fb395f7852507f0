#pragma once

#include <clocale>
#include <locale.h>

namespace glance::test {

// Puts the calling thread in the named locale for the object's lifetime (the 8-bit character set that
// the platform's text conversion uses follows it); Available() is false when the locale is not
// installed, and then nothing changes.
class TThreadLocale {
public:
    explicit TThreadLocale(const char* name) : FLocale(::newlocale(LC_ALL_MASK, name, nullptr)) {
        if (FLocale != nullptr)
            FPrevious = ::uselocale(FLocale);
    }
    ~TThreadLocale() {
        if (FLocale != nullptr) {
            ::uselocale(FPrevious);
            ::freelocale(FLocale);
        }
    }
    TThreadLocale(const TThreadLocale&) = delete;
    TThreadLocale& operator=(const TThreadLocale&) = delete;

    bool Available() const { return FLocale != nullptr; }

private:
    locale_t FLocale;
    locale_t FPrevious = nullptr;
};

} // namespace glance::test
