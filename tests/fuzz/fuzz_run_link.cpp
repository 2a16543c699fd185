// libFuzzer target for the link reader. Each input is read two ways: as a link's text, which must
// be refused with one short line or read as a run that writes back to the same run; and as the
// script of a run, put in a link and read back, whose events must come back (the script fuzzer's
// seeds are scripts, so they reach the packing through the link).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "share/run_link.hpp"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool SameRun(const quorvale::share::SharedRun& a, const quorvale::share::SharedRun& b) {
    return a.level.isMap == b.level.isMap && a.level.name == b.level.name && a.level.mapText == b.level.mapText &&
           a.frames == b.frames && a.endHash == b.endHash && a.checkpoints == b.checkpoints && a.script == b.script &&
           a.madeBy == b.madeBy;
}

void ReadAsLink(const std::string& text) {
    const quorvale::share::RunDecode decoded = quorvale::share::DecodeRun(text);
    if (!decoded.error.empty()) {
        Require(decoded.error.find('\n') == std::string::npos);
        Require(decoded.error.size() < 512);
        return;
    }
    const quorvale::share::RunDecode again = quorvale::share::DecodeRun(quorvale::share::EncodeRun(decoded.run));
    Require(again.error.empty() && SameRun(again.run, decoded.run) && again.events.size() == decoded.events.size());
}

void CarryAsScript(const std::string& script) {
    const quorvale::ScriptParse parsed = quorvale::ParseInputScriptBytes(script, "fuzz.txt");
    if (!parsed.error.empty()) return;
    quorvale::share::SharedRun run;
    // A built-in level's name has no dot; a map's file name may.
    const bool map = script.size() % 2 == 1;
    run.level = {map, map ? "fuzz.tmj" : "fuzz", map ? script : std::string()};
    run.frames = 1 + static_cast<int32_t>(script.size() % 1300);
    run.checkpoints.assign(quorvale::share::CheckpointCount(run.frames), quorvale::share::Fnv1a64(script));
    run.script = script;
    // Made by a version (format 2) or by none that is known (format 1), one run in two.
    if (script.size() % 3 != 0) run.madeBy = "1.0." + std::to_string(script.size() % 7);
    const quorvale::share::RunDecode decoded = quorvale::share::DecodeRun(quorvale::share::EncodeRun(run));
    Require(decoded.error.empty());
    // The events come back, but for pointer moves overtaken by another in the same frame.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < parsed.events.size(); ++i) {
        const quorvale::ScriptEvent& e = parsed.events[i];
        const bool overtaken = e.kind == quorvale::ScriptEvent::Kind::MouseMove && i + 1 < parsed.events.size() &&
                               parsed.events[i + 1].kind == e.kind && parsed.events[i + 1].frame == e.frame;
        if (overtaken) continue;
        Require(kept < decoded.events.size());
        const quorvale::ScriptEvent& d = decoded.events[kept++];
        Require(d.frame == e.frame && d.kind == e.kind && d.a == e.a && d.b == e.b);
    }
    Require(kept == decoded.events.size());
    Require(decoded.run.level.name == run.level.name && decoded.run.level.mapText == run.level.mapText &&
            decoded.run.frames == run.frames && decoded.run.checkpoints == run.checkpoints &&
            decoded.run.madeBy == run.madeBy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadAsLink(bytes);
    CarryAsScript(bytes);
    return 0;
}
