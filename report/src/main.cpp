// kelvaro-report: draws a calibration report for kelvaro-cli. Reads the
// report's data on standard input and writes the document, in the format
// its one argument names (pdf, svg or png), to standard output. It needs no
// display: it always draws on Qt's offscreen platform.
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

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace {

using kelvaro::report::kPageHeight;
using kelvaro::report::kPageWidth;
using kelvaro::report::TFormat;
using kelvaro::report::TReport;

constexpr int kPdfResolution = 300;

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

void Draw(const TReport &report, const QString &date, QPainter &painter, double scale) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    kelvaro::report::Render(report, date, painter);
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

bool WriteDocument(TFormat format, const TReport &report, const QDateTime &time, QBuffer &out) {
    const QString date = time.toString(QStringLiteral("yyyy-MM-dd"));
    const QString title =
        QStringLiteral("Calibration report") +
        (report.title.empty() ? QString()
                              : QStringLiteral(": ") + QString::fromStdString(report.title));
    switch (format) {
    case TFormat::Pdf: {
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
        Draw(report, date, painter, pdf.width() / kPageWidth);
        if (!painter.end()) {
            return false;
        }
        // Qt dates the document now (Qt 6.8 its change too); it gets the
        // report's time instead, in a text of the same length, so no offset
        // in the file moves.
        QByteArray &bytes = out.buffer();
        const QByteArray stamp = time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
        for (const char *key : {"/CreationDate (D:", "/ModDate (D:"}) {
            const qsizetype at = bytes.indexOf(key);
            const qsizetype from = at + static_cast<qsizetype>(std::strlen(key));
            if (at >= 0 && bytes.size() > from + stamp.size() &&
                bytes.at(from + stamp.size()) == 'Z') {
                bytes.replace(from, stamp.size(), stamp);
            }
        }
        return true;
    }
    case TFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&out);
        svg.setSize(QSize(static_cast<int>(kPageWidth), static_cast<int>(kPageHeight)));
        svg.setViewBox(QRectF(0, 0, kPageWidth, kPageHeight));
        // An A4 page wide: 1000 units across 210 mm.
        svg.setResolution(static_cast<int>(std::lround(kPageWidth * 25.4 / 210.0)));
        svg.setTitle(title);
        svg.setDescription(QString::fromStdString(report.program));
        QPainter painter;
        if (!painter.begin(&svg)) {
            return false;
        }
        Draw(report, date, painter, 1.0);
        return painter.end();
    }
    case TFormat::Png: {
        QImage image(kelvaro::report::kPngWidth, kelvaro::report::kPngHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        Draw(report, date, painter, image.width() / kPageWidth);
        painter.end();
        return image.save(&out, "PNG");
    }
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    const auto fail = [](const char *message) {
        std::cerr << "kelvaro-report: " << message << '\n';
        return 1;
    };
    if (argc != 2) {
        return fail("usage: kelvaro-report pdf|svg|png < data > document");
    }
    const std::optional<TFormat> format = kelvaro::report::FormatOf(std::string(".") + argv[1]);
    if (!format) {
        return fail("the format must be pdf, svg or png");
    }
    const std::string data((std::istreambuf_iterator<char>(std::cin)),
                           std::istreambuf_iterator<char>());
    const std::optional<TReport> report = kelvaro::report::Decode(data);
    if (!report) {
        return fail("the report's data are malformed");
    }
    const std::optional<QDateTime> time = ReportTime();
    if (!time) {
        return fail("SOURCE_DATE_EPOCH must be a number of seconds");
    }
    // Drawing needs no screen; Qt's own choice of platform is not asked.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes on the session (no runtime folder, no theme) are no
    // concern of a report; its errors still show.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::cerr << "kelvaro-report: " << text.toStdString() << '\n';
        }
    });
    // The order of the fonts in a PDF follows a hash table's: with a fixed
    // seed one report's bytes come out the same at every run.
    QHashSeed::setDeterministicGlobalSeed();
    QApplication app(argc, argv);

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!WriteDocument(*format, *report, *time, out)) {
        return fail("cannot draw the report");
    }
    const QByteArray &bytes = out.data();
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
            static_cast<std::size_t>(bytes.size()) ||
        std::fflush(stdout) != 0) {
        return fail("cannot write the report");
    }
    return 0;
}
