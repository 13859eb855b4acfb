// kelvaro-report: draws a calibration report for kelvaro-cli. Reads all of
// the report's data on standard input, then writes the documents, in the
// format its one argument names (pdf, svg or png), to standard output in
// the frames report.h describes: one PDF of all pages, or an SVG or PNG a
// page. It needs no display: it always draws on Qt's offscreen platform.
#include "kelvaro/report/report.h"
#include "render.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QHashFunctions>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTimeZone>
#include <QUuid>
#include <QtGlobal>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using kelvaro::report::kPageHeight;
using kelvaro::report::kPageWidth;
using kelvaro::report::TDocument;
using kelvaro::report::TFormat;
using kelvaro::report::TReport;

constexpr int kPdfResolution = 300;
constexpr int kPngDotsPerMetre = 5906; // 150 dpi: the PNG prints at A4
// Less zlib effort than Qt's default: a page of text and lines packs nearly as
// small, and a table of many pages is written several times as fast.
constexpr int kPngQuality = 80;

// Writes all of data to fd; false, with errno set, when that failed.
bool WriteAll(int fd, const char *data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A diagnostic in one write, so that it comes out whole beside kelvaro-cli's.
int Fail(const std::string &message) {
    const std::string line = "kelvaro-report: " + message + '\n';
    WriteAll(STDERR_FILENO, line.data(), line.size());
    return 1;
}

// The report's date: SOURCE_DATE_EPOCH when set, so that a report can be
// made again byte for byte, else now; in UTC, ISO 8601.
std::optional<QDateTime> ReportTime() {
    const QByteArray epoch = qgetenv("SOURCE_DATE_EPOCH");
    if (epoch.isEmpty()) {
        return QDateTime::currentDateTimeUtc();
    }
    bool ok = false;
    const qlonglong seconds = epoch.toLongLong(&ok);
    if (!ok || seconds < 0) {
        return std::nullopt;
    }
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

void Draw(const TDocument &document, int page, QPainter &painter, double scale) {
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    document.Draw(page, painter);
}

// The PDF's dates, which Qt takes from the clock and writes in local time
// ("D:20261214130000+01'00'"), become the report's time in UTC, written in
// as many characters so that no offset in the file moves.
void DatePdf(QByteArray &bytes, const QDateTime &time) {
    const QByteArray stamp = time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    for (const char *key : {"/CreationDate (D:", "/ModDate (D:"}) {
        const qsizetype at = bytes.indexOf(key);
        const qsizetype from = at + static_cast<qsizetype>(std::strlen(key));
        const qsizetype end = at < 0 ? -1 : bytes.indexOf(')', from);
        if (end < from + stamp.size()) {
            continue;
        }
        bytes.replace(from, stamp.size(), stamp);
        // The zone after the digits: "Z" stays, "+hh'mm'" or "-hh'mm'" becomes
        // "+00'00'", as long.
        const qsizetype zone = from + stamp.size();
        if (end - zone == 7 && (bytes.at(zone) == '+' || bytes.at(zone) == '-')) {
            bytes.replace(zone, 7, QByteArrayLiteral("+00'00'"));
        }
    }
}

// The PDF's metadata packet, dated by the report: left to itself, Qt dates
// it now and names the document by a random identifier, so one report would
// come out different at every run.
QByteArray XmpMetadata(const QString &title, const QString &creator, const QString &date,
                       const QUuid &id) {
    const QString packet =
        QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                       "<rdf:Description rdf:about=\"\" "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                       "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                       "xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">\n"
                       "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li>"
                       "</rdf:Alt></dc:title>\n"
                       "<xmp:CreatorTool>%2</xmp:CreatorTool>\n"
                       "<xmp:CreateDate>%3</xmp:CreateDate>\n"
                       "<xmp:ModifyDate>%3</xmp:ModifyDate>\n"
                       "<xmpMM:DocumentID>uuid:%4</xmpMM:DocumentID>\n"
                       "</rdf:Description>\n"
                       "</rdf:RDF>\n"
                       "</x:xmpmeta>\n"
                       "<?xpacket end=\"w\"?>")
            .arg(title.toHtmlEscaped(), creator.toHtmlEscaped(), date,
                 id.toString(QUuid::WithoutBraces));
    return packet.toUtf8();
}

// Hands the report's documents, each as soon as it is drawn, to put (its
// number from 1, how many there are, its bytes); false when a page could not
// be drawn or put failed.
bool WriteDocuments(TFormat format, const TReport &report, const QDateTime &time,
                    const std::function<bool(int, int, const QByteArray &)> &put) {
    const QString date = time.toUTC().toString(QStringLiteral("yyyy-MM-dd"));
    const QString title =
        QStringLiteral("Calibration report") +
        (report.title.empty() ? QString()
                              : QStringLiteral(": ") + QString::fromStdString(report.title));
    const TDocument document(report, date);
    const int pages = document.Pages();
    switch (format) {
    case TFormat::Pdf: {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&out);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(kPdfResolution);
        pdf.setTitle(title);
        pdf.setCreator(QString::fromStdString(report.program));
        const QString iso = time.toUTC().toString(Qt::ISODate);
        const QUuid id = QUuid::createUuidV5(QUuid(), (title + iso).toUtf8());
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        pdf.setDocumentId(id);
#endif
        pdf.setDocumentXmpMetadata(
            XmpMetadata(title, QString::fromStdString(report.program), iso, id));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            return false;
        }
        for (int page = 0; page < pages; ++page) {
            if (page > 0 && !pdf.newPage()) {
                return false;
            }
            Draw(document, page, painter, pdf.width() / kPageWidth);
        }
        if (!painter.end()) {
            return false;
        }
        DatePdf(out.buffer(), time);
        return put(1, 1, out.data());
    }
    case TFormat::Svg:
        for (int page = 0; page < pages; ++page) {
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            QSvgGenerator svg;
            svg.setOutputDevice(&out);
            svg.setSize(QSize(static_cast<int>(kPageWidth), static_cast<int>(kPageHeight)));
            svg.setViewBox(QRectF(0, 0, kPageWidth, kPageHeight));
            // An A4 page wide: 1000 units across 210 mm.
            svg.setResolution(static_cast<int>(std::lround(kPageWidth * 25.4 / 210.0)));
            svg.setTitle(title.toHtmlEscaped());
            svg.setDescription(
                (QString::fromStdString(report.program) + QStringLiteral(", ") +
                 QString::fromUtf8(kelvaro::report::kPageMarker.data(),
                                   static_cast<qsizetype>(kelvaro::report::kPageMarker.size())) +
                 QStringLiteral("%1 of %2").arg(page + 1).arg(pages))
                    .toHtmlEscaped());
            QPainter painter;
            if (!painter.begin(&svg)) {
                return false;
            }
            Draw(document, page, painter, 1.0);
            if (!painter.end() || !put(page + 1, pages, out.data())) {
                return false;
            }
        }
        return true;
    case TFormat::Png:
        for (int page = 0; page < pages; ++page) {
            QImage image(kelvaro::report::kPngWidth, kelvaro::report::kPngHeight,
                         QImage::Format_RGB32);
            image.setDotsPerMeterX(kPngDotsPerMetre);
            image.setDotsPerMeterY(kPngDotsPerMetre);
            image.fill(Qt::white);
            // The key without its blank, and "<page> of <count>".
            image.setText(
                QString::fromUtf8(kelvaro::report::kPageMarker.data(),
                                  static_cast<qsizetype>(kelvaro::report::kPageMarker.size() - 1)),
                QStringLiteral("%1 of %2").arg(page + 1).arg(pages));
            QPainter painter(&image);
            Draw(document, page, painter, image.width() / kPageWidth);
            painter.end();
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            if (!image.save(&out, "PNG", kPngQuality) || !put(page + 1, pages, out.data())) {
                return false;
            }
        }
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        return Fail("usage: kelvaro-report pdf|svg|png < data > documents");
    }
    const std::optional<TFormat> format = kelvaro::report::FormatOf(std::string(".") + argv[1]);
    if (!format) {
        return Fail("the format must be pdf, svg or png");
    }
    std::string data;
    for (char buffer[65536];;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Fail("cannot read the report's data: " + std::string(std::strerror(errno)));
        }
        if (got == 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(got));
    }
    const std::optional<TReport> report = kelvaro::report::Decode(data);
    if (!report) {
        return Fail("the report's data are malformed");
    }
    const std::optional<QDateTime> time = ReportTime();
    if (!time) {
        return Fail("SOURCE_DATE_EPOCH must be a number of seconds");
    }
    // Qt dates a PDF in local time, "Z" in UTC and "+hh'mm'" elsewhere: in
    // UTC, a report's bytes are the same in every time zone.
    setenv("TZ", "UTC", 1);
    tzset();
    // A reader that has gone is reported like any failed write.
    std::signal(SIGPIPE, SIG_IGN);
    // Drawing needs no screen; Qt's own choice of platform is not asked.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes on the session (no runtime folder, no theme) are no
    // concern of a report; its errors still show.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            Fail(text.toStdString());
        }
    });
    // The order of the fonts in a PDF follows a hash table's: with a fixed
    // seed one report's bytes come out the same at every run.
    QHashSeed::setDeterministicGlobalSeed();
    QApplication app(argc, argv);

    // Each document framed: "documents\t<count>" before the first, and
    // "document\t<number>\t<bytes>" before each.
    int writeError = 0;
    const auto put = [&](int number, int count, const QByteArray &bytes) {
        std::string frame;
        if (number == 1) {
            frame = "documents\t" + std::to_string(count) + '\n';
        }
        frame += "document\t" + std::to_string(number) + '\t' + std::to_string(bytes.size()) + '\n';
        if (!WriteAll(STDOUT_FILENO, frame.data(), frame.size()) ||
            !WriteAll(STDOUT_FILENO, bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
            writeError = errno;
            return false;
        }
        return true;
    };
    if (!WriteDocuments(*format, *report, *time, put)) {
        return Fail(writeError != 0
                        ? "cannot write the report: " + std::string(std::strerror(writeError))
                        : "cannot draw the report");
    }
    return 0;
}
