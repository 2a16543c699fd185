// The page's saves are downloads: the bytes become a Blob that a link of the file's name hands to
// the browser, which puts it where its downloads go.
#include <emscripten/emscripten.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/user_file.hpp"

namespace quorvale {
namespace {

// clang-format off
EM_JS(int, OfferDownload, (const char* name, const unsigned char* bytes, int length), {
    try {
        const blob = new Blob([HEAPU8.slice(bytes, bytes + length)], { type: 'application/octet-stream' });
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = UTF8ToString(name);
        link.style.display = 'none';
        document.body.appendChild(link);
        link.click();
        link.remove();
        // The browser has taken the bytes once the click's download starts; a minute is ample.
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// The names of this page's downloads so far. The browser keeps them in one folder and renames a
// second download of a name, which would cut a saved map off from its tile sets and pictures (the
// map names them as they were offered): a name downloaded before counts as taken.
std::set<std::string>& Downloaded() {
    static std::set<std::string> names;
    return names;
}

std::string DownloadName(const std::string& name) { return std::filesystem::path(name).filename().string(); }

}  // namespace

bool PlayerFileExists(const std::string& name) { return Downloaded().contains(DownloadName(name)); }

bool PlayerFileHolds(const std::string& /*name*/, std::string_view /*bytes*/) { return false; }

// A download is named by the file's last part: the browser puts downloads in one folder (and
// would turn a path's slashes into other characters), and a map dropped back on the page finds
// its tile sets and pictures by those names.
std::string SaveForPlayer(const std::string& name, std::string_view bytes) {
    const std::string file = DownloadName(name);
    if (OfferDownload(
            file.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) == 0) {
        return "the browser refused the download of " + file;
    }
    Downloaded().insert(file);
    return "";
}

}  // namespace quorvale
