// What kelvaro-cli hands to the report program: the format of a file name,
// and the data, which must come back as they were sent; and what it makes
// of the program's documents, run with stand-ins for the program.
#include "kelvaro/report/report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaro::report {
namespace {

// The extension is what follows the last dot of the file name, in either case of letters. A dot in
// a folder's name does not count, so "dir.pdf/r" has no format, and neither has a path that ends
// in a slash.
TEST(ReportFormat, FollowsTheExtension) {
    const struct {
        const char *path;
        std::optional<TFormat> format;
    } cases[] = {
        {"r.pdf", TFormat::Pdf},     {"dir.x/r.SVG", TFormat::Svg}, {"a.b.png", TFormat::Png},
        {"r.txt", std::nullopt},     {"pdf", std::nullopt},         {"r.pdf/", std::nullopt},
        {"dir.pdf/r", std::nullopt}, {"r.", std::nullopt},          {"r.pdfx", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatOf(c.path), c.format) << c.path;
    }
}

TEST(ReportData, ComesBackAsSent) {
    TReport sent;
    // Tab and newline separate fields and lines in the encoded text, so they cannot survive inside
    // a value. This title and the laboratory's name below are the only values here that come back
    // changed.
    sent.title = "Pt100\tserial\n4711 \u00B0C";
    sent.program = "kelvaro-cli 1.0.0";
    sent.decimalSeparator = ',';
    // An empty value and an empty label must each keep their entry, or the count of three and the
    // pairing would be lost.
    sent.about = {{"Laboratory", "ACME\tLab"}, {"Customer", ""}, {"", "no label"}};
    sent.summary = {"R0 = 100,0123000", "A = 3,90980000000000e-03"};
    sent.notes = {"", "decision rule: simple acceptance (ILAC-G8)"};
    sent.verdict = {"tolerance class met (wire-wound): A"};
    sent.header = {"t / \u00B0C", "R / \u03A9"};
    // The empty last cell has to come back as a cell, not shorten its row to one.
    sent.rows = {{"-80", "68,3238"}, {"400", ""}};
    sent.lowest = -80.0;
    sent.highest = 400.0;
    // The second literal has more digits than a double holds. It is compared later with the stored
    // double, exactly, so the text must carry enough digits to restore each bit.
    sent.deviation = {{-80.0, 1e-300}, {400.0, -0.1234567890123456789}};
    // The smallest positive double checks that a value near underflow is neither refused nor
    // turned into 0. There is one uncertainty for each of the two curve points, as Decode demands.
    sent.deviationU = {0.012, std::numeric_limits<double>::denorm_min()};
    sent.pointDeviation = {{std::nextafter(0.0, 1.0), -3.5}};
    sent.pointU = {0.02};
    sent.residuals = {{-80.0, 1.5}, {400.0, -0.25}};
    sent.coverage = "k = 2";
    sent.bands = {{"AA", -50.0, 250.0, 0.1, 0.0017}};

    const std::optional<TReport> got = Decode(Encode(sent));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->title, "Pt100 serial 4711 \u00B0C"); // control characters become blanks
    EXPECT_EQ(got->program, sent.program);
    EXPECT_EQ(got->decimalSeparator, ',');
    // The sizes are asserted, not just expected, because the entries are indexed right after.
    ASSERT_EQ(got->about.size(), 3u);
    EXPECT_EQ(got->about[0].label, "Laboratory");
    EXPECT_EQ(got->about[0].value, "ACME Lab");
    EXPECT_EQ(got->about[1].value, "");
    EXPECT_EQ(got->about[2].label, "");
    EXPECT_EQ(got->about[2].value, "no label");
    EXPECT_EQ(got->summary, sent.summary);
    EXPECT_EQ(got->notes, sent.notes);
    EXPECT_EQ(got->verdict, sent.verdict);
    EXPECT_EQ(got->header, sent.header);
    EXPECT_EQ(got->rows, sent.rows);
    EXPECT_EQ(got->lowest, -80.0);
    EXPECT_EQ(got->highest, 400.0);
    ASSERT_EQ(got->deviation.size(), 2u);
    EXPECT_EQ(got->deviation[0].y, 1e-300);
    EXPECT_EQ(got->deviation[1].y, sent.deviation[1].y);
    ASSERT_EQ(got->pointDeviation.size(), 1u);
    EXPECT_EQ(got->pointDeviation[0].x, sent.pointDeviation[0].x);
    EXPECT_EQ(got->deviationU, sent.deviationU);
    EXPECT_EQ(got->pointU, sent.pointU);
    ASSERT_EQ(got->residuals.size(), 2u);
    EXPECT_EQ(got->residuals[0].x, -80.0);
    EXPECT_EQ(got->residuals[0].y, 1.5);
    EXPECT_EQ(got->residuals[1].x, 400.0);
    EXPECT_EQ(got->residuals[1].y, -0.25);
    EXPECT_EQ(got->coverage, "k = 2");
    ASSERT_EQ(got->bands.size(), 1u);
    EXPECT_EQ(got->bands[0].name, "AA");
    EXPECT_EQ(got->bands[0].b, 0.0017);
}

TEST(ReportData, MalformedIsRefused) {
    const std::string good = Encode(TReport{});
    // The base text must itself be accepted. Otherwise the refusals below would prove nothing
    // about the lines added to it.
    ASSERT_TRUE(Decode(good));
    // Apart from the first two, each text is the good one plus a flawed ending: a field missing or
    // too many, a number that is none, an unknown keyword, a last line cut short. The final two
    // have well-formed lines but wrong counts, such as two curve points with one uncertainty.
    for (const std::string &bad :
         {std::string(), std::string("kelvaro-report 2\n"), good + "range\t1\n",
          good + "curve\t1\tx\n", good + "residual\t1", good + "unknown\t1\n",
          good + "band\tA\t1\t2\t3\n", good + "separator\t,,\n", good + "about\tLab\n",
          good + "residual\t1\n", good + "point-u\tx\n",
          // An uncertainty for each value of its plot, or none.
          good + "curve\t1\t2\ncurve\t3\t4\ncurve-u\t0.1\n", good + "point-u\t0.1\n"}) {
        EXPECT_FALSE(Decode(bad)) << bad;
    }
}

// Page 1 keeps the given name. A later page puts its number before the last dot of the file name,
// so page 12 of "a.b.PNG" is "a.b-12.PNG"; without an extension the number goes at the end, and
// the dot in "dir.x" is passed over.
TEST(ReportPages, NamedAfterTheFirst) {
    const struct {
        const char *path;
        int page;
        const char *name;
    } cases[] = {
        {"r.svg", 1, "r.svg"},         {"r.svg", 2, "r-2.svg"},
        {"a.b.PNG", 12, "a.b-12.PNG"}, {"dir.x/r.png", 3, "dir.x/r-3.png"},
        {"dir.x/r", 2, "dir.x/r-2"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PageFileName(c.path, c.page), c.name) << c.path << ' ' << c.page;
    }
}

namespace fs = std::filesystem;

// A folder of its own for a test's files and its stand-in report program.
class ReportFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the six X's, so this must be a writable array, not a
        // pointer to a literal.
        char name[] = "/tmp/kelvaro-report-test.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A stand-in that reads its input and then runs the shell's script.
    std::string Program(const std::string &script) {
        const std::string path = (dir_ / "program").string();
        // The temporary stream closes at the end of the statement, so the script is complete
        // before it is run. Its cat takes in the whole report first, so the sender does not meet a
        // closed pipe. A second call replaces the script of the first.
        std::ofstream(path) << "#!/bin/sh\ncat >/dev/null\n" << script << '\n';
        // A file made by ofstream has no execute permission.
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string File(const std::string &name) const { return (dir_ / name).string(); }
    // A missing file reads as an empty string, the same as an empty file. Whether a file exists is
    // for Names() to tell.
    static std::string Read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir_)) {
            if (entry.path().filename() != "program") {
                names.push_back(entry.path().filename().string());
            }
        }
        // A directory is listed in no fixed order.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(ReportFiles, EachPageInAFileOfItsOwn) {
    // The output is the number of documents, then for each a line with its number and its length
    // in bytes, followed at once by that many bytes. The third has 5, "x", newline, "y", tab and
    // "z": inside a document these characters are content, not separators.
    const std::string program =
        Program(R"(printf 'documents\t3\ndocument\t1\t4\n<a/>document\t2\t0\ndocument\t3\t5\n)"
                R"(x\ny\tz')");
    // No value means success; otherwise the result is the message for the user.
    const std::optional<std::string> why = WriteReport(TReport{}, File("r.svg"), program);
    ASSERT_EQ(why, std::nullopt) << *why;
    EXPECT_EQ(Names(), (std::vector<std::string>{"r-2.svg", "r-3.svg", "r.svg"}));
    EXPECT_EQ(Read(File("r.svg")), "<a/>");
    EXPECT_EQ(Read(File("r-2.svg")), "");
    EXPECT_EQ(Read(File("r-3.svg")), "x\ny\tz");
    struct stat file {};
    ASSERT_EQ(stat(File("r.svg").c_str(), &file), 0);
    // The process's mask can be read only by setting another, so it is put back at once. With a
    // mask of 022 the file must have 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(file.st_mode & 0777, 0666 & ~mask); // not the temporary file's 0600
}

// A report that fails leaves the files of its names as they were, and no
// temporary file behind.
TEST_F(ReportFiles, FailureKeepsTheFilesThere) {
    // The first two cases send a failing exit status or a signal, which decides even where the
    // document is complete. The others end normally but break the frame: "new" has 3 bytes where 9
    // are announced, "newer" has 5 where 3 are, or a document or the whole frame is absent.
    const struct {
        const char *name;
        const char *script;
        const char *why;
    } cases[] = {
        {"fails", R"(printf 'documents\t1\ndocument\t1\t3\nnew'; exit 1)", "program failed"},
        {"killed", R"(printf 'documents\t1\ndocument\t1\t9\nnew'; kill -9 $$)", "program failed"},
        {"short", R"(printf 'documents\t1\ndocument\t1\t9\nnew')", "program wrote no report"},
        {"too long", R"(printf 'documents\t1\ndocument\t1\t3\nnewer')", "program wrote no report"},
        {"second missing", R"(printf 'documents\t2\ndocument\t1\t3\nnew')",
         "program wrote no report"},
        {"no frame", R"(printf '%%PDF-1.4')", "program wrote no report"},
        {"nothing", "", "program wrote no report"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written anew for each case, so damage done in one does not carry over to
        // the next.
        std::ofstream(File("r.svg")) << "old";
        std::ofstream(File("r-2.svg")) << "old 2";
        EXPECT_EQ(WriteReport(TReport{}, File("r.svg"), Program(c.script)),
                  File("r.svg") + ": no report written: the report " + c.why);
        EXPECT_EQ(Read(File("r.svg")), "old");
        EXPECT_EQ(Read(File("r-2.svg")), "old 2");
        // The exact list also shows a temporary file left in the folder.
        EXPECT_EQ(Names(), (std::vector<std::string>{"r-2.svg", "r.svg"}));
    }
}

} // namespace
} // namespace kelvaro::report
