/*
 * Finds the charts' library relative to the running program, loads it on request and calls one of
 * its entries through a function pointer. Both public functions go through the same lookup, which
 * fills the error when the library or the symbol is missing.
 */
#include "tools/plot/PlotLibrary.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

// lib/tissue/tissue-plot.so beside the folder of this program.
static std::string plotLibraryPath()
{
    char exe[PATH_MAX];
    // readlink adds no terminating NUL, so the string is built from the returned length. On
    // failure the path stays empty and the folder falls back to ".".
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string here = n > 0 ? std::string(exe, (size_t)n) : std::string();
    size_t slash = here.find_last_of('/');
    std::string bin = slash == std::string::npos ? "." : here.substr(0, slash);
    return bin + "/../lib/tissue/tissue-plot.so";
}

// The entry `symbol` of the library; null with `error` when it cannot be had.
static void* findEntry(const char* symbol, std::string& error)
{
    std::string library = plotLibraryPath();
    // RTLD_NOW resolves the undefined functions here, so a missing one becomes an error message
    // instead of ending the process while drawing.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Read once and kept, because dlerror clears its message when called.
        const char* reason = dlerror();
        error = "cannot load the charts' library (it needs Qt's GUI libraries): " +
                std::string(reason ? reason : library);
        return nullptr;
    }
    void* entry = dlsym(handle, symbol);
    if (!entry)
        error = "the charts' library '" + library + "' has no " + symbol;
    return entry;
}

bool plotProfileFile(const std::string& path, long block, const std::string& png, std::string& error)
{
    // The cast is unchecked, so the pointer type has to match the entry's definition.
    auto draw = reinterpret_cast<PlotProfileFile>(findEntry(plotProfileFileSymbol, error));
    return draw && draw(path.c_str(), block, png.c_str(), &error);
}

bool plotChart(const std::string& kind, const std::string& path, long block, const std::string& style,
               const std::string& png, std::string& error)
{
    auto draw = reinterpret_cast<PlotChart>(findEntry(plotChartSymbol, error));
    return draw && draw(kind.c_str(), path.c_str(), block, style.c_str(), png.c_str(), &error);
}
