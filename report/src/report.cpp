#include "kelvaro/report/report.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kelvaro::report {

namespace {

constexpr std::string_view kMagic = "kelvaro-report 1";

std::string Clean(std::string_view text) {
    std::string clean(text);
    for (char &c : clean) {
        const auto byte = static_cast<unsigned char>(c);
        c = byte < 0x20 || byte == 0x7f ? ' ' : c;
    }
    return clean;
}

class TWriter {
public:
    TWriter &Key(std::string_view key) {
        text_ += key;
        return *this;
    }
    TWriter &Text(std::string_view text) {
        text_ += '\t';
        text_ += Clean(text);
        return *this;
    }
    TWriter &Number(double value) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        text_ += '\t';
        text_.append(buffer, result.ptr);
        return *this;
    }
    void End() { text_ += '\n'; }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t begin = 0;
    while (true) {
        const std::size_t tab = line.find('\t', begin);
        fields.push_back(line.substr(begin, tab - begin));
        if (tab == std::string_view::npos) {
            return fields;
        }
        begin = tab + 1;
    }
}

bool ToNumber(std::string_view text, double &value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Reads the numbers of fields from the second on into values.
bool Numbers(const std::vector<std::string_view> &fields, std::initializer_list<double *> values) {
    if (fields.size() != values.size() + 1) {
        return false;
    }
    std::size_t i = 1;
    for (double *value : values) {
        if (!ToNumber(fields[i++], *value)) {
            return false;
        }
    }
    return true;
}

// Writes all of data to a socket; false when the peer is gone.
bool SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// The report program running: its standard input reads what is sent to
// `in`, its standard output writes to `out`.
struct TProgram {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
};

// Starts program; false, with errno set, when it could not be started.
bool Start(const std::string &program, std::string_view format, TProgram &running) {
    int input[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
        return false;
    }
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        const int error = errno;
        close(input[0]);
        close(input[1]);
        errno = error;
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::string name = "kelvaro-report";
    std::string formatArg(format);
    char *argv[] = {name.data(), formatArg.data(), nullptr};
    const int spawned =
        posix_spawn(&running.pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[1]);
    close(output[1]);
    if (spawned != 0) {
        close(input[0]);
        close(output[0]);
        errno = spawned;
        return false;
    }
    running.in = input[0];
    running.out = output[0];
    return true;
}

// Waits for a program to end; its exit status, or 128 + its signal.
int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return 1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file written under a temporary name beside its place, which takes its
// name only by Commit: until then any file of that name stays as it was,
// and a file not committed is removed.
class TTempFile {
public:
    explicit TTempFile(std::string target) : target_(std::move(target)) {}
    TTempFile(const TTempFile &) = delete;
    TTempFile &operator=(const TTempFile &) = delete;
    ~TTempFile() {
        if (fd_ >= 0) {
            close(fd_);
            unlink(temp_.c_str());
        }
    }

    // False, with errno set, when the file cannot be made.
    bool Open() {
        const std::filesystem::path target(target_);
        temp_ = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        fd_ = mkostemp(temp_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            return false;
        }
        // The permissions of any new file, not mkostemp's owner-only ones.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
        return true;
    }
    int Fd() const { return fd_; }
    // False, with errno set, when the file could not be written or named.
    bool Commit() {
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0 || rename(temp_.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            unlink(temp_.c_str());
            errno = error;
            return false;
        }
        return true;
    }

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
};

// Reads the report program's output: its lines, and bytes to copy on.
class TReader {
public:
    explicit TReader(int fd) : fd_(fd) {}

    // The next line, without its end; false at the end or for one too long.
    bool Line(std::string &line) {
        line.clear();
        while (line.size() < 64) {
            if (at_ == size_ && !Fill()) {
                return false;
            }
            const char c = buffer_[at_++];
            if (c == '\n') {
                return true;
            }
            line += c;
        }
        return false;
    }
    // Copies count bytes to fd. False at an early end, or, with errno set,
    // when fd could not be written.
    bool Copy(std::size_t count, int fd) {
        errno = 0;
        while (count > 0) {
            if (at_ == size_ && !Fill()) {
                return false;
            }
            const std::size_t n = std::min(count, size_ - at_);
            for (std::size_t done = 0; done < n;) {
                const ssize_t written = write(fd, buffer_ + at_ + done, n - done);
                if (written < 0 && errno != EINTR) {
                    return false;
                }
                done += written > 0 ? static_cast<std::size_t>(written) : 0;
            }
            at_ += n;
            count -= n;
        }
        return true;
    }
    bool AtEnd() { return at_ == size_ && !Fill(); }

private:
    bool Fill() {
        ssize_t got = 0;
        do {
            got = read(fd_, buffer_, sizeof buffer_);
        } while (got < 0 && errno == EINTR);
        at_ = 0;
        size_ = got > 0 ? static_cast<std::size_t>(got) : 0;
        return got > 0;
    }

    int fd_;
    char buffer_[65536];
    std::size_t at_ = 0;
    std::size_t size_ = 0;
};

// Reads a line "key\t<number>…" into values; false for any other.
bool Frame(const std::string &line, std::string_view key,
           std::initializer_list<std::size_t *> values) {
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() != values.size() + 1 || f[0] != key) {
        return false;
    }
    std::size_t i = 1;
    for (std::size_t *value : values) {
        const std::string_view text = f[i++];
        const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<TFormat> FormatOf(std::string_view path) noexcept {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string extension(path.substr(dot + 1));
    for (char &c : extension) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (const TFormat format : {TFormat::Pdf, TFormat::Svg, TFormat::Png}) {
        if (extension == FormatName(format)) {
            return format;
        }
    }
    return std::nullopt;
}

std::string_view FormatName(TFormat format) noexcept {
    switch (format) {
    case TFormat::Pdf:
        return "pdf";
    case TFormat::Svg:
        return "svg";
    case TFormat::Png:
        return "png";
    }
    return "";
}

std::string Encode(const TReport &report) {
    TWriter w;
    w.Key(kMagic).End();
    w.Key("title").Text(report.title).End();
    w.Key("program").Text(report.program).End();
    w.Key("separator").Text(std::string_view(&report.decimalSeparator, 1)).End();
    for (const TAboutField &field : report.about) {
        w.Key("about").Text(field.label).Text(field.value).End();
    }
    for (const std::string &line : report.summary) {
        w.Key("summary").Text(line).End();
    }
    for (const std::string &line : report.notes) {
        w.Key("note").Text(line).End();
    }
    for (const std::string &line : report.verdict) {
        w.Key("verdict").Text(line).End();
    }
    w.Key("header");
    for (const std::string &cell : report.header) {
        w.Text(cell);
    }
    w.End();
    for (const std::vector<std::string> &row : report.rows) {
        w.Key("row");
        for (const std::string &cell : row) {
            w.Text(cell);
        }
        w.End();
    }
    w.Key("range").Number(report.lowest).Number(report.highest).End();
    for (const TXY &p : report.deviation) {
        w.Key("curve").Number(p.x).Number(p.y).End();
    }
    for (const double u : report.deviationU) {
        w.Key("curve-u").Number(u).End();
    }
    for (const TXY &p : report.pointDeviation) {
        w.Key("point").Number(p.x).Number(p.y).End();
    }
    for (const double u : report.pointU) {
        w.Key("point-u").Number(u).End();
    }
    for (const TXY &p : report.residuals) {
        w.Key("residual").Number(p.x).Number(p.y).End();
    }
    w.Key("coverage").Text(report.coverage).End();
    for (const TBand &band : report.bands) {
        w.Key("band")
            .Text(band.name)
            .Number(band.lowest)
            .Number(band.highest)
            .Number(band.a)
            .Number(band.b)
            .End();
    }
    return w.Take();
}

std::optional<TReport> Decode(std::string_view data) {
    TReport report;
    bool first = true;
    while (!data.empty()) {
        const std::size_t end = data.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view line = data.substr(0, end);
        data.remove_prefix(end + 1);
        if (first) {
            if (line != kMagic) {
                return std::nullopt;
            }
            first = false;
            continue;
        }
        const std::vector<std::string_view> f = Fields(line);
        const std::string_view key = f[0];
        const auto text = [&] { return f.size() == 2 ? std::string(f[1]) : std::string(); };
        bool good = true;
        if (key == "title") {
            report.title = text();
        } else if (key == "program") {
            report.program = text();
        } else if (key == "separator") {
            good = f.size() == 2 && f[1].size() == 1;
            report.decimalSeparator = good ? f[1][0] : '.';
        } else if (key == "about") {
            good = f.size() == 3;
            report.about.push_back(good ? TAboutField{std::string(f[1]), std::string(f[2])}
                                        : TAboutField{});
        } else if (key == "summary") {
            report.summary.push_back(text());
        } else if (key == "note") {
            report.notes.push_back(text());
        } else if (key == "coverage") {
            report.coverage = text();
        } else if (key == "verdict") {
            report.verdict.push_back(text());
        } else if (key == "header" || key == "row") {
            std::vector<std::string> cells(f.begin() + 1, f.end());
            if (key == "header") {
                report.header = std::move(cells);
            } else {
                report.rows.push_back(std::move(cells));
            }
        } else if (key == "range") {
            good = Numbers(f, {&report.lowest, &report.highest});
        } else if (key == "curve" || key == "point") {
            TXY p{};
            good = Numbers(f, {&p.x, &p.y});
            (key == "curve" ? report.deviation : report.pointDeviation).push_back(p);
        } else if (key == "residual") {
            TXY p{};
            good = Numbers(f, {&p.x, &p.y});
            report.residuals.push_back(p);
        } else if (key == "curve-u" || key == "point-u") {
            double u = 0.0;
            good = Numbers(f, {&u});
            (key == "curve-u" ? report.deviationU : report.pointU).push_back(u);
        } else if (key == "band") {
            TBand band{};
            good = f.size() == 6;
            if (good) {
                band.name = std::string(f[1]);
                std::vector<std::string_view> rest(f.begin() + 1, f.end());
                good = Numbers(rest, {&band.lowest, &band.highest, &band.a, &band.b});
            }
            report.bands.push_back(band);
        } else {
            good = false;
        }
        if (!good) {
            return std::nullopt;
        }
    }
    // An uncertainty is given for every value of its plot or for none.
    const auto matches = [](const std::vector<double> &u, const std::vector<TXY> &values) {
        return u.empty() || u.size() == values.size();
    };
    if (first || !matches(report.deviationU, report.deviation) ||
        !matches(report.pointU, report.pointDeviation)) {
        return std::nullopt;
    }
    return report;
}

std::string ReportProgram() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return {};
    }
    const std::filesystem::path path(std::string(self, static_cast<std::size_t>(length)));
    return (path.parent_path() / KELVARO_REPORT_PROGRAM).lexically_normal().string();
}

namespace {

// Up to the first `most` bytes of a file; empty where it cannot be read.
std::string Head(const std::string &path, std::size_t most) {
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return bytes;
    }
    bytes.resize(most);
    std::size_t size = 0;
    while (size < most) {
        const ssize_t got = read(fd, bytes.data() + size, most - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    close(fd);
    bytes.resize(size);
    return bytes;
}

// The page number in a marker's text "<page> of <count>".
std::optional<int> PageOf(std::string_view text) {
    int page = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), page);
    const std::string_view rest(end, static_cast<std::size_t>(text.data() + text.size() - end));
    if (error != std::errc() || page < 1 || rest.substr(0, 4) != " of ") {
        return std::nullopt;
    }
    return page;
}

} // namespace

std::optional<int> ReportPageOf(const std::string &path, TFormat format) {
    if (format == TFormat::Svg) {
        // The page is named in the description near the top.
        const std::string head = Head(path, 8192);
        const std::size_t desc = head.find("<desc>");
        const std::size_t end = head.find("</desc>", desc);
        const std::size_t at = head.rfind(kPageMarker, end);
        if (desc == std::string::npos || end == std::string::npos || at == std::string::npos ||
            at < desc) {
            return std::nullopt;
        }
        const std::size_t from = at + kPageMarker.size();
        return PageOf(std::string_view(head).substr(from, end - from));
    }
    if (format != TFormat::Png) {
        return std::nullopt;
    }
    // The chunks before the image data: a tEXt chunk keyed kPageMarker.
    const std::string head = Head(path, 1 << 16);
    if (head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return std::nullopt;
    }
    for (std::size_t at = 8; at + 8 <= head.size();) {
        const auto byte = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(head[i]));
        };
        const std::uint32_t length =
            byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        const std::string_view type(head.data() + at + 4, 4);
        if (type == "IDAT" || length > head.size() || at + 12 + length > head.size()) {
            break;
        }
        const std::string_view data(head.data() + at + 8, length);
        const std::string key = std::string(kPageMarker.substr(0, kPageMarker.size() - 1));
        if (type == "tEXt" && data.size() > key.size() && data.substr(0, key.size()) == key &&
            data[key.size()] == '\0') {
            return PageOf(data.substr(key.size() + 1));
        }
        at += 12 + length;
    }
    return std::nullopt;
}

std::string PageFileName(std::string_view path, int page) {
    std::string name(path);
    if (page > 1) {
        const std::size_t dot = name.rfind('.');
        const std::size_t slash = name.rfind('/');
        const std::size_t at =
            dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name.size()
                                                                                    : dot;
        name.insert(at, "-" + std::to_string(page));
    }
    return name;
}

std::optional<std::string> WriteReport(const TReport &report, const std::string &path) {
    return WriteReport(report, path, ReportProgram());
}

std::optional<std::string> WriteReport(const TReport &report, const std::string &path,
                                       const std::string &program) {
    const std::string where = Clean(path) + ": ";
    const std::optional<TFormat> format = FormatOf(path);
    if (!format) {
        return where + "no report written: the name must end in .pdf, .svg or .png";
    }
    if (program.empty() || access(program.c_str(), X_OK) != 0) {
        return where + "no report written: the report program " + Clean(program) +
               " is not installed";
    }
    const auto cannotWrite = [&](int error) {
        return where + "cannot write the report: " + std::strerror(error);
    };
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return cannotWrite(EISDIR);
    }
    // A file the user may not write is not replaced, as no program of the
    // user's would write it; nor a later page of another report.
    const auto refusal = [&](const std::string &file, int page) -> std::optional<std::string> {
        const std::string name = Clean(file) + ": ";
        if (access(file.c_str(), F_OK) != 0) {
            return std::nullopt;
        }
        if (stat(file.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
            return name + "cannot write the report: " + std::strerror(EISDIR);
        }
        if (access(file.c_str(), W_OK) != 0) {
            return name + "no report written: the file is read-only";
        }
        const std::optional<int> own = ReportPageOf(file, *format);
        if (page == 1 && own && *own > 1) {
            return name + "no report written: the file is page " + std::to_string(*own) +
                   " of another report; choose another name";
        }
        if (page > 1 && own != page) {
            return name + "no report written: page " + std::to_string(page) +
                   " would replace a file that is not page " + std::to_string(page) +
                   " of a report " + Clean(path) + "; remove it or choose another name";
        }
        return std::nullopt;
    };
    if (const std::optional<std::string> refused = refusal(path, 1)) {
        return refused;
    }
    // The first file is made before the program starts: a folder that
    // cannot take it fails at once.
    std::vector<std::unique_ptr<TTempFile>> files;
    files.push_back(std::make_unique<TTempFile>(path));
    if (!files.back()->Open()) {
        return cannotWrite(errno);
    }
    TProgram running;
    if (!Start(program, FormatName(*format), running)) {
        return where + "no report written: cannot run " + Clean(program) + ": " +
               std::strerror(errno);
    }
    // The program reads all of its input before it writes.
    SendAll(running.in, Encode(report));
    close(running.in);

    TReader reader(running.out);
    std::string line;
    std::size_t count = 0;
    bool framed = reader.Line(line) && Frame(line, "documents", {&count}) && count >= 1 &&
                  count <= 1000000 && (count == 1 || *format != TFormat::Pdf);
    int writeError = 0;
    for (std::size_t i = 1; framed && i <= count; ++i) {
        std::size_t number = 0;
        std::size_t size = 0;
        framed = reader.Line(line) && Frame(line, "document", {&number, &size}) && number == i;
        if (framed && i > 1) {
            files.push_back(std::make_unique<TTempFile>(PageFileName(path, static_cast<int>(i))));
            if (!files.back()->Open()) {
                writeError = errno;
                break;
            }
        }
        if (framed && !reader.Copy(size, files.back()->Fd())) {
            writeError = errno;
            framed = false;
        }
    }
    framed = framed && writeError == 0 && reader.AtEnd();
    close(running.out); // a program still writing learns that nobody reads
    const int status = Wait(running.pid);
    if (writeError != 0) {
        return cannotWrite(writeError);
    }
    if (status != 0 || !framed) {
        return where + "no report written: the report program " +
               (status != 0 ? "failed" : "wrote no report");
    }
    for (std::size_t page = 2; page <= count; ++page) {
        const int number = static_cast<int>(page);
        if (std::optional<std::string> refused = refusal(PageFileName(path, number), number)) {
            return refused;
        }
    }
    for (const std::unique_ptr<TTempFile> &file : files) {
        if (!file->Commit()) {
            return cannotWrite(errno);
        }
    }
    // The later pages of an earlier, longer report of this name go: each
    // file that names itself that page, up to the first that does not.
    for (int page = static_cast<int>(count) + 1; *format != TFormat::Pdf; ++page) {
        const std::string stale = PageFileName(path, page);
        if (ReportPageOf(stale, *format) != page || unlink(stale.c_str()) != 0) {
            break;
        }
    }
    return std::nullopt;
}

} // namespace kelvaro::report
