#include "render.h"

#include <QAreaSeries>
#include <QChart>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsItem>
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
#include <array>
#include <cmath>
#include <initializer_list>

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

// A band's line: the classes differ in dashes as well as in colour, so that
// the legend still tells them apart in grey.
Qt::PenStyle BandStyle(std::size_t index) {
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DashDotLine,
                                          Qt::DotLine};
    return styles[std::min<std::size_t>(index, 3)];
}

// An axis with its title, in a font in which the title fits the axis's
// `length` (Qt would shorten it).
void StyleAxis(QAbstractAxis &axis, const QString &title, double length) {
    axis.setTitleText(title);
    axis.setTitleFont(Fitting(kSans, 15, {title}, length));
    axis.setLabelsFont(Font(kSans, 13));
    axis.setGridLineColor(QColor(0xdd, 0xdd, 0xdd));
}

// An axis's range and ticks: from first to last in steps of 1, 2, 2.5 or 5
// times a power of ten, each label with the digits it needs.
struct TScale {
    double first;
    double last;
    int intervals;
    int decimals;
};

// The scale from lo to hi or a little wider in at most about `intervals` steps.
TScale NiceScale(double lo, double hi, int intervals) {
    if (!(hi - lo > 1e-9 * std::max(1.0, std::abs(lo)))) { // one value: a range around it
        const double pad = std::max(1.0, std::abs(lo) * 0.05);
        lo -= pad;
        hi += pad;
    }
    const double raw = (hi - lo) / intervals;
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
    int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    const double scaled = step * std::pow(10.0, decimals);
    if (std::abs(scaled - std::round(scaled)) > 1e-6) {
        ++decimals; // 0.25, 2.5
    }
    return {first, last, static_cast<int>(std::lround((last - first) / step)), decimals};
}

// The scale with the most ticks whose labels keep apart along `length`
// page units: across, by their width and a gap; upwards, by twice their
// height. Qt would shorten labels that overlap ("…"); these never do.
TScale FittingScale(double lo, double hi, double length, bool across, const QLocale &locale) {
    const QFontMetricsF metrics(Font(kSans, 13));
    for (int intervals = 12; intervals > 1; --intervals) {
        const TScale scale = NiceScale(lo, hi, intervals);
        double room = 2.0 * metrics.lineSpacing();
        if (across) {
            room = 0.0;
            for (const double v : {scale.first, scale.last}) {
                room = std::max(room,
                                metrics.horizontalAdvance(locale.toString(v, 'f', scale.decimals)));
            }
            room += 2.0 * metrics.averageCharWidth();
        }
        if (room * (scale.intervals + 1) <= length) {
            return scale;
        }
    }
    return NiceScale(lo, hi, 1);
}

void SetScale(QValueAxis &axis, const TScale &scale) {
    axis.setRange(scale.first, scale.last);
    axis.setTickCount(scale.intervals + 1);
    axis.setLabelFormat(QStringLiteral("%.%1f").arg(scale.decimals));
}

// A plot's axes: the temperature across the report's range, and upwards
// from −shown to shown. The plot's own width and height are the chart's
// size less its axis at left, and less `below` (its title, its axis across
// and its legend).
void SetAxes(QValueAxis &x, QValueAxis &y, const QString &title, double shown,
             const TReport &report, QSizeF size, double below, const QLocale &locale) {
    const double across = size.width() - 110.0;
    const double upwards = size.height() - below;
    StyleAxis(x, QStringLiteral("t / \u00B0C"), across);
    StyleAxis(y, title, upwards);
    // A little room at the ends, so that no point's marker is cut in half.
    const double margin = (report.highest - report.lowest) * 0.02;
    SetScale(x,
             FittingScale(report.lowest - margin, report.highest + margin, across, true, locale));
    SetScale(y, FittingScale(-shown, shown, upwards, false, locale));
}

QChart *NewChart(const QString &title, const QLocale &locale, QSizeF size) {
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(Font(kSans, 17, true));
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundPen(Qt::NoPen); // DrawChart frames it with its legend
    chart->setMargins(QMargins(8, 8, 12, 8));
    chart->setLocalizeNumbers(true);
    chart->setLocale(locale);
    chart->legend()->setFont(Font(kSans, 12));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->resize(size);
    return chart;
}

// Each drawn point's expanded uncertainty as a bar from y − U to y + U,
// drawn in the chart beneath the points' markers.
class TErrorBars : public QGraphicsItem {
public:
    TErrorBars(QChart *chart, QAbstractSeries *series, std::vector<QLineF> bars)
        : QGraphicsItem(chart), chart_(chart), series_(series), bars_(std::move(bars)) {
        setZValue(4.0); // with the series: Qt Charts draws its axes below 4
    }
    QRectF boundingRect() const override { return chart_->plotArea(); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override {
        painter->save();
        painter->setClipRect(chart_->plotArea());
        painter->setPen(QPen(QColor(0x55, 0x55, 0x55), 1.0));
        for (const QLineF &bar : bars_) {
            const QPointF low = chart_->mapToPosition(bar.p1(), series_);
            const QPointF high = chart_->mapToPosition(bar.p2(), series_);
            painter->drawLine(low, high);
            painter->drawLine(low - QPointF(3, 0), low + QPointF(3, 0));
            painter->drawLine(high - QPointF(3, 0), high + QPointF(3, 0));
        }
        painter->restore();
    }

private:
    QChart *chart_;
    QAbstractSeries *series_;
    std::vector<QLineF> bars_;
};

// Draws a legend's entry's sample into rect: a line in the series' pen, an
// area's fill, a point's marker.
void DrawSample(QPainter &painter, const QAbstractSeries *series, const QRectF &rect) {
    painter.save();
    if (const auto *points = qobject_cast<const QScatterSeries *>(series)) {
        painter.setPen(QPen(points->borderColor(), 1));
        painter.setBrush(points->color());
        painter.drawEllipse(rect.center(), 4.5, 4.5);
    } else if (const auto *area = qobject_cast<const QAreaSeries *>(series)) {
        painter.setPen(area->pen());
        painter.setBrush(area->brush());
        painter.drawRect(rect.adjusted(0, 2, 0, -2));
    } else if (const auto *line = qobject_cast<const QXYSeries *>(series)) {
        painter.setPen(line->pen());
        painter.drawLine(QPointF(rect.left(), rect.center().y()),
                         QPointF(rect.right(), rect.center().y()));
    }
    painter.restore();
}

// An entry of a legend: its text, and the series it shows.
using TLegendEntry = std::pair<QString, const QAbstractSeries *>;

// The legend's entries as rows, as many as it needs (Qt's legend keeps one
// row and shortens what does not fit), centred at the foot of area; returns
// its height. Drawn only with a painter.
double DrawLegend(QPainter *painter, const std::vector<TLegendEntry> &entries, const QRectF &area) {
    const QFont font = Font(kSans, 12);
    const QFontMetricsF metrics(font);
    const double sample = 30.0;
    const double rowHeight = metrics.lineSpacing() + 6;
    std::vector<std::vector<std::pair<const TLegendEntry *, double>>> rows(1);
    double rowWidth = 0.0;
    for (const TLegendEntry &entry : entries) {
        const double width = sample + 6 + metrics.horizontalAdvance(entry.first) + 20;
        if (!rows.back().empty() && rowWidth + width > area.width()) {
            rows.emplace_back();
            rowWidth = 0.0;
        }
        rows.back().emplace_back(&entry, width);
        rowWidth += width;
    }
    const double height =
        rows.front().empty() ? 0.0 : rowHeight * static_cast<double>(rows.size()) + 4;
    if (painter && height > 0.0) {
        painter->setFont(font);
        double top = area.bottom() - height + 2;
        for (const auto &row : rows) {
            double width = 0.0;
            for (const auto &entry : row) {
                width += entry.second;
            }
            double left = area.left() + (area.width() - width + 20) / 2;
            for (const auto &[entry, entryWidth] : row) {
                DrawSample(*painter, entry->second, QRectF(left, top, sample, rowHeight));
                painter->setPen(Qt::black);
                painter->drawText(QRectF(left + sample + 6, top, entryWidth, rowHeight),
                                  Qt::AlignLeft | Qt::AlignVCenter, entry->first);
                left += entryWidth;
            }
            top += rowHeight;
        }
    }
    return height;
}

// Draws a chart into target, its legend below it.
void DrawChart(QChart *chart, const QRectF &target, QPainter &painter) {
    QGraphicsScene scene;
    scene.addItem(chart); // the scene owns it
    std::vector<TLegendEntry> entries;
    if (chart->legend()->isVisible()) {
        for (QLegendMarker *marker : chart->legend()->markers()) {
            if (!marker->label().isEmpty()) { // a class's lower limit has no entry of its own
                entries.emplace_back(marker->label(), marker->series());
            }
        }
    }
    const double legend = DrawLegend(nullptr, entries, target);
    const QRectF plot(QPointF(0, 0), QSizeF(target.width(), target.height() - legend));
    chart->legend()->setVisible(false);
    chart->setGeometry(plot);
    chart->layout()->activate();
    QCoreApplication::processEvents();
    scene.render(&painter, plot.translated(target.topLeft()), plot);
    painter.save();
    painter.setPen(QPen(QColor(0xbb, 0xbb, 0xbb), 1));
    painter.drawRect(target);
    painter.restore();
    DrawLegend(&painter, entries, target);
}

// The pixel columns of a plot of this size: its width less the axis at left.
int Columns(QSizeF size) {
    return std::max(1, static_cast<int>(size.width()) - 110);
}

// Reads the points of a series' drawn subset into it.
void AppendDrawn(QXYSeries &series, std::span<const TXY> points,
                 const std::vector<std::size_t> &drawn) {
    QList<QPointF> list;
    list.reserve(static_cast<qsizetype>(drawn.size()));
    for (const std::size_t i : drawn) {
        list.append(QPointF(points[i].x, points[i].y));
    }
    series.append(list);
}

// The uncertainty given for each value of a plot, or none.
std::span<const double> Uncertainty(const std::vector<double> &u, const std::vector<TXY> &values) {
    return u.size() == values.size() ? std::span<const double>(u) : std::span<const double>();
}

// A QString of a text of the report.
QStringList Texts(const std::vector<std::string> &lines) {
    QStringList texts;
    for (const std::string &line : lines) {
        texts << Text(line);
    }
    return texts;
}

} // namespace

std::vector<std::size_t> DrawnPoints(std::span<const TXY> points, std::span<const double> u,
                                     double lo, double hi, int columns) {
    std::vector<std::size_t> all(points.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = i;
    }
    columns = std::max(1, columns);
    if (points.size() <= 4 * static_cast<std::size_t>(columns) || !(hi > lo)) {
        return all;
    }
    const bool bars = u.size() == points.size();
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Per column: the lowest and highest y, then of y − u and y + u.
    std::vector<std::array<std::size_t, 4>> kept(static_cast<std::size_t>(columns),
                                                 {kNone, kNone, kNone, kNone});
    const double perColumn = columns / (hi - lo);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double at = std::clamp((points[i].x - lo) * perColumn, 0.0, columns - 1.0);
        auto &k = kept[static_cast<std::size_t>(at)];
        const double y = points[i].y;
        const double down = bars ? y - u[i] : y;
        const double up = bars ? y + u[i] : y;
        if (k[0] == kNone || y < points[k[0]].y) {
            k[0] = i;
        }
        if (k[1] == kNone || y > points[k[1]].y) {
            k[1] = i;
        }
        if (bars && (k[2] == kNone || down < points[k[2]].y - u[k[2]])) {
            k[2] = i;
        }
        if (bars && (k[3] == kNone || up > points[k[3]].y + u[k[3]])) {
            k[3] = i;
        }
    }
    std::vector<std::size_t> drawn;
    for (const auto &k : kept) {
        for (const std::size_t i : k) {
            if (i != kNone) {
                drawn.push_back(i);
            }
        }
    }
    std::sort(drawn.begin(), drawn.end());
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    return drawn;
}

QChart *DeviationChart(const TReport &report, const QLocale &locale, QSizeF size) {
    QChart *chart =
        NewChart(QStringLiteral("Deviation from IEC 60751 (nominal R\u2080)"), locale, size);
    auto *x = new QValueAxis;
    auto *y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    const std::span<const double> curveU = Uncertainty(report.deviationU, report.deviation);
    const std::span<const double> pointU = Uncertainty(report.pointU, report.pointDeviation);

    double largest = 0.0;
    for (std::size_t i = 0; i < report.deviation.size(); ++i) {
        largest =
            std::max(largest, std::abs(report.deviation[i].y) + (curveU.empty() ? 0.0 : curveU[i]));
    }
    for (std::size_t i = 0; i < report.pointDeviation.size(); ++i) {
        largest = std::max(largest, std::abs(report.pointDeviation[i].y) +
                                        (pointU.empty() ? 0.0 : pointU[i]));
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

    SetAxes(*x, *y, QStringLiteral("deviation = fitted \u2212 nominal / \u00B0C"), shown, report,
            size, 190.0, locale);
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
        const QPen pen(BandColor(i), 1.8, BandStyle(i));
        for (const double sign : {1.0, -1.0}) {
            auto *limit = new QLineSeries;
            for (const double t : ts) {
                limit->append(t, sign * Tolerance(band, t));
            }
            if (sign > 0.0) {
                limit->setName(QStringLiteral("class %1").arg(Text(band.name)));
            }
            limit->setPen(pen);
            chart->addSeries(limit);
            limit->attachAxis(x);
            limit->attachAxis(y);
        }
    }

    if (!curveU.empty()) {
        auto *upper = new QLineSeries;
        auto *lower = new QLineSeries;
        for (std::size_t i = 0; i < report.deviation.size(); ++i) {
            upper->append(report.deviation[i].x, report.deviation[i].y + curveU[i]);
            lower->append(report.deviation[i].x, report.deviation[i].y - curveU[i]);
        }
        auto *band = new QAreaSeries(upper, lower);
        // The area does not own its edges: they go with it.
        upper->setParent(band);
        lower->setParent(band);
        band->setName(report.coverage.empty() ? QStringLiteral("U")
                                              : QStringLiteral("U, ") + Text(report.coverage));
        band->setColor(QColor(0x1f, 0x3a, 0x93, 0x40));
        band->setBorderColor(QColor(0x1f, 0x3a, 0x93, 0x80));
        band->setPen(QPen(QColor(0x1f, 0x3a, 0x93, 0x80), 0.8));
        chart->addSeries(band);
        band->attachAxis(x);
        band->attachAxis(y);
    }

    auto *curve = new QLineSeries;
    curve->setName(report.pointDeviation.empty() ? QStringLiteral("curve")
                                                 : QStringLiteral("fitted curve"));
    for (const TXY &p : report.deviation) {
        curve->append(p.x, p.y);
    }
    curve->setPen(QPen(QColor(0x1f, 0x3a, 0x93), 2.5));
    chart->addSeries(curve);
    curve->attachAxis(x);
    curve->attachAxis(y);
    if (!report.pointDeviation.empty()) {
        const std::vector<std::size_t> drawn =
            DrawnPoints(report.pointDeviation, pointU, x->min(), x->max(), Columns(size));
        auto *points = new QScatterSeries;
        points->setObjectName(QStringLiteral("points"));
        points->setName(pointU.empty()
                            ? QStringLiteral("points: measured \u2212 nominal")
                            : QStringLiteral("points: measured \u2212 nominal, \u00B1 U"));
        points->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        points->setMarkerSize(drawn.size() > 200 ? 5 : 9);
        points->setColor(QColor(0xc0, 0x10, 0x20));
        // Small markers of many points without the white ring that would pale them.
        points->setBorderColor(drawn.size() > 200 ? points->color() : QColor(Qt::white));
        AppendDrawn(*points, report.pointDeviation, drawn);
        chart->addSeries(points);
        points->attachAxis(x);
        points->attachAxis(y);
        if (!pointU.empty()) {
            std::vector<QLineF> bars;
            for (const std::size_t i : drawn) {
                const TXY &p = report.pointDeviation[i];
                bars.emplace_back(p.x, p.y - pointU[i], p.x, p.y + pointU[i]);
            }
            new TErrorBars(chart, points, std::move(bars)); // the chart owns it
        }
    }
    return chart;
}

QChart *ResidualChart(const TReport &report, const QLocale &locale, QSizeF size) {
    QChart *chart = NewChart(QStringLiteral("Residuals of the fit"), locale, size);
    auto *x = new QValueAxis;
    auto *y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    double largest = 0.0;
    for (const TXY &p : report.residuals) {
        largest = std::max(largest, std::abs(p.y));
    }
    const double shown = largest > 0.0 ? largest * 1.15 : 1.0;
    SetAxes(*x, *y, QStringLiteral("residual = measured \u2212 fitted / mK"), shown, report, size,
            130.0, locale);

    auto *zero = new QLineSeries;
    zero->append(x->min(), 0.0);
    zero->append(x->max(), 0.0);
    zero->setPen(QPen(QColor(0x88, 0x88, 0x88), 1.0));
    chart->addSeries(zero);
    zero->attachAxis(x);
    zero->attachAxis(y);

    const std::vector<std::size_t> drawn =
        DrawnPoints(report.residuals, {}, x->min(), x->max(), Columns(size));
    auto *residuals = new QScatterSeries;
    residuals->setObjectName(QStringLiteral("residuals"));
    residuals->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    residuals->setMarkerSize(drawn.size() > 200 ? 4 : 7);
    residuals->setColor(QColor(0x1f, 0x3a, 0x93));
    residuals->setBorderColor(QColor(0x1f, 0x3a, 0x93));
    AppendDrawn(*residuals, report.residuals, drawn);
    chart->addSeries(residuals);
    residuals->attachAxis(x);
    residuals->attachAxis(y);
    chart->legend()->setVisible(false);
    return chart;
}

namespace {

// Draws (when painter is given) lines of text from top; returns the bottom.
double DrawLines(QPainter *painter, const QStringList &lines, const QFont &font, double left,
                 double top) {
    const QFontMetricsF metrics(font);
    if (painter) {
        painter->setFont(font);
    }
    for (const QString &line : lines) {
        if (painter) {
            painter->drawText(QPointF(left, top + metrics.ascent()), line);
        }
        top += metrics.lineSpacing();
    }
    return top;
}

// Draws (when painter is given) a text wrapped at word ends into width;
// returns the bottom.
double DrawWrapped(QPainter *painter, const QString &text, const QFont &font, double left,
                   double top, double width) {
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const QRectF rect =
        QFontMetricsF(font).boundingRect(QRectF(left, top, width, kPageHeight), flags, text);
    if (painter) {
        painter->setFont(font);
        painter->drawText(QRectF(left, top, width, rect.height() + 1), flags, text);
    }
    return top + rect.height();
}

constexpr double kWidth = kPageWidth - 2 * kMargin;
constexpr double kBottom = kPageHeight - kMargin;
constexpr double kSignatureTop = kBottom - 46.0; // on the last page of the first texts
constexpr double kFrontBottom = kSignatureTop - 10.0;
constexpr double kTableFont = 12.0;

// The identification: each field given as "label: value", in two columns
// when there are more than four (the first half down the left, the rest
// down the right); a block a row of the two columns, so that a long
// identification flows onto the next page.
void AddAbout(std::vector<TFrontBlock> &blocks, const TReport &report) {
    std::vector<const TAboutField *> given;
    for (const TAboutField &field : report.about) {
        if (!field.value.empty()) {
            given.push_back(&field);
        }
    }
    if (given.empty()) {
        return;
    }
    const QFont label = Font(kSans, 14, true);
    const QFont value = Font(kSans, 14);
    const std::size_t columns = given.size() > 4 ? 2 : 1;
    const double gap = 30.0;
    const double columnWidth =
        (kWidth - gap * static_cast<double>(columns - 1)) / static_cast<double>(columns);
    const std::size_t perColumn = (given.size() + columns - 1) / columns;
    double labelWidth = 0.0;
    for (const TAboutField *field : given) {
        labelWidth = std::max(labelWidth, QFontMetricsF(label).horizontalAdvance(
                                              Text(field->label) + QStringLiteral(":")));
    }
    labelWidth = std::min(labelWidth + 10.0, columnWidth * 0.45);
    for (std::size_t row = 0; row < perColumn; ++row) {
        std::vector<const TAboutField *> cells;
        for (std::size_t c = 0; c < columns; ++c) {
            const std::size_t i = c * perColumn + row;
            cells.push_back(i < given.size() ? given[i] : nullptr);
        }
        const auto draw = [=](QPainter *painter, double top) {
            double bottom = top;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (cells[c] == nullptr) {
                    continue;
                }
                const double left = kMargin + static_cast<double>(c) * (columnWidth + gap);
                const QString name = cells[c]->label.empty()
                                         ? QString()
                                         : Text(cells[c]->label) + QStringLiteral(":");
                const double labelBottom =
                    DrawWrapped(painter, name, label, left, top, labelWidth - 6);
                const double valueBottom =
                    DrawWrapped(painter, Text(cells[c]->value), value, left + labelWidth, top,
                                columnWidth - labelWidth);
                bottom = std::max({bottom, labelBottom, valueBottom});
            }
            return bottom + 2.0;
        };
        blocks.push_back({row == 0 ? 20.0 : 0.0, draw(nullptr, 0.0), draw});
    }
    // A rule under the identification.
    blocks.push_back({6.0, 10.0, [](QPainter *painter, double top) {
                          if (painter) {
                              painter->setPen(QPen(QColor(0xbb, 0xbb, 0xbb), 1));
                              painter->drawLine(QPointF(kMargin, top),
                                                QPointF(kPageWidth - kMargin, top));
                              painter->setPen(Qt::black);
                          }
                          return top + 10.0;
                      }});
}

// The value of the identification's field whose label is one of names
// (either case); empty where none is given.
QString AboutValue(const TReport &report, std::initializer_list<QString> names) {
    for (const TAboutField &field : report.about) {
        for (const QString &name : names) {
            if (!field.value.empty() && Text(field.label).compare(name, Qt::CaseInsensitive) == 0) {
                return Text(field.value);
            }
        }
    }
    return {};
}

// The date a report names: the identification's date of issue where it
// gives one, else the report's own.
QString IssueDate(const TReport &report, const QString &date) {
    const QString issued = AboutValue(report, {QStringLiteral("Date of issue")});
    return issued.isEmpty() ? date : issued;
}

// The first page's texts in the order they are read: the heading, the
// identification, the result, the notes; each block as small as it can be,
// so that texts of any length flow onto further pages.
std::vector<TFrontBlock> FrontBlocks(const TReport &report, const QString &date) {
    std::vector<TFrontBlock> blocks;
    const auto add = [&](double space, const std::function<double(QPainter *, double)> &draw) {
        blocks.push_back({space, draw(nullptr, 0.0), draw});
    };
    const QString name = report.title.empty() ? QStringLiteral("Platinum resistance thermometer")
                                              : Text(report.title);
    // A long name shrinks down to 20 pixels, and wraps beyond that.
    QFont heading = Fitting(kSans, 28, {name}, kWidth, true);
    heading.setPixelSize(std::max(heading.pixelSize(), 20));
    add(0.0, [=](QPainter *painter, double top) {
        if (painter) {
            painter->setPen(Qt::black);
        }
        return DrawWrapped(painter, name, heading, kMargin, top, kWidth);
    });
    const QString subtitle =
        QStringLiteral("Calibration report (IEC 60751:2008)   \u00B7   %1   \u00B7   %2")
            .arg(IssueDate(report, date), Text(report.program));
    const QFont small = Fitting(kSans, 14, {subtitle}, kWidth);
    add(2.0, [=](QPainter *painter, double top) {
        if (painter) {
            painter->setPen(QColor(0x55, 0x55, 0x55));
        }
        const double bottom = DrawLines(painter, {subtitle}, small, kMargin, top);
        if (painter) {
            painter->setPen(QPen(QColor(0x1f, 0x3a, 0x93), 2));
            painter->drawLine(QPointF(kMargin, bottom + 8),
                              QPointF(kPageWidth - kMargin, bottom + 8));
            painter->setPen(Qt::black);
        }
        return bottom;
    });
    AddAbout(blocks, report);
    // The result as the text output gives it, a block a line.
    const QStringList summary = Texts(report.summary);
    const QStringList verdict = Texts(report.verdict);
    // Lines too long even at 12 pixels wrap rather than shrink further.
    QFont mono = Fitting(kMono, 15, summary + verdict, kWidth);
    mono.setPixelSize(std::max(mono.pixelSize(), 12));
    QFont strong = mono;
    strong.setBold(true);
    const auto result = [](QPainter *painter, const QString &line, const QFont &font, double top) {
        return QFontMetricsF(font).horizontalAdvance(line) <= kWidth
                   ? DrawLines(painter, {line}, font, kMargin, top)
                   : DrawWrapped(painter, line, font, kMargin, top, kWidth);
    };
    const double resultSpace = report.about.empty() ? 20.0 : 0.0;
    for (qsizetype i = 0; i < summary.size(); ++i) {
        const QString line = summary[i];
        add(i == 0 ? resultSpace : 0.0,
            [=](QPainter *painter, double top) { return result(painter, line, mono, top); });
    }
    for (qsizetype i = 0; i < verdict.size(); ++i) {
        const QString line = verdict[i];
        const QFont font = i + 1 == verdict.size() ? strong : mono;
        add(i == 0 ? 8.0 : 0.0,
            [=](QPainter *painter, double top) { return result(painter, line, font, top); });
    }
    const QFont noteFont = Font(kSans, 13);
    for (std::size_t i = 0; i < report.notes.size(); ++i) {
        const QString note = Text(report.notes[i]);
        add(i == 0 ? 8.0 : 0.0, [=](QPainter *painter, double top) {
            return DrawWrapped(painter, note, noteFont, kMargin, top, kWidth);
        });
    }
    return blocks;
}

// The signature at the foot of the first page, left to be filled in by hand.
void DrawSignature(QPainter &painter) {
    const QFont font = Font(kSans, 14);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double baseline = kSignatureTop + 30;
    const QString approved = QStringLiteral("Approved by / signature:");
    const QString date = QStringLiteral("Date:");
    const double dateLeft = kMargin + kWidth * 0.7;
    painter.drawText(QPointF(kMargin, baseline), approved);
    painter.drawText(QPointF(dateLeft, baseline), date);
    painter.setPen(QPen(QColor(0x55, 0x55, 0x55), 0.8));
    painter.drawLine(QPointF(kMargin + metrics.horizontalAdvance(approved) + 8, baseline + 3),
                     QPointF(dateLeft - 20, baseline + 3));
    painter.drawLine(QPointF(dateLeft + metrics.horizontalAdvance(date) + 8, baseline + 3),
                     QPointF(kPageWidth - kMargin, baseline + 3));
}

// A page after the first: its running head; returns where its content starts.
double DrawRunningHead(QPainter &painter, const TReport &report, const QString &what) {
    const QString name =
        report.title.empty() ? QStringLiteral("Calibration report") : Text(report.title);
    const QFont font = Font(kSans, 14);
    painter.setPen(QColor(0x55, 0x55, 0x55));
    // A long name is shortened; the first page holds it whole.
    const QString tail = QStringLiteral("   \u00B7   ") + what;
    const QFontMetricsF metrics(font);
    const QString shown =
        metrics.elidedText(name, Qt::ElideRight, kWidth - metrics.horizontalAdvance(tail));
    const double bottom = DrawLines(&painter, {shown + tail}, font, kMargin, kMargin - 10);
    painter.setPen(QPen(QColor(0x1f, 0x3a, 0x93), 1.5));
    painter.drawLine(QPointF(kMargin, bottom + 6), QPointF(kPageWidth - kMargin, bottom + 6));
    painter.setPen(Qt::black);
    return bottom + 20;
}

double RunningHeadHeight() {
    return QFontMetricsF(Font(kSans, 14)).lineSpacing() + 10;
}

// Draws the deviation and, with points, the residuals into the height from
// top down to bottom.
void DrawCharts(QPainter &painter, const TReport &report, double top, double bottom) {
    QLocale locale(report.decimalSeparator == ',' ? QLocale::German : QLocale::English);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const bool points = !report.residuals.empty();
    const double height = bottom - top;
    const double deviationHeight =
        points ? std::min(600.0, height * 0.55) : std::min(620.0, height);
    const QSizeF deviationSize(kWidth, deviationHeight);
    DrawChart(DeviationChart(report, locale, deviationSize),
              QRectF(QPointF(kMargin, top), deviationSize), painter);
    if (points) {
        const QSizeF residualSize(kWidth, std::min(380.0, height - deviationHeight - 14));
        DrawChart(ResidualChart(report, locale, residualSize),
                  QRectF(QPointF(kMargin, top + deviationHeight + 14), residualSize), painter);
    }
}

} // namespace

TDocument::TDocument(const TReport &report, const QString &date) : report_(report), date_(date) {
    // The first page's texts, flowing onto further pages where they do not
    // fit above the signature; the plots below them where they leave room
    // enough, else on a page of their own.
    front_ = FrontBlocks(report, date);
    double top = kMargin - 10;
    double bottom = top;
    frontStarts_ = {0};
    for (std::size_t i = 0; i < front_.size(); ++i) {
        const double next = (bottom == top ? top : bottom + front_[i].space) + front_[i].height;
        if (next > kFrontBottom && bottom > top) {
            frontStarts_.push_back(i);
            top = kMargin + RunningHeadHeight() + 10;
            bottom = top + front_[i].height;
        } else {
            bottom = next;
        }
    }
    const int frontPages = static_cast<int>(frontStarts_.size());
    const double needed = report.residuals.empty() ? 430.0 : 780.0;
    chartsTop_ = kFrontBottom - (bottom + 14) >= needed ? bottom + 14 : -1.0;
    chartsPage_ = chartsTop_ >= 0 ? frontPages - 1 : frontPages;
    tablePage_ = chartsPage_ + 1;
    pages_ = tablePage_;
    if (report.rows.empty()) {
        blocks_ = rowsPerBlock_ = 1;
        return;
    }
    // The table in a fixed-width font, each row one text: cells right-aligned
    // in their columns, numbered. One text a row is what keeps many pages of
    // rows quick to draw.
    std::vector<QStringList> cells;
    cells.reserve(report.rows.size() + 1);
    QStringList head = {QStringLiteral("No.")};
    head += Texts(report.header);
    cells.push_back(head);
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        QStringList row = {QString::number(i + 1)};
        row += Texts(report.rows[i]);
        cells.push_back(std::move(row));
    }
    std::vector<qsizetype> widths;
    for (const QStringList &row : cells) {
        widths.resize(std::max<std::size_t>(widths.size(), static_cast<std::size_t>(row.size())),
                      0);
        for (qsizetype c = 0; c < row.size(); ++c) {
            widths[static_cast<std::size_t>(c)] =
                std::max(widths[static_cast<std::size_t>(c)], row[c].size());
        }
    }
    const auto line = [&](const QStringList &row) {
        QString text;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const QString cell =
                static_cast<qsizetype>(c) < row.size() ? row[static_cast<qsizetype>(c)] : QString();
            text += (c == 0 ? QString() : QStringLiteral("   ")) + cell.rightJustified(widths[c]);
        }
        return text;
    };
    header_ = line(cells.front());
    rows_.reserve(static_cast<qsizetype>(report.rows.size()));
    for (std::size_t i = 1; i < cells.size(); ++i) {
        rows_ << line(cells[i]);
    }
    const QFontMetricsF metrics(Font(kMono, kTableFont));
    const double gap = 40.0;
    const double blockWidth = metrics.horizontalAdvance(header_);
    blocks_ = std::max(1, static_cast<int>((kWidth + gap) / (blockWidth + gap)));
    const double rowHeight = metrics.lineSpacing() * 1.1;
    const double height = kBottom - (kMargin + RunningHeadHeight() + 10);
    rowsPerBlock_ = std::max(1, static_cast<int>(height / rowHeight) - 2);
    const qsizetype perPage = static_cast<qsizetype>(blocks_) * rowsPerBlock_;
    pages_ = tablePage_ + static_cast<int>((rows_.size() + perPage - 1) / perPage);
}

void TDocument::Draw(int page, QPainter &painter) const {
    painter.fillRect(QRectF(0, 0, kPageWidth, kPageHeight), Qt::white);
    painter.setPen(Qt::black);
    const int frontPages = static_cast<int>(frontStarts_.size());
    if (page < frontPages) {
        const double start = page == 0
                                 ? kMargin - 10
                                 : DrawRunningHead(painter, report_, QStringLiteral("continued"));
        const std::size_t from = frontStarts_[static_cast<std::size_t>(page)];
        const std::size_t to = page + 1 < frontPages
                                   ? frontStarts_[static_cast<std::size_t>(page) + 1]
                                   : front_.size();
        double top = start;
        for (std::size_t i = from; i < to; ++i) {
            top = front_[i].draw(&painter, top == start ? top : top + front_[i].space);
        }
        if (page + 1 == frontPages) {
            DrawSignature(painter);
        }
        if (page == chartsPage_) {
            DrawCharts(painter, report_, chartsTop_, kFrontBottom);
        }
    } else if (page == chartsPage_) {
        const double top = DrawRunningHead(painter, report_, QStringLiteral("plots"));
        DrawCharts(painter, report_, top, kBottom);
    } else {
        const double top =
            DrawRunningHead(painter, report_, QStringLiteral("the calibration points"));
        const QFont font = Font(kMono, kTableFont);
        const QFont bold = Font(kMono, kTableFont, true);
        const QFontMetricsF metrics(font);
        const double rowHeight = metrics.lineSpacing() * 1.1;
        const double blockWidth = metrics.horizontalAdvance(header_);
        const double gap = (kWidth - blocks_ * blockWidth) / std::max(1, blocks_ - 1);
        const qsizetype perPage = static_cast<qsizetype>(blocks_) * rowsPerBlock_;
        const qsizetype first = (page - tablePage_) * perPage;
        for (int b = 0; b < blocks_; ++b) {
            const qsizetype from = first + static_cast<qsizetype>(b) * rowsPerBlock_;
            if (from >= rows_.size()) {
                break;
            }
            const double left = kMargin + b * (blockWidth + (blocks_ > 1 ? gap : 0.0));
            painter.setFont(bold);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(left, top + metrics.ascent()), header_);
            painter.setPen(QPen(QColor(0x88, 0x88, 0x88), 0.8));
            painter.drawLine(QPointF(left, top + rowHeight + 2),
                             QPointF(left + blockWidth, top + rowHeight + 2));
            painter.setPen(Qt::black);
            painter.setFont(font);
            const qsizetype to = std::min(rows_.size(), from + rowsPerBlock_);
            double y = top + rowHeight + 6 + metrics.ascent();
            for (qsizetype i = from; i < to; ++i) {
                painter.drawText(QPointF(left, y), rows_[i]);
                y += rowHeight;
            }
        }
    }
    // Every page says which of how many it is.
    const QFont font = Font(kSans, 12);
    painter.setFont(font);
    painter.setPen(QColor(0x55, 0x55, 0x55));
    const double baseline = kPageHeight - kMargin + 34;
    // The certificate's number, where the identification gives one, on
    // every page.
    const QString certificate =
        AboutValue(report_, {QStringLiteral("Certificate"), QStringLiteral("Certificate number"),
                             QStringLiteral("Certificate no."), QStringLiteral("Certificate No")});
    const QString left =
        QStringLiteral("Calibration report   \u00B7   %1   \u00B7   %2%3")
            .arg(report_.title.empty() ? QStringLiteral("platinum resistance thermometer")
                                       : Text(report_.title),
                 certificate.isEmpty() ? QString()
                                       : QStringLiteral("certificate ") + certificate +
                                             QStringLiteral("   \u00B7   "),
                 IssueDate(report_, date_));
    const QString which = QStringLiteral("page %1 of %2").arg(page + 1).arg(pages_);
    const QFontMetricsF metrics(font);
    const double whichWidth = metrics.horizontalAdvance(which);
    painter.drawText(QPointF(kMargin, baseline),
                     metrics.elidedText(left, Qt::ElideMiddle, kWidth - whichWidth - 20));
    painter.drawText(QPointF(kPageWidth - kMargin - whichWidth, baseline), which);
}

} // namespace kelvaro::report
