#include "render.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace kelvaro::report {

namespace {

constexpr double kMargin = 60.0;

const QString kSans = QStringLiteral("DejaVu Sans");
const QString kMono = QStringLiteral("DejaVu Sans Mono");

QFont Font(const QString &family, double pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setBold(bold);
    // No ligatures: "fit" stays three letters for search and copy.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QString Text(const std::string &text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A font of at most `pixels` in which each of the texts fits width.
QFont Fitting(const QString &family, double pixels, const QStringList &texts, double width,
              bool bold = false) {
    QFont font = Font(family, pixels, bold);
    while (font.pixelSize() > 6) {
        const QFontMetricsF metrics(font);
        const bool fits = std::all_of(texts.begin(), texts.end(), [&](const QString &text) {
            return metrics.horizontalAdvance(text) <= width;
        });
        if (fits) {
            break;
        }
        font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

// Tolerance of a band at t, °C.
double Tolerance(const TBand &band, double t) {
    return band.a + band.b * std::abs(t);
}

// The limits of a class: the best class green, the widest red.
QColor BandColor(std::size_t index) {
    static const QColor colors[] = {QColor(0x1b, 0x9e, 0x77), QColor(0x29, 0x80, 0xb9),
                                    QColor(0xe6, 0x8a, 0x00), QColor(0xc0, 0x39, 0x2b)};
    return colors[std::min<std::size_t>(index, 3)];
}

void StyleAxis(QAbstractAxis &axis, const QString &title) {
    axis.setTitleText(title);
    axis.setTitleFont(Font(kSans, 15));
    axis.setLabelsFont(Font(kSans, 13));
    axis.setGridLineColor(QColor(0xdd, 0xdd, 0xdd));
}

// A range from lo to hi or a little wider, in at most `ticks` steps of 1, 2,
// 2.5 or 5 times a power of ten, each labelled with the digits it needs.
void SetNiceRange(QValueAxis &axis, double lo, double hi, int ticks) {
    if (!(hi - lo > 1e-9 * std::max(1.0, std::abs(lo)))) { // one value: a range around it
        const double pad = std::max(1.0, std::abs(lo) * 0.05);
        lo -= pad;
        hi += pad;
    }
    const double raw = (hi - lo) / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10.0 * power;
    for (const double m : {1.0, 2.0, 2.5, 5.0}) {
        if (m * power >= raw * (1 - 1e-9)) {
            step = m * power;
            break;
        }
    }
    const double first = std::floor(lo / step + 1e-9) * step;
    const double last = std::ceil(hi / step - 1e-9) * step;
    axis.setRange(first, last);
    axis.setTickCount(static_cast<int>(std::lround((last - first) / step)) + 1);
    int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    const double scaled = step * std::pow(10.0, decimals);
    if (std::abs(scaled - std::round(scaled)) > 1e-6) {
        ++decimals; // 0.25, 2.5
    }
    axis.setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
}

QChart *NewChart(const QString &title, const QLocale &locale) {
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(Font(kSans, 17, true));
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundPen(QPen(QColor(0xbb, 0xbb, 0xbb), 1));
    chart->setMargins(QMargins(8, 8, 12, 8));
    chart->setLocalizeNumbers(true);
    chart->setLocale(locale);
    chart->legend()->setFont(Font(kSans, 13));
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

// Draws a chart into target.
void DrawChart(QChart *chart, const QRectF &target, QPainter &painter) {
    QGraphicsScene scene;
    scene.addItem(chart); // the scene owns it
    chart->setGeometry(QRectF(QPointF(0, 0), target.size()));
    chart->layout()->activate();
    QCoreApplication::processEvents();
    scene.render(&painter, target, QRectF(QPointF(0, 0), target.size()));
}

QChart *DeviationChart(const TReport &report, const QLocale &locale) {
    QChart *chart = NewChart(QStringLiteral("Deviation from IEC 60751 (same R\u2080)"), locale);
    auto *x = new QValueAxis;
    auto *y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    double largest = 0.0;
    for (const TXY &p : report.deviation) {
        largest = std::max(largest, std::abs(p.y));
    }
    for (const TXY &p : report.pointDeviation) {
        largest = std::max(largest, std::abs(p.y));
    }
    // The scale shows the class the curve meets (the best whose range holds
    // the plotted one and whose limits hold the curve), or else the best
    // that holds the curve over a part of the range, so that both the
    // deviation and the class's limits can be read.
    double shown = largest;
    for (const bool whole : {true, false}) {
        const auto held =
            std::find_if(report.bands.begin(), report.bands.end(), [&](const TBand &band) {
                const double lo = std::max(band.lowest, report.lowest);
                const double hi = std::min(band.highest, report.highest);
                const bool covers = band.lowest <= report.lowest && band.highest >= report.highest;
                return lo <= hi && (covers || !whole) &&
                       std::all_of(
                           report.deviation.begin(), report.deviation.end(), [&](const TXY &p) {
                               return p.x < lo || p.x > hi || std::abs(p.y) <= Tolerance(band, p.x);
                           });
            });
        if (held != report.bands.end()) {
            const double lo = std::max(held->lowest, report.lowest);
            const double hi = std::min(held->highest, report.highest);
            shown = std::max({shown, Tolerance(*held, lo), Tolerance(*held, hi)});
            break;
        }
    }
    shown = shown > 0.0 ? shown * 1.15 : 0.1;

    StyleAxis(*x, QStringLiteral("t / \u00B0C"));
    StyleAxis(*y, QStringLiteral("\u0394t / \u00B0C"));
    // A little room at the ends, so that no point's marker is cut in half.
    const double margin = (report.highest - report.lowest) * 0.02;
    SetNiceRange(*x, report.lowest - margin, report.highest + margin, 10);
    SetNiceRange(*y, -shown, shown, 9);
    const double top = y->max();

    for (std::size_t i = 0; i < report.bands.size(); ++i) {
        const TBand &band = report.bands[i];
        // Within the class's range and, cut where its limits leave the plot
        // (not every format clips), within the scale.
        const double reach = band.b > 0.0 ? (top - band.a) / band.b : report.highest;
        const double lo = std::max({band.lowest, report.lowest, -reach});
        const double hi = std::min({band.highest, report.highest, reach});
        if (lo > hi || band.a > top) {
            continue;
        }
        // Straight between the ends, with a corner at 0 °C: the limits as
        // two lines, one entry in the legend.
        std::vector<double> ts = {lo, hi};
        if (lo < 0.0 && hi > 0.0) {
            ts.insert(ts.begin() + 1, 0.0);
        }
        const QPen pen(BandColor(i), 1.8, i == 0 ? Qt::SolidLine : Qt::DashLine);
        for (const double sign : {1.0, -1.0}) {
            auto *limit = new QLineSeries;
            for (const double t : ts) {
                limit->append(t, sign * Tolerance(band, t));
            }
            limit->setName(QStringLiteral("class %1").arg(Text(band.name)));
            limit->setPen(pen);
            chart->addSeries(limit);
            limit->attachAxis(x);
            limit->attachAxis(y);
            if (sign < 0.0) {
                chart->legend()->markers(limit).front()->setVisible(false);
            }
        }
    }

    auto *curve = new QLineSeries;
    curve->setName(QStringLiteral("fitted curve"));
    for (const TXY &p : report.deviation) {
        curve->append(p.x, p.y);
    }
    curve->setPen(QPen(QColor(0x1f, 0x3a, 0x93), 2.5));
    chart->addSeries(curve);
    curve->attachAxis(x);
    curve->attachAxis(y);
    if (report.pointDeviation.empty()) {
        curve->setName(QStringLiteral("curve"));
    } else {
        auto *points = new QScatterSeries;
        points->setName(QStringLiteral("points"));
        points->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        points->setMarkerSize(9);
        points->setColor(QColor(0xc0, 0x10, 0x20));
        points->setBorderColor(Qt::white);
        for (const TXY &p : report.pointDeviation) {
            points->append(p.x, p.y);
        }
        chart->addSeries(points);
        points->attachAxis(x);
        points->attachAxis(y);
    }

    return chart;
}

QChart *ResidualChart(const TReport &report, const QLocale &locale) {
    QChart *chart = NewChart(QStringLiteral("Residuals of the fit"), locale);
    auto *set = new QBarSet(QStringLiteral("residual"));
    set->setColor(QColor(0x1f, 0x3a, 0x93));
    set->setBorderColor(QColor(0x1f, 0x3a, 0x93));
    QStringList categories;
    double largest = 0.0;
    for (std::size_t i = 0; i < report.residuals.size(); ++i) {
        *set << report.residuals[i].y;
        categories << QString::number(i + 1);
        largest = std::max(largest, std::abs(report.residuals[i].y));
    }
    auto *bars = new QBarSeries;
    bars->append(set);
    bars->setBarWidth(0.5);
    chart->addSeries(bars);
    auto *x = new QBarCategoryAxis;
    x->append(categories);
    auto *y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
    const double shown = largest > 0.0 ? largest * 1.15 : 1.0;
    StyleAxis(*x, QStringLiteral("point (row of the table)"));
    StyleAxis(*y, QStringLiteral("\u0394T / mK"));
    SetNiceRange(*y, -shown, shown, 4); // labels further apart than their height
    x->setGridLineVisible(false);
    chart->legend()->setVisible(false);
    return chart;
}

// Draws lines of text from top; returns the bottom.
double DrawLines(QPainter &painter, const QStringList &lines, const QFont &font, double left,
                 double top) {
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double step = metrics.lineSpacing();
    for (const QString &line : lines) {
        painter.drawText(QPointF(left, top + metrics.ascent()), line);
        top += step;
    }
    return top;
}

// The table of points in as many side-by-side blocks as it needs, each row
// numbered; rows that do not fit are counted at the end.
void DrawTable(QPainter &painter, const TReport &report, const QRectF &area) {
    QStringList header = {QStringLiteral("No.")};
    for (const std::string &cell : report.header) {
        header << Text(cell);
    }
    std::vector<QStringList> rows;
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        QStringList row = {QString::number(i + 1)};
        for (const std::string &cell : report.rows[i]) {
            row << Text(cell);
        }
        rows.push_back(row);
    }
    const double gap = 30.0;
    for (const double pixels : {14.0, 13.0, 12.0, 11.0, 10.0, 9.0}) {
        const QFont font = Font(kSans, pixels);
        const QFont bold = Font(kSans, pixels, true);
        const QFontMetricsF metrics(font);
        const QFontMetricsF boldMetrics(bold);
        std::vector<double> widths(header.size(), 0.0);
        for (qsizetype c = 0; c < header.size(); ++c) {
            widths[c] = boldMetrics.horizontalAdvance(header[c]);
        }
        for (const QStringList &row : rows) {
            for (qsizetype c = 0; c < row.size() && c < header.size(); ++c) {
                widths[c] = std::max(widths[c], metrics.horizontalAdvance(row[c]));
            }
        }
        const double cellGap = pixels * 1.4;
        double blockWidth = 0.0;
        for (const double w : widths) {
            blockWidth += w + cellGap;
        }
        const int blocks = std::max(1, static_cast<int>((area.width() + gap) / (blockWidth + gap)));
        const double rowHeight = metrics.lineSpacing() * 1.15;
        const int perBlock = std::max(1, static_cast<int>(area.height() / rowHeight) - 1);
        const bool last = pixels == 9.0;
        const std::size_t room =
            static_cast<std::size_t>(blocks) * static_cast<std::size_t>(perBlock);
        if (rows.size() > room && !last) {
            continue;
        }
        std::size_t shown = std::min(rows.size(), room);
        if (shown < rows.size()) {
            --shown; // the last line says how many more there are
        }
        for (std::size_t i = 0; i < shown + (shown < rows.size() ? 1 : 0); ++i) {
            const int block = static_cast<int>(i / static_cast<std::size_t>(perBlock));
            const double left = area.left() + block * (blockWidth + gap);
            const double top = area.top() + rowHeight * static_cast<double>(i % perBlock + 1);
            if (i % perBlock == 0) {
                painter.setFont(bold);
                double x = left;
                for (qsizetype c = 0; c < header.size(); ++c) {
                    painter.drawText(QRectF(x, area.top(), widths[c], rowHeight),
                                     Qt::AlignRight | Qt::AlignVCenter, header[c]);
                    x += widths[c] + cellGap;
                }
                painter.setPen(QPen(QColor(0x88, 0x88, 0x88), 0.8));
                painter.drawLine(QPointF(left, area.top() + rowHeight),
                                 QPointF(left + blockWidth - cellGap, area.top() + rowHeight));
                painter.setPen(Qt::black);
            }
            painter.setFont(font);
            if (i == shown) {
                painter.drawText(
                    QPointF(left, top + metrics.ascent()),
                    QStringLiteral("\u2026 and %1 more points").arg(rows.size() - shown));
                break;
            }
            double x = left;
            for (qsizetype c = 0; c < header.size() && c < rows[i].size(); ++c) {
                painter.drawText(QRectF(x, top, widths[c], rowHeight),
                                 Qt::AlignRight | Qt::AlignVCenter, rows[i][c]);
                x += widths[c] + cellGap;
            }
        }
        return;
    }
}

} // namespace

void Render(const TReport &report, const QString &date, QPainter &painter) {
    // The axes' numbers with the texts' decimal separator, and no grouping.
    QLocale locale(report.decimalSeparator == ',' ? QLocale::German : QLocale::English);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const double width = kPageWidth - 2 * kMargin;
    painter.fillRect(QRectF(0, 0, kPageWidth, kPageHeight), Qt::white);
    painter.setPen(Qt::black);

    // The heading: the sensor's name, what this is, when and by what.
    double top = kMargin - 10;
    const QString name = report.title.empty() ? QStringLiteral("Platinum resistance thermometer")
                                              : Text(report.title);
    top = DrawLines(painter, {name}, Fitting(kSans, 28, {name}, width, true), kMargin, top);
    painter.setPen(QColor(0x55, 0x55, 0x55));
    const QString subtitle =
        QStringLiteral("Calibration report (IEC 60751)   \u00B7   %1   \u00B7   %2")
            .arg(date, Text(report.program));
    top = DrawLines(painter, {subtitle}, Font(kSans, 14), kMargin, top + 2);
    painter.setPen(QPen(QColor(0x1f, 0x3a, 0x93), 2));
    painter.drawLine(QPointF(kMargin, top + 8), QPointF(kPageWidth - kMargin, top + 8));
    painter.setPen(Qt::black);
    top += 22;

    // The result as the text output gives it.
    QStringList summary;
    for (const std::string &line : report.summary) {
        summary << Text(line);
    }
    QStringList verdict;
    for (const std::string &line : report.verdict) {
        verdict << Text(line);
    }
    QStringList all = summary + verdict;
    const QFont mono = Fitting(kMono, 15, all, width);
    top = DrawLines(painter, summary, mono, kMargin, top);
    top += 8;
    if (!verdict.isEmpty()) {
        top = DrawLines(painter, verdict.mid(0, verdict.size() - 1), mono, kMargin, top);
        QFont strong = mono;
        strong.setBold(true);
        top = DrawLines(painter, {verdict.back()}, strong, kMargin, top);
    }
    top += 16;

    const bool points = !report.residuals.empty();
    const double bottom = kPageHeight - kMargin;
    const double deviationHeight = points ? 430.0 : std::min(560.0, bottom - top);
    DrawChart(DeviationChart(report, locale), QRectF(kMargin, top, width, deviationHeight),
              painter);
    top += deviationHeight + 14;
    if (points) {
        const double residualHeight = 250.0;
        DrawChart(ResidualChart(report, locale), QRectF(kMargin, top, width, residualHeight),
                  painter);
        top += residualHeight + 18;
    }
    if (!report.rows.empty()) {
        DrawTable(painter, report, QRectF(kMargin, top, width, bottom - top));
    }
}

} // namespace kelvaro::report
