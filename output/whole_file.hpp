// Output files written whole or not at all.
//
// The bytes go to a temporary file in the target's folder, which is flushed to the disk and closed
// with every error checked, and only then renamed over the target: an existing file keeps its old
// bytes unless the whole new content takes its place, and a failed write leaves nothing behind.
// Devices and pipes (/dev/null, a FIFO) cannot be replaced and are written in place, each write
// and the close checked. "-" is standard output: a checked write and flush. A pipe whose reader
// has gone fails with EPIPE like any other write (the program ignores SIGPIPE, app/main.cpp).
//
// Every answer is "" or one line that names the file and the reason, ready for the user.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvale {

// The name that stands for standard output.
inline constexpr std::string_view kStandardOutput = "-";

// Checks, before any work is done, that `path` can take a whole file: its folder exists and takes
// new files, it is not a folder, an existing file may be written. Nothing is created or changed
// (a probe file beside the target is made and removed at once).
std::string CheckWritable(const std::string& path);

// Writes `bytes` to `path` whole or not at all ("-": standard output).
std::string WriteWholeFile(const std::string& path, std::string_view bytes);

// A file written whole or not at all as WriteWholeFile writes it, but in pieces as they come, so
// that a long output is never held in memory: the pieces go into the temporary file (a device or
// a pipe: in place; "-": standard output, where they show as they come) and Finish puts it in
// place. Dropped unfinished, the temporary file is removed and the target keeps its bytes.
class StreamedFile {
public:
    StreamedFile() = default;
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;
    ~StreamedFile();

    // Starts the file; what goes wrong is kept for Finish, and nothing more is written.
    void Open(const std::string& path);
    void Append(std::string_view bytes);
    // Flushes it to the disk and renames it over the target: "" or the first failure's one line.
    std::string Finish();

private:
    enum class Kind { Temporary, InPlace, StandardOutput };
    Kind kind_ = Kind::Temporary;
    std::string path_, target_, temporary_;
    int fd_ = -1;
    unsigned mode_ = 0;    // the permissions the finished file gets
    int error_ = 0;        // the errno of the first failed call
    std::string problem_;  // a failure found before any writing, in its own words
    bool finished_ = false;
};

// Flushes and closes standard output at the end of the process: a write that failed only there (a
// full disk, a closed pipe) is reported like any other.
std::string CloseStandardOutput();

// True when the two paths name one file: the same existing file (links followed), or the same
// place for a file yet to be made. "-" is the same as "-" only.
bool SameOutputFile(const std::string& a, const std::string& b);

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 where it starts with
// none (an overlong form, a surrogate, a code point past U+10FFFF, a stray or cut-short byte).
std::size_t Utf8SequenceLength(std::string_view text);

// `text` on one line and safe for a terminal: newlines, tabs and other control characters (C1 ones
// included) are shown as escapes (\n, \t, \xNN), and so is every byte that is not part of a
// well-formed UTF-8 character, so that a path, a file's bytes or a driver's message can neither
// break a message into several lines nor send the terminal raw bytes. UTF-8 text stays as it is.
std::string OneLine(std::string_view text);

// Says `message` on standard error as one of the program's lines: "quorvale: " and the message
// through OneLine. Every message of the native program goes through here.
void ReportLine(std::string_view message);

}  // namespace quorvale
