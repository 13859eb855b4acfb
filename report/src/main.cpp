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

#include <cmath>
#include <cstdio>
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
        QPainter painter;
        if (!painter.begin(&pdf)) {
            return false;
        }
        Draw(report, date, painter, pdf.width() / kPageWidth);
        if (!painter.end()) {
            return false;
        }
        // Qt dates the document now; it gets the report's time instead, in
        // a text of the same length, so no offset in the file moves.
        QByteArray &bytes = out.buffer();
        const QByteArray key = "/CreationDate (D:";
        const qsizetype at = bytes.indexOf(key);
        const QByteArray stamp = time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
        if (at >= 0 && bytes.size() > at + key.size() + stamp.size() &&
            bytes.at(at + key.size() + stamp.size()) == 'Z') {
            bytes.replace(at + key.size(), stamp.size(), stamp);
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
