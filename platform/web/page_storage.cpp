#include "platform/web/page_storage.hpp"

#include <emscripten.h>

#include <cstdlib>

namespace quorvale {
namespace {

// A copy of the text in the heap (the caller frees it), or null.
// clang-format off
EM_JS(char*, quorvale_storage_read, (const char* key), {
    try {
        const text = window.localStorage.getItem(UTF8ToString(key));
        // An empty stored text still gets a heap copy, just its terminator, so ReadPageStorage
        // answers an empty string rather than nullopt.
        return text === null ? 0 : stringToNewUTF8(text);
    } catch (e) {
        return 0;
    }
});
// clang-format on

// clang-format off
EM_JS(int, quorvale_storage_write, (const char* key, const char* text), {
    try {
        // setItem throws when the quota is exceeded.
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

}  // namespace

std::optional<std::string> ReadPageStorage(const std::string& key) {
    char* text = quorvale_storage_read(key.c_str());
    if (!text) return std::nullopt;
    std::string copy(text);
    std::free(text);
    return copy;
}

std::string WritePageStorage(const std::string& key, const std::string& text) {
    return quorvale_storage_write(key.c_str(), text.c_str()) ? "" : "the page's storage refused the settings";
}

}  // namespace quorvale
