#include "kelvaro/report/report.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <spawn.h>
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

// Runs program with its standard input reading data and its standard
// output writing to out. Returns its exit status, or -1 with errno set when
// it could not be started.
int Run(const std::string &program, std::string_view format, std::string_view data, int out) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    std::string name = "kelvaro-report";
    std::string formatArg(format);
    char *argv[] = {name.data(), formatArg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if (spawned != 0) {
        close(sockets[0]);
        errno = spawned;
        return -1;
    }
    SendAll(sockets[0], data);
    close(sockets[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return 1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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

bool WriteReport(const TReport &report, const std::string &path, std::ostream &err) {
    const std::string where = "kelvaro-cli: " + Clean(path) + ": ";
    const std::optional<TFormat> format = FormatOf(path);
    if (!format) {
        err << where << "no report written: the name must end in .pdf, .svg or .png\n";
        return false;
    }
    const std::string program = ReportProgram();
    if (program.empty() || access(program.c_str(), X_OK) != 0) {
        err << where << "no report written: the report program " << Clean(program)
            << " is not installed\n";
        return false;
    }
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        err << where << "cannot write the report: " << std::strerror(errno) << '\n';
        return false;
    }
    struct stat file {};
    const bool regular = fstat(out, &file) == 0 && S_ISREG(file.st_mode);
    const int status = Run(program, FormatName(*format), Encode(report), out);
    const int startError = errno;
    const bool closed = close(out) == 0;
    if ((status != 0 || !closed) && regular) {
        unlink(path.c_str()); // no half-written report stays behind
    }
    if (status < 0) {
        err << where << "no report written: cannot run " << Clean(program) << ": "
            << std::strerror(startError) << '\n';
        return false;
    }
    if (status != 0 || !closed) {
        err << where << "no report written: the report program failed\n";
        return false;
    }
    return true;
}

} // namespace kelvaro::report
