// libFuzzer target for the input-script reader: any bytes must give either events that obey the
// format's limits and write back to the same events, or one error line naming the file and line.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "script/input_script.hpp"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool SameEvents(const std::vector<quorvale::ScriptEvent>& a, const std::vector<quorvale::ScriptEvent>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].frame != b[i].frame || a[i].kind != b[i].kind || a[i].a != b[i].a || a[i].b != b[i].b) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quorvale::ScriptEvent;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const quorvale::ScriptParse parsed = quorvale::ParseInputScript(in, "fuzz.txt");
    if (!parsed.error.empty()) {
        Require(parsed.error.rfind("fuzz.txt:", 0) == 0);
        Require(parsed.error.find('\n') == std::string::npos);
        Require(parsed.error.size() < 512);
    }
    int32_t previous = 0;
    for (const ScriptEvent& e : parsed.events) {
        Require(e.frame >= previous);
        previous = e.frame;
    }
    std::ostringstream written;
    quorvale::WriteInputScript(written, parsed.events);
    std::istringstream back(written.str());
    const quorvale::ScriptParse reread = quorvale::ParseInputScript(back, "written.txt");
    Require(reread.error.empty());
    Require(SameEvents(reread.events, parsed.events));
    return 0;
}
