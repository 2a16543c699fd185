/*
 * Delivers output bytes to a file, a device or standard output and turns each failure into one
 * printable line. StreamedFile::Open picks the route, Append feeds it, and Finish settles the
 * outcome; an early failure is kept in the object, so the later steps skip their writing and
 * Finish reports it. WriteWholeFile runs those three in a row, while CheckWritable tries the same
 * target beforehand with a throwaway file. Paths put into messages pass through OneLine, which
 * leans on Utf8SequenceLength to decide which bytes may be shown as they are.
 */
#include "output/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// Messages are joined by appending: GCC 12 at -O2 takes the front insert of `"text" + std::string`
// for an overlapping copy and warns (-Wrestrict).
std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (const std::string_view part : parts) joined += part;
    return joined;
}

std::string Quoted(const std::string& path) { return Joined({"'", OneLine(path), "'"}); }

std::string Failure(const std::string& path, const std::string& reason) {
    return Joined({"cannot write ", Quoted(path), ": ", reason});
}

std::string SystemReason(int error) { return std::strerror(error); }

// Where a path really leads: an existing link is followed to its file, so that the file is
// replaced and the link kept. Empty with a reason for a link that leads nowhere.
std::string ResolvedTarget(const std::string& path, std::string& reason) {
    // symlink_status looks at the link itself. A missing or unreadable path is no link either and
    // goes back unchanged, so the caller's own calls find the reason.
    std::error_code error;
    const fs::file_status link = fs::symlink_status(path, error);
    if (link.type() != fs::file_type::symlink) return path;
    const fs::path target = fs::canonical(path, error);
    if (error) {
        reason = Joined({"it is a link to nothing (", OneLine(error.message()), ")"});
        // Callers take the empty string as failure, which works because they turn an empty path
        // away first.
        return "";
    }
    return target.string();
}

// A bare name such as "out.txt" has no parent and gives ".", while "/tmp/out.txt" gives "/tmp".
std::string FolderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// A temporary file beside `target`, named after it; -1 with errno set when the folder refuses.
int MakeTemporary(const std::string& target, std::string& temporaryPath) {
    constexpr std::size_t kNameKept = 200;  // leaves room for the prefix and suffix within NAME_MAX
    // The cut counts bytes: at most 200 kept, one for the dot and seven for ".XXXXXX" make 208,
    // under Linux's limit of 255.
    std::string base = fs::path(target).filename().string().substr(0, kNameKept);
    // The same folder means the same file system in the ordinary case, which rename needs: it
    // cannot move a file across file systems.
    temporaryPath = (fs::path(FolderOf(target)) / Joined({".", base, ".XXXXXX"})).string();
    // mkostemp writes the chosen letters over the X's, so it needs a writable, null-terminated
    // buffer, and the real name is read back from it.
    std::vector<char> name(temporaryPath.begin(), temporaryPath.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    temporaryPath = name.data();
    return fd;
}

// write may take only part of the bytes: if 4 of 10 go out, the loop goes on with the other 6. A
// call interrupted by a signal is repeated; after any other failure errno holds the reason for the
// caller.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = write(fd, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

// The mask can only be read by setting one, so the second call puts the old mask back at once.
mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The permissions the written file gets: an existing file's own, else what a new file gets.
mode_t ModeFor(const struct stat* existing) {
    // Keeps the permission bits, set-id and sticky bits included, and drops the file type that
    // st_mode also carries.
    if (existing != nullptr) return existing->st_mode & 07777;
    // With a umask of 022 this gives 0644. It has to be worked out here because mkostemp makes its
    // file 0600 whatever the target should have.
    return static_cast<mode_t>(0666) & ~CurrentUmask();
}

std::string StandardOutputFailure(int error) {
    return Joined({"cannot write standard output: ", error != 0 ? SystemReason(error) : std::string("write error")});
}

}  // namespace

std::string CheckWritable(const std::string& path) {
    if (path == kStandardOutput) return "";
    if (path.empty()) return "cannot write a file with an empty name";
    std::string reason;
    const std::string target = ResolvedTarget(path, reason);
    if (target.empty()) return Failure(path, reason);
    struct stat info {};
    if (stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return Failure(path, "it is a folder");
        // Renaming over a file asks for permission on the folder, not on the file, so the probe
        // below would not notice a read-only target.
        if (access(target.c_str(), W_OK) != 0) return Failure(path, SystemReason(errno));
        if (!S_ISREG(info.st_mode)) return "";  // written in place
    } else if (errno != ENOENT) {
        return Failure(path, SystemReason(errno));
    }
    std::string probe;
    const int fd = MakeTemporary(target, probe);
    if (fd < 0) return Failure(path, SystemReason(errno));
    close(fd);
    unlink(probe.c_str());
    return "";
}

std::string WriteWholeFile(const std::string& path, std::string_view bytes) {
    // No check is needed between the calls, since Append does nothing after a failed Open and
    // Finish returns the first failure.
    StreamedFile file;
    file.Open(path);
    file.Append(bytes);
    return file.Finish();
}

// After Finish both members are already reset, so this acts only on a file dropped midway.
StreamedFile::~StreamedFile() {
    if (fd_ >= 0) close(fd_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

void StreamedFile::Open(const std::string& path) {
    path_ = path;
    if (path == kStandardOutput) {
        kind_ = Kind::StandardOutput;
        return;
    }
    if (path.empty()) {
        problem_ = "cannot write a file with an empty name";
        return;
    }
    std::string reason;
    target_ = ResolvedTarget(path, reason);
    if (target_.empty()) {
        problem_ = Failure(path, reason);
        return;
    }
    struct stat info {};
    const bool exists = stat(target_.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        problem_ = Failure(path, "it is a folder");
        return;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or a pipe is written where it is; there is nothing to rename over it.
        kind_ = Kind::InPlace;
        // Without O_CREAT or O_TRUNC this opens only what is there. O_NOCTTY keeps a terminal from
        // becoming the process's controlling one.
        fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } else {
        kind_ = Kind::Temporary;
        mode_ = ModeFor(exists ? &info : nullptr);
        fd_ = MakeTemporary(target_, temporary_);
        // No file was made, so the name is dropped and no later unlink can try it.
        if (fd_ < 0) temporary_.clear();
    }
    if (fd_ < 0) error_ = errno;
}

void StreamedFile::Append(std::string_view bytes) {
    if (!problem_.empty() || error_ != 0 || finished_) return;
    if (kind_ == Kind::StandardOutput) {
        errno = 0;
        // A short write that leaves errno at 0 is stored as EIO, because an error_ of 0 means
        // success.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) error_ = errno != 0 ? errno : EIO;
        return;
    }
    if (!WriteAll(fd_, bytes)) error_ = errno;
}

std::string StreamedFile::Finish() {
    // The result is handed out once: a second call returns "" even if the first reported a
    // failure.
    if (finished_) return "";
    finished_ = true;
    if (!problem_.empty()) return problem_;
    if (kind_ == Kind::StandardOutput) {
        errno = 0;
        if (error_ == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) error_ = errno;
        return error_ == 0 && std::ferror(stdout) == 0 ? "" : StandardOutputFailure(error_);
    }
    // Permissions and data are settled before the rename, so the target's name never leads to a
    // file with the temporary 0600 or with unflushed bytes. Targets written in place skip this:
    // their permissions stay alone, and a pipe cannot be synced.
    if (error_ == 0 && kind_ == Kind::Temporary && (fchmod(fd_, mode_) != 0 || fsync(fd_) != 0)) error_ = errno;
    // The descriptor is closed even after an earlier error, but that first error is the one kept.
    if (fd_ >= 0 && close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    if (error_ == 0 && kind_ == Kind::Temporary && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
    }
    // Renamed into place, or of no use: either way no temporary file is left.
    if (error_ != 0 && !temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    return error_ == 0 ? "" : Failure(path_, SystemReason(error_));
}

std::string CloseStandardOutput() {
    errno = 0;
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    // Saved now because fclose may change errno. It stays 0 when only an old stream error is
    // found, and the message then says "write error".
    const int flushError = errno;
    if (std::fclose(stdout) != 0 && !failed) return StandardOutputFailure(errno);
    return failed ? StandardOutputFailure(flushError) : "";
}

bool SameOutputFile(const std::string& a, const std::string& b) {
    if (a == kStandardOutput || b == kStandardOutput) return a == b;
    std::error_code errorA, errorB;
    // Compares the files themselves, so two hard links to one file count as the same.
    if (fs::equivalent(a, b, errorA)) return true;
    // For files not yet made, the existing part of the path is resolved and the rest tidied as
    // text: in folder /w, "./a.txt" and "/w/a.txt" come out alike. A path that cannot be resolved
    // counts as different.
    const fs::path placeA = fs::weakly_canonical(fs::absolute(a, errorA), errorA);
    const fs::path placeB = fs::weakly_canonical(fs::absolute(b, errorB), errorB);
    return !errorA && !errorB && placeA == placeB;
}

namespace {

// C1 control characters (U+0080..U+009F) steer terminals as the C0 ones do.
bool IsC1Control(std::string_view sequence) {
    // No lower bound is needed, as the caller passes only well-formed sequences, whose second byte
    // is at least 0x80. U+0085 (c2 85) matches; U+00A0 (c2 a0) does not.
    return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xc2 &&
           static_cast<unsigned char>(sequence[1]) <= 0x9f;
}

void AppendByteEscape(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // Only the second byte's range depends on the lead. After e0 it starts at a0, since e0 a0 80
    // is U+0800, the first character that needs three bytes; after ed it stops at 9f, just before
    // the surrogates at U+D800.
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    // The size test comes first so that byte(1) is never read past the end of a cut-short text.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    }
    return length;
}

std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = Utf8SequenceLength(text.substr(i));
            if (length == 0 || IsC1Control(text.substr(i, length))) {
                // A byte that is no character (a binary file, a name in another encoding) or a
                // control character: shown by value, one byte at a time.
                const std::size_t shown = std::max<std::size_t>(length, 1);
                // A malformed start uses up one byte only and reading resumes at the next, so ff
                // 41 becomes \xffA and good text after a stray byte survives.
                for (std::size_t k = 0; k < shown; ++k) AppendByteEscape(out, static_cast<unsigned char>(text[i + k]));
                i += shown;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        ++i;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            AppendByteEscape(out, byte);
        } else {
            // A backslash passes unchanged, so a typed \n and an escaped newline look alike: the
            // result is for reading, not for turning back.
            out += c;
        }
    }
    return out;
}

// The closing newline is added outside OneLine, which would turn it into an escape.
void ReportLine(std::string_view message) { std::cerr << "quorvale: " << OneLine(message) << "\n" << std::flush; }

}  // namespace quorvale
