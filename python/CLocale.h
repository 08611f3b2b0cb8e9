#pragma once
// The result files are written with the C library's formats in the "C"
// locale, whatever locale the Python process has chosen: the module's calls
// run with the "C" locale on their own thread, and give the thread's locale
// back when they return.
#include <clocale>
#include <locale.h>

struct CLocaleScope {
    locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    locale_t previous = c ? uselocale(c) : (locale_t)0;

    CLocaleScope() = default;
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;
    ~CLocaleScope()
    {
        if (!c)
            return;
        uselocale(previous);
        freelocale(c);
    }
};
